// Small reports written for the purpose, prepared and compared object by object with what
// their geometry says: band heights stack from the top of the page (no margins), page
// footers sit at the bottom, each printed memo shows its text.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"

#include <gtest/gtest.h>

#include <functional>

namespace quandor::test {
namespace {

using Rows = std::vector<std::vector<Variant>>;

std::shared_ptr<FixtureDataset> fixture(const QStringList& fields, Rows rows) {
    return std::make_shared<FixtureDataset>(fields, std::move(rows));
}

struct Case {
    const char* name;
    std::function<void(ReportBuilder&, ReportDataSetList&)> build;
    std::function<QStringList()> expected;
};

// A list of 30 names, 13 rows of 20 px between a 20 px page header and page footer.
Case listWithPageNumbers() {
    return {"ListWithPageNumbers",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                Rows rows;
                for (int i = 1; i <= 30; ++i)
                    rows.push_back({QStringLiteral("N%1").arg(i)});
                ds.add(QStringLiteral("D"), fixture({QStringLiteral("Name")}, rows));
                auto* p = r.page();
                r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "Kopf", 0, 0, 200, 20,
                       QStringLiteral("Liste"));
                r.memo(r.band(p, "TfrxPageFooter", "PF", 200, 20), "Fuss", 0, 0, 200, 20,
                       QStringLiteral("Seite [Page#] von [TotalPages#]"));
                r.memo(r.band(p, "TfrxMasterData", "MD", 100, 20, {{"DataSetName", "D"}}), "Name",
                       0, 0, 200, 20, QStringLiteral("[D.\"Name\"]"));
            },
            [] {
                QStringList out;
                int n = 1;
                for (int page = 1; page <= 3; ++page) {
                    out << row(page, "PH", "Kopf", 0, "Liste");
                    for (int i = 0; i < 13 && n <= 30; ++i, ++n)
                        out << row(page, "MD", "Name", 20 + 20 * i, QStringLiteral("N%1").arg(n));
                    out << row(page, "PF", "Fuss", 280, QStringLiteral("Seite %1 von 3").arg(page));
                }
                return out;
            }};
}

Case groupsWithTotals() {
    return {
        "GroupsWithTotals",
        [](ReportBuilder& r, ReportDataSetList& ds) {
            ds.add(QStringLiteral("D"), fixture({"Grp", "Name", "Betrag"},
                                                {{QStringLiteral("A"), QStringLiteral("a1"), 10},
                                                 {QStringLiteral("A"), QStringLiteral("a2"), 20},
                                                 {QStringLiteral("B"), QStringLiteral("b1"), 5}}));
            auto* p = r.page();
            r.memo(r.band(p, "TfrxGroupHeader", "GH", 10, 20, {{"Condition", "D.\"Grp\""}}), "G", 0,
                   0, 100, 20, QStringLiteral("[D.\"Grp\"]"));
            auto* md = r.band(p, "TfrxMasterData", "MD", 40, 20, {{"DataSetName", "D"}});
            r.memo(md, "N", 0, 0, 100, 20, QStringLiteral("[D.\"Name\"] [D.\"Betrag\"]"));
            r.memo(r.band(p, "TfrxGroupFooter", "GF", 70, 20), "S", 0, 0, 200, 20,
                   QStringLiteral("Summe [D.\"Grp\"]: [SUM(<D.\"Betrag\">,MD)] in [COUNT(MD)]"));
            r.memo(r.band(p, "TfrxReportSummary", "RS", 100, 20), "T", 0, 0, 200, 20,
                   QStringLiteral("Gesamt [SUM(<D.\"Betrag\">,MD)]"));
        },
        [] {
            return QStringList{row(1, "GH", "G", 0, "A"),
                               row(1, "MD", "N", 20, "a1 10"),
                               row(1, "MD", "N", 40, "a2 20"),
                               row(1, "GF", "S", 60, "Summe A: 30 in 2"),
                               row(1, "GH", "G", 80, "B"),
                               row(1, "MD", "N", 100, "b1 5"),
                               row(1, "GF", "S", 120, "Summe B: 5 in 1"),
                               row(1, "RS", "T", 140, "Gesamt 35")};
        }};
}

