// Every sample report file that loads, prepared by the engine against generated data and
// rendered to PDF: as many pages as prepared, with their paper sizes; every printed word
// comes back from pdftotext, inside its object (or the line it was laid out on, where a
// text is larger than its object). The PDFs and PNGs of their first pages stay in the build
// folder.
#include "platform/report/engine/reportengine.h"
#include "platform/report/export/imageexport.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/io/reportfile.h"
#include "platform/report/render/pagepainter.h"
#include "sampledata.h"
#include "testpages.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testpages;

namespace {

// A printed object as the reader should find it: its text, and where its words may lie in
// points: its rectangle and the boxes of its laid-out lines (a text larger than its object is
// clipped when drawn, yet its words stay in the file where the lines are).
struct Placed {
    QString object, text;
    std::vector<QRectF> areas;
};

std::vector<Placed> placedTexts(const pages::Page& page) {
    const auto points = [](const QRectF& r) { return QRectF(r.topLeft() * 0.75, r.size() * 0.75); };
    std::vector<Placed> out;
    for (const pages::Item& item : page.items) {
        if (const auto* t = std::get_if<pages::Text>(&item)) {
            const QStringList lines = render::visibleLines(*t);
            Placed placed{
                t->source.object, normalized(lines.join(QLatin1Char(' '))), {points(t->rect)}};
            if (t->rotation % 360 == 0)
                for (int i = 0; i < lines.size(); ++i)
                    placed.areas.push_back(
                        points(render::textRange(*t, i, 0, int(lines[i].size()))));
            out.push_back(placed);
        } else if (const auto* b = std::get_if<pages::Barcode>(&item)) {
            if (!b->text.isEmpty())
                out.push_back({b->source.object,
                               normalized(b->text),
                               {points(b->rect), points(b->textRect)}});
        } else if (const auto* ph = std::get_if<pages::Placeholder>(&item)) {
            // names the object and its class
            out.push_back({ph->source.object,
                           ph->source.object + QLatin1Char(' ') + ph->className,
                           {points(ph->rect)}});
        }
    }
    return out;
}

// A narrow object's characters can come apart into several of the reader's words, in an
// order of its own: then every character of the word is in the words on the object.
bool charactersWithin(const QString& word, const std::vector<PdfWord>& words, const QRectF& rect) {
    const QRectF area(rect.topLeft() * 0.75, rect.size() * 0.75);
    QString there;
    for (const PdfWord& w : words)
        if (area.adjusted(-1, -1, 1, 1).intersects(w.box)) there += w.text;
    for (const QChar c : word)
        if (!there.contains(c)) return false;
    return true;
}

} // namespace

