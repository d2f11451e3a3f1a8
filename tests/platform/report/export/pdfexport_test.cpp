// PDF export read back with poppler and qpdf: texts as text, every word inside its object,
// paper sizes, document information, the outline; cancel and write errors leave no file.
#include "platform/report/export/pdfexport.h"
#include "platform/report/export/savefile.h"
#include "platform/report/render/pagepainter.h"
#include "testpages.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testpages;

namespace {

// Texts drawn on a page with their rectangles in points.
std::vector<std::pair<QRectF, QStringList>> textsOf(const pages::Page& page) {
    std::vector<std::pair<QRectF, QStringList>> out;
    // Converts 96 px per inch to 72 points by a factor of 0.75: (100, 200, 40, 20) becomes (75,
    // 150, 30, 15).
    const auto points = [](const QRectF& r) { return QRectF(r.topLeft() * 0.75, r.size() * 0.75); };
    for (const pages::Item& item : page.items) {
        QStringList words;
        QRectF rect;
        if (const auto* t = std::get_if<pages::Text>(&item)) {
            rect = t->rect;
            // The visible lines are joined, normalized and split on spaces with empty parts
            // dropped, so the comparison works word by word.
            words = normalized(render::visibleLines(*t).join(QLatin1Char(' ')))
                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (const auto* p = std::get_if<pages::Placeholder>(&item)) {
            rect = p->rect;
            // A placeholder is expected to appear as its object name and class name.
            words = QStringList{p->source.object, p->className};
        } else {
            // Lines, bar codes and other items carry no words to match and are skipped.
            continue;
        }
        out.emplace_back(points(rect), words);
    }
    return out;
}

} // namespace

TEST(PdfExport, OutlineOnlyWhenAsked) {
    if (!haveTool(QStringLiteral("qpdf"))) GTEST_SKIP() << "qpdf missing";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    pages::PreparedReport report = listReport(200); // five A4 pages
    report.info().author = QStringLiteral("Jörg Müller");
    using Node = pages::OutlineNode;
    // Each node holds a title, a page index counted from zero, a y in report units, and its
    // children. The en dash and the emoji test titles beyond Latin-1.
    report.outline().children = {
        Node{QStringLiteral("Übersicht"),
             0,
             37.8,
             {Node{QStringLiteral("Kunden A–K"),
                   1,
                   70,
                   {Node{QStringLiteral("Müller 😀"), 2, 400, {}}}},
              Node{QStringLiteral("Kunden L–Z"), 3, 100, {}}}},
        Node{QStringLiteral("Summen"), 4, 0, {}},
    };
    // Default options write no outline.
    exporting::exportPdf(report, pdf);
    EXPECT_EQ(outlineOf(pdf), QStringList());

    exporting::PdfOptions options;
    options.outline = true;
    // The second export overwrites the same file. Each expected target is 842 minus 0.75 × y: 37.8
    // gives 813.65, 70 gives 789.50, 400 gives 542.00 and 0 gives 842.00. Page index 0 shows as
    // p1, and each level adds two spaces of indent.
    exporting::exportPdf(report, pdf, options);
    // A4 is 842 points high; report units are 3/4 point.
    EXPECT_EQ(outlineOf(pdf), (QStringList{
                                  QStringLiteral("Übersicht p1 /XYZ 813.65"),
                                  QStringLiteral("  Kunden A–K p2 /XYZ 789.50"),
                                  QStringLiteral("    Müller 😀 p3 /XYZ 542.00"),
                                  QStringLiteral("  Kunden L–Z p4 /XYZ 767.00"),
                                  QStringLiteral("Summen p5 /XYZ 842.00"),
                              }));
    // The outline update keeps the document information and the pages.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    // The title comes from listReport, and the author was set above. Both must survive the outline
    // write.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Kundenliste\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Jörg Müller\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\n"))));
    const QString text =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    // Text from the last page is still present after the rewrite.
    EXPECT_TRUE(text.contains(QStringLiteral("Kundenliste Seite 5")));
}

TEST(PdfExport, TextsStayTextInsideTheirObjects) {
    if (!haveTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rechnung.pdf"));
    const pages::PreparedReport report = sampleReport();
    exporting::exportPdf(report, pdf);

    // One word list per page, which must match the report's page count.
    const auto pdfPages = pdfWords(pdf);
    ASSERT_EQ(int(pdfPages.size()), report.pageCount());
    for (int p = 0; p < report.pageCount(); ++p) {
        const auto texts = textsOf(*report.page(p));
        QStringList seen;
        for (const PdfWord& w : pdfPages[size_t(p)]) {
            seen << w.text;
            // The word belongs to a text that holds it and lies inside that text's rectangle.
            const bool placed = std::any_of(texts.begin(), texts.end(), [&](const auto& t) {
                // A word passes when some text's joined words contain it and that text's
                // rectangle, widened by one point on each side, holds the word's box.
                return t.second.join(QLatin1Char(' ')).contains(w.text) &&
                       t.first.adjusted(-1, -1, 1, 1).contains(w.box);
            });
            EXPECT_TRUE(placed) << "page " << p + 1 << ": \"" << w.text.toStdString() << "\" at "
                                << w.box.x() << "," << w.box.y() << " " << w.box.width() << "x"
                                << w.box.height();
        }
        // Right-to-left words come out letter by letter in drawing order.
        QString rtl;
        for (const QString& w : seen)
            if (w.size() == 1 && w.at(0).direction() == QChar::DirAL) rtl.prepend(w);
        // Every expected word of every text or placeholder must show up, either as a word or
        // inside rtl.
        for (const auto& t : texts)
            for (const QString& word : t.second)
                EXPECT_TRUE(seen.contains(word) || rtl.contains(word))
                    << "page " << p + 1 << ": missing \"" << word.toStdString() << "\"";
    }
}

TEST(PdfExport, PaperSizesAndDocumentInformation) {
    if (!haveTool(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo missing";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rechnung.pdf"));
    exporting::exportPdf(sampleReport(), pdf);
    // -f 1 -l 2 make pdfinfo print the size of pages 1 and 2.
    const QString info = QString::fromUtf8(
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("2"), pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Rechnung 4711\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Jörg Müller\n"))))
        << info.toStdString();
    // A4 portrait and A5 landscape, within a point (standard sizes are rounded to points).
    static const QRegularExpression sizeRx(
        QStringLiteral(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QSizeF expected[] = {{595.28, 841.89}, {595.28, 419.53}};
    int pagesSeen = 0;
    // Each match is counted, and its page number, from 1, picks the expected size.
    for (auto it = sizeRx.globalMatch(info); it.hasNext(); ++pagesSeen) {
        const auto m = it.next();
        const QSizeF e = expected[m.captured(1).toInt() - 1];
        EXPECT_NEAR(m.captured(2).toDouble(), e.width(), 1.0);
        EXPECT_NEAR(m.captured(3).toDouble(), e.height(), 1.0);
    }
    EXPECT_EQ(pagesSeen, 2);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n"))));
    // Fonts are embedded (Qt embeds the glyphs used) with their Unicode mapping.
    const QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdf}));
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    // mid(2) skips pdffonts' header and dash lines. Each font row must show embedded yes and
    // Unicode yes, with subset either way, before the object number.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (line.trimmed().isEmpty()) continue;
        EXPECT_TRUE(
            line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\s+\\d+"))))
            << line.toStdString();
    }
}

TEST(PdfExport, CancelAndWriteErrorsLeaveNoFile) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    const pages::PreparedReport report = listReport(200);
    int calls = 0;
    // The callback checks the total and that done runs 1, 2. It returns false at done == 2, so the
    // export stops after the second page and throws.
    EXPECT_THROW(exporting::exportPdf(report, pdf, {},
                                      [&](int done, int total) {
                                          EXPECT_EQ(total, report.pageCount());
                                          EXPECT_EQ(done, ++calls);
                                          return done < 2;
                                      }),
                 EAbort);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(QFile::exists(pdf));
    // The directory must be empty, so no temporary file is left either.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    try {
        // Writing to /dev/full fails, and the error message must name the target.
        exporting::exportPdf(report, QStringLiteral("/dev/full"));
        ADD_FAILURE() << "no error on /dev/full";
    } catch (const exporting::ExportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/full"))) << e.message().toStdString();
    }
}