Case nestedGroups() {
    return {
        "NestedGroups",
        [](ReportBuilder& r, ReportDataSetList& ds) {
            ds.add(
                QStringLiteral("D"),
                fixture({"Land", "Ort", "Name"},
                        {{QStringLiteral("DE"), QStringLiteral("Berlin"), QStringLiteral("x1")},
                         {QStringLiteral("DE"), QStringLiteral("Berlin"), QStringLiteral("x2")},
                         {QStringLiteral("DE"), QStringLiteral("Hamburg"), QStringLiteral("x3")},
                         {QStringLiteral("FR"), QStringLiteral("Paris"), QStringLiteral("x4")}}));
            auto* p = r.page();
            r.memo(r.band(p, "TfrxGroupHeader", "GH1", 0, 20, {{"Condition", "<D.\"Land\">"}}), "L",
                   0, 0, 100, 20, QStringLiteral("[D.\"Land\"]"));
            r.memo(r.band(p, "TfrxGroupHeader", "GH2", 30, 20, {{"Condition", "D.\"Ort\""}}), "O",
                   0, 0, 100, 20, QStringLiteral("[D.\"Ort\"]"));
            r.memo(r.band(p, "TfrxMasterData", "MD", 60, 20, {{"DataSetName", "D"}}), "N", 0, 0,
                   100, 20, QStringLiteral("[D.\"Name\"] [Line#]"));
            r.memo(r.band(p, "TfrxGroupFooter", "GF2", 90, 20), "EO", 0, 0, 100, 20,
                   QStringLiteral("Ende [D.\"Ort\"]"));
            r.memo(r.band(p, "TfrxGroupFooter", "GF1", 120, 20), "EL", 0, 0, 100, 20,
                   QStringLiteral("Ende [D.\"Land\"]"));
        },
        [] {
            return QStringList{row(1, "GH1", "L", 0, "DE"),
                               row(1, "GH2", "O", 20, "Berlin"),
                               row(1, "MD", "N", 40, "x1 1"),
                               row(1, "MD", "N", 60, "x2 2"),
                               row(1, "GF2", "EO", 80, "Ende Berlin"),
                               row(1, "GH2", "O", 100, "Hamburg"),
                               row(1, "MD", "N", 120, "x3 1"),
                               row(1, "GF2", "EO", 140, "Ende Hamburg"),
                               row(1, "GF1", "EL", 160, "Ende DE"),
                               row(1, "GH1", "L", 180, "FR"),
                               row(1, "GH2", "O", 200, "Paris"),
                               row(1, "MD", "N", 220, "x4 1"),
                               row(1, "GF2", "EO", 240, "Ende Paris"),
                               row(1, "GF1", "EL", 260, "Ende FR")};
        }};
}

Case masterDetailSubdetail() {
    return {"MasterDetailSubdetail",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                auto m =
                    fixture({"Id", "Name"}, {{1, QStringLiteral("M1")}, {2, QStringLiteral("M2")}});
                auto d = fixture({"MId", "Id", "Pos"}, {{1, 10, QStringLiteral("D10")},
                                                        {1, 11, QStringLiteral("D11")},
                                                        {2, 20, QStringLiteral("D20")},
                                                        {3, 30, QStringLiteral("D30")}});
                auto s = fixture({"DId", "Txt"}, {{10, QStringLiteral("S1")},
                                                  {10, QStringLiteral("S2")},
                                                  {20, QStringLiteral("S3")}});
                d->linkTo(m.get(), QStringLiteral("Id"), QStringLiteral("MId"));
                s->linkTo(d.get(), QStringLiteral("Id"), QStringLiteral("DId"));
                ds.add(QStringLiteral("M"), m);
                ds.add(QStringLiteral("Det"), d);
                ds.add(QStringLiteral("Sub"), s);
                auto* p = r.page();
                r.memo(r.band(p, "TfrxMasterData", "MB", 0, 20, {{"DataSetName", "M"}}), "MN", 0, 0,
                       100, 20, QStringLiteral("[M.\"Name\"]"));
                r.memo(r.band(p, "TfrxDetailData", "DB", 30, 20, {{"DataSetName", "Det"}}), "DN",
                       20, 0, 100, 20, QStringLiteral("[Det.\"Pos\"]"));
                r.memo(r.band(p, "TfrxSubdetailData", "SB", 60, 15, {{"DataSetName", "Sub"}}), "SN",
                       40, 0, 100, 15, QStringLiteral("[Sub.\"Txt\"]"));
            },
            [] {
                return QStringList{row(1, "MB", "MN", 0, "M1"),    row(1, "DB", "DN", 20, "D10"),
                                   row(1, "SB", "SN", 40, "S1"),   row(1, "SB", "SN", 55, "S2"),
                                   row(1, "DB", "DN", 70, "D11"),  row(1, "MB", "MN", 90, "M2"),
                                   row(1, "DB", "DN", 110, "D20"), row(1, "SB", "SN", 130, "S3")};
            }};
}

class EngineReports : public ::testing::TestWithParam<Case> {};

TEST_P(EngineReports, PagesShowWhatTheGeometrySays) {
    const Case& c = GetParam();
    ReportBuilder builder;
    ReportEngineOptions options;
    c.build(builder, options.datasets);
    ReportEngine engine;
    engine.start(builder.report, options);
    engine.prepareAll();
    EXPECT_EQ(printedRows(engine).join(u'\n'), c.expected().join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineReports,
                         ::testing::Values(listWithPageNumbers(), groupsWithTotals(),
                                           nestedGroups(), masterDetailSubdetail()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quandor::test