class SampleReports : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleReports, RenderToPdfWithTextsInPlace) {
    if (!haveTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    const std::string name = GetParam();
    const QString file = QString::fromStdString(name);
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3/") + file));
    const auto pages = report.pages();
    if (std::none_of(pages.begin(), pages.end(),
                     [](TfrxPage* p) { return dynamic_cast<TfrxReportPage*>(p) != nullptr; }))
        GTEST_SKIP() << "no report page: an inherited report whose parent is missing";
    ReportEngineOptions options;
    addGeneratedData(report, options);
    ReportEngine engine;
    try {
        engine.start(report, options);
        engine.prepareAll();
    } catch (const Exception& e) {
        FAIL() << name << " does not prepare: " << e.message().toStdString();
    }
    const pages::PreparedReport& prepared = engine.preparedReport();
    ASSERT_GT(prepared.pageCount(), 0);
    // Kept beside the PNGs, to be looked at.
    const QString artefacts = QStringLiteral(QUANDOR_ARTEFACT_DIR);
    QDir().mkpath(artefacts);
    const QString pdf =
        artefacts + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf");
    exporting::exportPdf(prepared, pdf);

    const int checked = std::min(prepared.pageCount(), 3);
    const QString info = QString::fromUtf8(
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QString::number(checked), pdf}));
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(prepared.pageCount()))))
        << info.toStdString();
    static const QRegularExpression sizeRx(
        QStringLiteral(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)"));
    int sizes = 0;
    for (auto it = sizeRx.globalMatch(info); it.hasNext(); ++sizes) {
        const auto m = it.next();
        const QSizeF paper = render::pageSize(*prepared.page(m.captured(1).toInt() - 1)) * 0.75;
        EXPECT_NEAR(m.captured(2).toDouble(), paper.width(), 1.0) << name;
        EXPECT_NEAR(m.captured(3).toDouble(), paper.height(), 1.0) << name;
    }
    EXPECT_EQ(sizes, checked);

    const auto words = pdfWords(pdf);
    ASSERT_EQ(int(words.size()), prepared.pageCount());
    int texts = 0;
    for (int p = 0; p < checked; ++p) {
        const auto page = prepared.page(p);
        const std::vector<Placed> placed = placedTexts(*page);
        const auto& pageWords = words[size_t(p)];
        // Every printed word of the page is found by the reader (which gives each Chinese
        // character as a word of its own, so words are also looked for across its words).
        QString joined;
        for (const PdfWord& w : pageWords)
            joined += w.text;
        for (const pages::Item& item : page->items) {
            const auto* t = std::get_if<pages::Text>(&item);
            // Only what lies on the paper is in the reader's text.
            if (!t || t->rotation % 360 != 0 ||
                !QRectF(QPointF(0, 0), render::pageSize(*page)).contains(t->rect))
                continue;
            for (const QString& line : render::visibleLines(*t))
                for (const QString& word :
                     normalized(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    ++texts;
                    EXPECT_TRUE(
                        word.isRightToLeft() || joined.contains(word) ||
                        std::any_of(pageWords.begin(), pageWords.end(),
                                    [&](const PdfWord& w) { return w.text.contains(word); }) ||
                        charactersWithin(word, pageWords, t->rect))
                        << name << " page " << p + 1 << ": " << word.toStdString() << " of "
                        << t->source.object.toStdString() << " at " << t->rect.x() * 0.75 << ","
                        << t->rect.y() * 0.75 << " pt";
                }
        }
        for (const PdfWord& w : pageWords) {
            const auto fits = [&](const QRectF& area) {
                return area.adjusted(-1, -1, 1, 1).contains(w.box);
            };
            QString holders;
            bool inside = false;
            for (const Placed& t : placed)
                if (t.text.contains(w.text)) {
                    inside = inside || std::any_of(t.areas.begin(), t.areas.end(), fits);
                    holders += QStringLiteral(" %1 (%2,%3 %4x%5 pt)")
                                   .arg(t.object)
                                   .arg(t.areas[0].x())
                                   .arg(t.areas[0].y())
                                   .arg(t.areas[0].width())
                                   .arg(t.areas[0].height());
                }
            if (holders.isEmpty()) {
                // The reader joined the words of neighbouring objects: the joined word lies
                // within the objects it touches.
                QRectF touched;
                for (const Placed& t : placed)
                    for (const QRectF& area : t.areas)
                        if (area.intersects(w.box)) touched |= area;
                inside = !touched.isNull() && fits(touched);
            }
            EXPECT_TRUE(inside) << name << " page " << p + 1 << ": \"" << w.text.toStdString()
                                << "\" at " << w.box.x() << "," << w.box.y() << " " << w.box.width()
                                << "x" << w.box.height() << " pt, outside" << holders.toStdString();
        }
    }
    std::printf("%s: %d pages, %d texts on the first %d found in the PDF\n", name.c_str(),
                prepared.pageCount(), texts, checked);

    pages::PreparedReport first;
    first.addPage(*prepared.page(0));
    exporting::exportPng(first,
                         artefacts + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
                             QStringLiteral(".png"),
                         60);
}

std::vector<std::string> sampleNames() {
    std::vector<std::string> out;
    for (const QString& f : sampleReportFiles())
        out.push_back(f.toStdString());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleReports, ::testing::ValuesIn(sampleNames()),
                         [](const auto& info) {
                             std::string n = info.param.substr(0, info.param.size() - 4);
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
