// The page count a report prints: a memo that only prints it ("Seite [Page#] von
// [TotalPages#]") is prepared in one pass, with a mark the prepared pages fill in once the
// count is known; a script, a condition, a variable or an expression that works with the
// count makes the engine count the pages in a first pass. Either way every page shows the
// count, in the right place, in whatever reads the pages.
#include "../export/testpages.h"
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/export/textexport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace quandor::test {
namespace {

struct CountCase {
    const char* name;
    QString footer;
    std::function<void(ReportBuilder&, TfrxComponent* footerMemo)> extra;
    bool onePass;
};

// A list of 200 numbers, 13 rows a page between page header and footer: 16 pages.
TEST(EnginePageCount, OnlyReadingTheCountMakesTwoPasses) {
    const auto nothing = [](ReportBuilder&, TfrxComponent*) {};
    const std::vector<CountCase> cases = {
        {"Printed", QStringLiteral("Seite [Page#] von [TotalPages#]"), nothing, true},
        {"PrintedAsVariable", QStringLiteral("Seite [Page#] von [<TotalPages#>]"), nothing, true},
        {"PrintedTwice", QStringLiteral("Seite [Page#] von [TotalPages#] ([TotalPages#])"), nothing,
         true},
        {"Computed", QStringLiteral("Seite [Page#] von [TotalPages# + 0]"), nothing, false},
        {"Highlight", QStringLiteral("Seite [Page#] von [TotalPages#]"),
         [](ReportBuilder&, TfrxComponent* memo) {
             memo->setProp(QStringLiteral("Highlight.Condition"),
                           QStringLiteral("TotalPages# > 1"));
         },
         false},
        {"Script", QStringLiteral("Seite [Page#] von [TotalPages#]"),
         [](ReportBuilder& r, TfrxComponent* memo) {
             memo->setProp(QStringLiteral("OnBeforePrint"), QStringLiteral("SOnBeforePrint"));
             r.report.setScriptText(
                 QStringLiteral("procedure SOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                "  S.Visible := <Page#> <= <TotalPages#>;\r\nend;\r\n\r\n"
                                "begin\r\nend."));
         },
         false},
        {"Variable", QStringLiteral("Seite [Page#] von [Seiten]"),
         [](ReportBuilder& r, TfrxComponent*) {
             r.report.Variables().AddVariable(QStringLiteral(" Werte"), QStringLiteral("Seiten"),
                                              QStringLiteral("TotalPages#"));
         },
         false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto lastRow = std::make_shared<int>(-1);
        auto data = std::make_shared<UserDataset>(QStringList{QStringLiteral("Nr")}, 200,
                                                  [lastRow](int row, int) {
                                                      *lastRow = std::max(*lastRow, row);
                                                      return Variant(row + 1);
                                                  });
        ReportBuilder r;
        auto* p = r.page(400, 300);
        r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "K", 0, 0, 100, 20,
               QStringLiteral("Liste"));
        TfrxComponent* footer =
            r.memo(r.band(p, "TfrxPageFooter", "PF", 10, 20), "S", 0, 0, 300, 20, c.footer);
        c.extra(r, footer);
        r.memo(r.band(p, "TfrxMasterData", "MD", 40, 20, {{"DataSetName", "D"}}), "N", 0, 0, 100,
               20, QStringLiteral("[D.\"Nr\"]"));
        ReportEngineOptions options;
        options.datasets.add(QStringLiteral("D"), data);
        ReportEngine engine;
        engine.start(r.report, options);
        ASSERT_TRUE(engine.prepareNextPage());
        // one pass hands the first page over after reading little more than its rows
        if (c.onePass)
            EXPECT_LT(*lastRow, 2 * 13);
        else
            EXPECT_EQ(*lastRow, 199);
        engine.prepareAll();
        ASSERT_EQ(engine.pageCount(), 16);
        for (int page = 0; page < 16; ++page) {
            const auto& text =
                std::get<pages::Text>(engine.preparedReport().page(page)->items.back());
            QString expected = c.footer;
            expected.replace(QStringLiteral("[Page#]"), QString::number(page + 1));
            expected.replace(QRegularExpression(QStringLiteral("\\[[^]]*\\]")),
                             QStringLiteral("16"));
            EXPECT_EQ(text.lines, QStringList{expected}) << "page " << page + 1;
            EXPECT_FALSE(text.pageCount);
            EXPECT_EQ(engine.preparedReport().page(page)->total, 16);
        }
    }
}

// The filled count stands where the memo's alignment puts it: PDF text read back by
// pdftotext, and the text export. 45 rows at 4 a page make 12 pages, so the count has two
// digits where the first page knew of one.
TEST(EnginePageCount, FilledCountIsAlignedInThePdf) {
    if (!testpages::haveTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing";
    ReportBuilder r;
    ReportEngineOptions options;
    std::vector<std::vector<Variant>> values;
    for (int i = 1; i <= 45; ++i)
        values.push_back({i});
    options.datasets.add(QStringLiteral("D"), std::make_shared<FixtureDataset>(
                                                  QStringList{QStringLiteral("Nr")}, values));
    auto* p = r.page(400, 100);
    auto* pf = r.band(p, "TfrxPageFooter", "PF", 60, 20);
    r.memo(pf, "L", 0, 0, 130, 20, QStringLiteral("Links [Page#]/[TotalPages#]"));
    r.memo(pf, "M", 135, 0, 130, 20, QStringLiteral("Mitte [Page#]/[TotalPages#]"),
           {{"HAlign", "haCenter"}});
    r.memo(pf, "R", 270, 0, 130, 20, QStringLiteral("Rechts [Page#]/[TotalPages#]"),
           {{"HAlign", "haRight"}});
    // sized to the text while the count was still unknown, and right-aligned
    r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "A", 200, 0, 190, 20,
           QStringLiteral("Seiten: [TotalPages#]"), {{"HAlign", "haRight"}, {"AutoWidth", "True"}});
    r.memo(r.band(p, "TfrxMasterData", "MD", 30, 15, {{"DataSetName", "D"}}), "N", 0, 0, 100, 15,
           QStringLiteral("[D.\"Nr\"]"));
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();
    const pages::PreparedReport& prepared = engine.preparedReport();
    ASSERT_EQ(prepared.pageCount(), 12);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    exporting::exportPdf(prepared, pdf);
    const auto words = testpages::pdfWords(pdf);
    ASSERT_EQ(words.size(), 12u);
    // report units are 3/4 point; texts keep 2 units from the memo's sides
    const auto span = [](const std::vector<testpages::PdfWord>& page, const QString& first) {
        for (size_t i = 0; i + 1 < page.size(); ++i)
            if (page[i].text == first) return QRectF(page[i].box) | page[i + 1].box;
        ADD_FAILURE() << "no " << first.toStdString();
        return QRectF();
    };
    for (int page : {1, 12}) {
        SCOPED_TRACE(page);
        const auto& w = words[size_t(page - 1)];
        const QString count = QStringLiteral("%1/12").arg(page);
        QStringList texts;
        for (const testpages::PdfWord& word : w)
            texts << word.text;
        for (const char* label : {"Links", "Mitte", "Rechts"})
            EXPECT_TRUE(texts.join(u' ').contains(QLatin1String(label) + u' ' + count))
                << texts.join(u' ').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("12"))) << texts.join(u' ').toStdString();
        EXPECT_NEAR(span(w, QStringLiteral("Links")).left(), 2 * 0.75, 1.0);
        EXPECT_NEAR(span(w, QStringLiteral("Mitte")).center().x(), 200 * 0.75, 1.0);
        EXPECT_NEAR(span(w, QStringLiteral("Rechts")).right(), 398 * 0.75, 1.0);
        EXPECT_NEAR(span(w, QStringLiteral("Seiten:")).right(), 388 * 0.75, 1.0);

        const QString text =
            exporting::pageAsText(*prepared.page(page - 1), exporting::CharGrid{}).join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("Rechts ") + count)) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(pages::kPageCountMark)));
    }
}

} // namespace
} // namespace quandor::test
