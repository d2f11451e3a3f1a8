// The sample report files, prepared by the engine without data (titles, headers and fixed
// texts print), rendered to PDF: the prepared texts come back from pdftotext, every word
// inside its object, page sizes as prepared. PNGs of the first pages stay in the build folder.
#include "platform/report/engine/reportengine.h"
#include "platform/report/export/imageexport.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/io/reportfile.h"
#include "platform/report/render/pagepainter.h"
#include "testpages.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testpages;

namespace {

struct Word {
    QRectF box;
    QString text;
};

std::vector<std::vector<Word>> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression wordRx(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<std::vector<Word>> pages;
    const QStringList chunks = html.split(QStringLiteral("<page "));
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        std::vector<Word> words;
        for (auto it = wordRx.globalMatch(chunks[i]); it.hasNext();) {
            const auto m = it.next();
            words.push_back(
                {QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                 normalized(QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText())});
        }
        pages.push_back(words);
    }
    return pages;
}

} // namespace

TEST(SampleReports, RenderToPdfWithTextsInPlace) {
    if (!haveTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    const QDir samples(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3"));
    const QString artefacts = QStringLiteral(QUANDOR_ARTEFACT_DIR);
    QDir().mkpath(artefacts);
    QTemporaryDir dir;
    int rendered = 0, pngs = 0;
    for (const QString& name :
         samples.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name)) {
        TfrxReport report;
        ReportEngine engine;
        try {
            if (!report.LoadFromFile(samples.filePath(name))) continue;
            ReportEngineOptions options;
            options.hostVariable = [](const QString&, Variant& value) {
                value = 1;
                return true;
            };
            engine.start(report, options);
            engine.prepareAll();
        } catch (const Exception&) {
            continue; // does not prepare without its data
        }
        const pages::PreparedReport& prepared = engine.preparedReport();
        if (prepared.pageCount() == 0) continue;
        const QString pdf = dir.filePath(QStringLiteral("bericht.pdf"));
        exporting::exportPdf(prepared, pdf);
        ++rendered;
        const auto words = pdfWords(pdf);
        ASSERT_EQ(int(words.size()), prepared.pageCount()) << name.toStdString();
        for (int p = 0; p < prepared.pageCount() && p < 3; ++p) {
            const auto page = prepared.page(p);
            QString seen;
            for (const Word& w : words[size_t(p)])
                seen += w.text;
            for (const pages::Item& item : page->items) {
                const auto* t = std::get_if<pages::Text>(&item);
                if (!t || t->rotation % 360 != 0) continue;
                QString expected = normalized(render::visibleLines(*t).join(QString()));
                expected.remove(QLatin1Char(' '));
                // Every printable text of the page is found by the reader.
                EXPECT_TRUE(expected.isEmpty() || seen.contains(expected) ||
                            expected.isRightToLeft())
                    << name.toStdString() << " page " << p + 1 << ": " << expected.toStdString();
            }
            for (const Word& w : words[size_t(p)]) {
                const bool inside = std::any_of(
                    page->items.begin(), page->items.end(), [&](const pages::Item& item) {
                        QRectF rect;
                        QString text;
                        if (const auto* t = std::get_if<pages::Text>(&item)) {
                            rect = t->rect;
                            text = normalized(render::visibleLines(*t).join(QLatin1Char(' ')));
                        } else if (const auto* ph = std::get_if<pages::Placeholder>(&item)) {
                            rect = ph->rect; // names the object and its class
                            text = ph->source.object + QLatin1Char(' ') + ph->className;
                        }
                        const QRectF points(rect.topLeft() * 0.75, rect.size() * 0.75);
                        return !text.isEmpty() && text.contains(w.text) &&
                               points.adjusted(-1, -1, 1, 1).contains(w.box);
                    });
                EXPECT_TRUE(inside) << name.toStdString() << " page " << p + 1 << ": \""
                                    << w.text.toStdString() << "\" at " << w.box.x() << ","
                                    << w.box.y() << " " << w.box.width() << "x" << w.box.height();
            }
        }
        if (pngs < 6) {
            pages::PreparedReport first;
            first.addPage(*prepared.page(0));
            exporting::exportPng(first,
                                 artefacts + QLatin1Char('/') + QFileInfo(name).completeBaseName() +
                                     QStringLiteral(".png"),
                                 60);
            ++pngs;
        }
    }
    std::printf("sample reports rendered to PDF: %d\n", rendered);
    EXPECT_GT(rendered, 0);
}
