// Small reports written for the purpose, prepared and compared object by object with what
// their geometry says: band heights stack from the top of the page (no margins), page
// footers sit at the bottom, each printed memo shows its text.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"
#include "platform/report/engine/memoformat.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

namespace quandor::test {
namespace {

using Rows = std::vector<std::vector<Variant>>;

// Wraps the fixture dataset in a shared pointer so one object can be registered in the dataset
// list and also passed by raw pointer to linkTo, as the master–detail case does. Rows are moved in
// and field names copied.
std::shared_ptr<FixtureDataset> fixture(const QStringList& fields, Rows rows) {
    return std::make_shared<FixtureDataset>(fields, std::move(rows));
}

// One parameter of the EngineReports suite. build fills a fresh ReportBuilder and the options'
// dataset list. expected is a function, so its rows are computed only when the test calls it after
// prepareAll. This matters for the stretch case, whose rows depend on font metrics.
struct Case {
    const char* name;
    std::function<void(ReportBuilder&, ReportDataSetList&)> build;
    std::function<QStringList()> expected;
    // Passed on to printedRows. Cases that set it build their expected rows with rowAt, which
    // carries an x as well as a y. That is needed where page columns or a subreport place objects
    // away from the left edge.
    bool withX = false;
};

// Single-field dataset V with one row per value, in the given order and with duplicates kept. The
// group cases rely on equal neighbouring values forming one group.
std::shared_ptr<FixtureDataset> letters(const QStringList& values) {
    Rows rows;
    for (const QString& v : values)
        rows.push_back({v});
    return fixture({QStringLiteral("V")}, rows);
}

// A data band of `rows` letters V, one 20 px memo "[D."V"]" each.
TfrxComponent* letterBand(ReportBuilder& r, TfrxComponent* page, double top, Attrs attrs = {}) {
    // The band is always named MD and bound to dataset D, so expected rows name MD and every
    // caller must register D. attrs carries extras such as Child or event handler names.
    auto* md = r.band(page, "TfrxMasterData", QStringLiteral("MD"), top, 20, attrs);
    md->setProp(QStringLiteral("DataSetName"), QStringLiteral("D"));
    // Memo V covers 0 to 100 across the band, so callers that add a second memo at x 100 place it
    // beside this one.
    r.memo(md, QStringLiteral("V"), 0, 0, 100, 20, QStringLiteral("[D.\"V\"]"));
    return md;
}

// A list of 30 names, 13 rows of 20 px between a 20 px page header and page footer.
Case listWithPageNumbers() {
    // The page header takes 0–20. The footer, though designed at 200, prints at 280, the bottom 20
    // px. That leaves 260 px for 13 rows, so 30 names split 13 + 13 + 4 over three pages.
    // TotalPages# must already read 3 on page 1.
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
                // The design top of 100 plays no part: rows start at 20, right below the page
                // header.
                r.memo(r.band(p, "TfrxMasterData", "MD", 100, 20, {{"DataSetName", "D"}}), "Name",
                       0, 0, 200, 20, QStringLiteral("[D.\"Name\"]"));
            },
            [] {
                QStringList out;
                int n = 1;
                // n runs across all pages, and n <= 30 ends the third page after N27 to N30.
                for (int page = 1; page <= 3; ++page) {
                    out << row(page, "PH", "Kopf", 0, "Liste");
                    for (int i = 0; i < 13 && n <= 30; ++i, ++n)
                        out << row(page, "MD", "Name", 20 + 20 * i, QStringLiteral("N%1").arg(n));
                    out << row(page, "PF", "Fuss", 280, QStringLiteral("Seite %1 von 3").arg(page));
                }
                return out;
            }};
}

// Design tops 10, 40, 70 and 100 leave gaps that the output does not show: bands stack in 20 px
// steps from 0. SUM and COUNT over band MD in the footer restart with each group (10 + 20 = 30 in
// 2 rows, then 5 in 1). The summary's SUM covers all rows: 35.
Case groupsWithTotals() {
    return {
        "GroupsWithTotals",
        [](ReportBuilder& r, ReportDataSetList& ds) {
            ds.add(QStringLiteral("D"), fixture({"Grp", "Name", "Betrag"},
                                                {{QStringLiteral("A"), QStringLiteral("a1"), 10},
                                                 {QStringLiteral("A"), QStringLiteral("a2"), 20},
                                                 {QStringLiteral("B"), QStringLiteral("b1"), 5}}));
            auto* p = r.page();
            // The condition here is written without angle brackets, where nestedGroups writes one
            // with them; both are expected to group by the field's value.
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

// GH1 by Land encloses GH2 by Ort, in design order. Footers close the inner group first, so
// Hamburg's GF2 prints before GF1 for DE. Line# restarts whenever the inner group changes, giving
// x3 1 and x4 1. Fourteen 20 px bands run from 0 to 260.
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

// Three linked levels; each shows only rows whose link field equals the current row above. D10 and
// D11 print under M1, and D20 under M2. D30 has MId 3, which no master has, so it never prints.
// D11 has no subdetail rows, so M2 follows it directly.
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
                // Arguments are the master, the master's field and this dataset's field: Det.MId
                // refers to M.Id, and Sub.DId to Det.Id.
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
                // The subdetail band is 15 px, so S1 prints at 40, S2 at 55 and the next detail at
                // 70. The x offsets 20 and 40 do not show, because withX is off.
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

// A memo of twelve lines in a band that may split, on pages of 100 px: each page takes the
// lines that fit below the memo's top gap of 1 px.
Case stretchOverPageBreak() {
    // RowCount 1 prints the band once without any dataset. Stretched with smActualHeight grows it
    // to the memo's twelve lines, and AllowSplit lets the band be cut at the page bottom so the
    // rest goes on the next page.
    return {"StretchOverPageBreak",
            [](ReportBuilder& r, ReportDataSetList&) {
                QStringList lines;
                for (int i = 1; i <= 12; ++i)
                    lines << QStringLiteral("Z%1").arg(i);
                auto* p = r.page(400, 100);
                auto* md =
                    r.band(p, "TfrxMasterData", "MD", 0, 20,
                           {{"RowCount", "1"}, {"Stretched", "True"}, {"AllowSplit", "True"}});
                // The lines are joined with CR LF; the expected rows join each page's share of
                // them with '|'.
                r.memo(md, "M", 0, 0, 300, 20, lines.join(QStringLiteral("\r\n")),
                       {{"StretchMode", "smActualHeight"}});
            },
            [] {
                // Each line takes the default TfrxFont's height, as converted by qfontOf, plus 2
                // px. The 99 px left below the top gap hold the truncated quotient. Example: a
                // height of 16 gives 18 px, and 99 / 18 = 5.5 becomes 5 lines a page, so the pages
                // hold Z1–Z5, Z6–Z10 and Z11–Z12.
                const double lineHeight = QFontMetricsF(qfontOf(TfrxFont())).height() + 2;
                const int perPage = static_cast<int>((100 - 1) / lineHeight);
                QStringList out;
                // Each page gets one piece of the memo at y 0, since the band continues at the top
                // of the next page.
                for (int first = 1, page = 1; first <= 12; first += perPage, ++page) {
                    QStringList part;
                    for (int i = first; i < first + perPage && i <= 12; ++i)
                        part << QStringLiteral("Z%1").arg(i);
                    out << row(page, "MD", "M", 0, part.join(u'|'));
                }
                return out;
            }};
}

// Group B does not fit below group A on a 100 px page: its header moves along to page 2.
Case keepTogether() {
    // On the 100 px page, group A's header and two rows end at 60, and its footer follows. Even
    // without the footer, B's header and two rows need 60 px where at most 40 remain, so
    // KeepTogether carries the header to page 2 with its rows.
    return {"KeepTogether",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"A", "A", "B", "B"}));
                auto* p = r.page(400, 100);
                r.memo(r.band(p, "TfrxGroupHeader", "GH", 0, 20,
                              {{"Condition", "D.\"V\""}, {"KeepTogether", "True"}}),
                       "G", 0, 0, 100, 20, QStringLiteral("Gruppe [D.\"V\"]"));
                letterBand(r, p, 30);
                // The footer has no memo, so no expected row names it.
                r.band(p, "TfrxGroupFooter", "GF", 60, 20);
            },
            [] {
                return QStringList{
                    row(1, "GH", "G", 0, "Gruppe A"), row(1, "MD", "V", 20, "A"),
                    row(1, "MD", "V", 40, "A"),       row(2, "GH", "G", 0, "Gruppe B"),
                    row(2, "MD", "V", 20, "B"),       row(2, "MD", "V", 40, "B")};
            }};
}

// The first group is not pushed off page 1: A starts at its top. Only the change to B starts page
// 2, although the first page, at default size, has room left.
Case startNewPage() {
    return {"StartNewPage",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"A", "A", "B"}));
                auto* p = r.page();
                r.memo(r.band(p, "TfrxGroupHeader", "GH", 0, 20,
                              {{"Condition", "D.\"V\""}, {"StartNewPage", "True"}}),
                       "G", 0, 0, 100, 20, QStringLiteral("[D.\"V\"]"));
                letterBand(r, p, 30);
            },
            [] {
                return QStringList{row(1, "GH", "G", 0, "A"), row(1, "MD", "V", 20, "A"),
                                   row(1, "MD", "V", 40, "A"), row(2, "GH", "G", 0, "B"),
                                   row(2, "MD", "V", 20, "B")};
            }};
}

// Header and rows a–d fill the 100 px page exactly (0–100). ReprintOnNewPage repeats header H at
// the top of page 2, before e and f.
Case reprintOnNewPage() {
    return {"ReprintOnNewPage",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b", "c", "d", "e", "f"}));
                auto* p = r.page(400, 100);
                r.memo(r.band(p, "TfrxHeader", "H", 0, 20, {{"ReprintOnNewPage", "True"}}), "K", 0,
                       0, 100, 20, QStringLiteral("Spalte"));
                letterBand(r, p, 30);
            },
            [] {
                return QStringList{row(1, "H", "K", 0, "Spalte"), row(1, "MD", "V", 20, "a"),
                                   row(1, "MD", "V", 40, "b"),    row(1, "MD", "V", 60, "c"),
                                   row(1, "MD", "V", 80, "d"),    row(2, "H", "K", 0, "Spalte"),
                                   row(2, "MD", "V", 20, "e"),    row(2, "MD", "V", 40, "f")};
            }};
}

// A hidden title still prints its child (PrintChildIfInvisible); each row brings its child.
Case childBands() {
    // The hidden title prints nothing and takes no space, so its child C2 sits at y 0. Each MD row
    // is followed by its own child C1, whose memo reads the current row. Rows and 10 px children
    // alternate at 0, 10, 30, 40 and 60.
    return {"ChildBands",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b"}));
                auto* p = r.page();
                r.band(p, "TfrxReportTitle", "T", 0, 20,
                       {{"Visible", "False"}, {"Child", "C2"}, {"PrintChildIfInvisible", "True"}});
                r.memo(r.band(p, "TfrxChild", "C2", 30, 10), "K2", 0, 0, 100, 10,
                       QStringLiteral("Kind"));
                letterBand(r, p, 50, {{"Child", "C1"}});
                r.memo(r.band(p, "TfrxChild", "C1", 80, 10), "K1", 0, 0, 100, 10,
                       QStringLiteral("nach [D.\"V\"]"));
            },
            [] {
                return QStringList{row(1, "C2", "K2", 0, "Kind"), row(1, "MD", "V", 10, "a"),
                                   row(1, "C1", "K1", 30, "nach a"), row(1, "MD", "V", 40, "b"),
                                   row(1, "C1", "K1", 60, "nach b")};
            }};
}

// Two page columns of 200 px on a 100 px high page: five rows per column.
Case multiColumn() {
    // A 100 px page holds five 20 px rows per column. a–e fill column one at x 0, and f and g
    // start column two at x 200 on the same page.
    return {"MultiColumn",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b", "c", "d", "e", "f", "g"}));
                auto* p = r.page(400, 100, {{"Columns", "2"}});
                // ColumnWidth is in millimetres: 200 px at 96 px per inch and 25.4 mm per inch
                // gives about 52.9 mm.
                p->setFloatProp(QStringLiteral("ColumnWidth"), 200 * 25.4 / 96);
                letterBand(r, p, 0);
            },
            [] {
                QStringList out;
                const QString v = QStringLiteral("abcdefg");
                // i % 5 sends y back to 0 for the second column.
                for (int i = 0; i < 7; ++i)
                    out << rowAt(1, "MD", "V", i < 5 ? 0 : 200, 20 * (i % 5), v.mid(i, 1));
                return out;
            },
            true};
}

// No dataset is registered: RowCount 3 alone prints the band three times, and Line# counts those
// prints 1, 2, 3.
Case rowCountBand() {
    return {"RowCount",
            [](ReportBuilder& r, ReportDataSetList&) {
                auto* p = r.page();
                r.memo(r.band(p, "TfrxMasterData", "MD", 0, 20, {{"RowCount", "3"}}), "N", 0, 0,
                       100, 20, QStringLiteral("Zeile [Line#]"));
            },
            [] {
                return QStringList{row(1, "MD", "N", 0, "Zeile 1"),
                                   row(1, "MD", "N", 20, "Zeile 2"),
                                   row(1, "MD", "N", 40, "Zeile 3")};
            }};
}

// The subreport prints the bands of Page2 at its place (50, 10); the summary follows below.
Case subreport() {
    // The subreport prints Page2's bands at its own place: 15 px rows at x 50 from y 10, so at 10,
    // 25 and 40. The summary follows at 55, where the last subreport row ends, not at 30, where
    // the master band's design height ends. All output stays on page 1.
    return {"Subreport",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"x", "y", "z"}));
                auto* p = r.page();
                // RowCount 1 prints the master band once; only Page2's band SD reads dataset D.
                auto* md = r.band(p, "TfrxMasterData", "MB", 0, 30, {{"RowCount", "1"}});
                r.memo(md, "H", 0, 0, 50, 20, QStringLiteral("Haupt"));
                r.view(md, "TfrxSubreport", "Sub", 50, 10, 200, 20, {{"Page", "Page2"}});
                r.memo(r.band(p, "TfrxReportSummary", "RS", 100, 20), "E", 0, 0, 100, 20,
                       QStringLiteral("Ende"));
                // The last argument names the page, which is what the subreport's Page property
                // refers to.
                auto* p2 = r.page(400, 300, {}, QStringLiteral("Page2"));
                auto* d = r.band(p2, "TfrxMasterData", "SD", 0, 15, {{"DataSetName", "D"}});
                r.memo(d, "S", 0, 0, 100, 15, QStringLiteral("[D.\"V\"]"));
            },
            [] {
                return QStringList{
                    rowAt(1, "MB", "H", 0, 0, "Haupt"), rowAt(1, "SD", "S", 50, 10, "x"),
                    rowAt(1, "SD", "S", 50, 25, "y"), rowAt(1, "SD", "S", 50, 40, "z"),
                    rowAt(1, "RS", "E", 0, 55, "Ende")};
            },
            true};
}

// SuppressRepeated blanks G on the second A. HideZeros blanks B where Betrag is 0. The highlight
// applies only to 12, the one value over 10, and adds its font and fill colours to that row's
// text.
Case memoContent() {
    return {"HighlightSuppressHideZeros",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"),
                       fixture({"Grp", "Betrag"}, {{QStringLiteral("A"), 5},
                                                   {QStringLiteral("A"), 0},
                                                   {QStringLiteral("B"), 12}}));
                auto* p = r.page();
                auto* md = r.band(p, "TfrxMasterData", "MD", 0, 20, {{"DataSetName", "D"}});
                r.memo(md, "G", 0, 0, 50, 20, QStringLiteral("[D.\"Grp\"]"),
                       {{"SuppressRepeated", "True"}});
                // The colour values have red in the low byte: 255 comes out as #ff0000 and 65535
                // as #ffff00.
                r.memo(md, "B", 50, 0, 50, 20, QStringLiteral("[D.\"Betrag\"]"),
                       {{"HideZeros", "True"},
                        {"Highlight.Condition", "<D.\"Betrag\"> > 10"},
                        {"Highlight.Font.Color", "255"},
                        {"Highlight.Fill.BackColor", "65535"}});
                // The format prints two decimals with a comma as separator: 5,00, 0,00, 12,00.
                // Zero stays visible here because this memo sets no HideZeros.
                r.memo(md, "F", 100, 0, 100, 20, QStringLiteral("[D.\"Betrag\" #n%2.2f]"));
            },
            [] {
                return QStringList{row(1, "MD", "G", 0, "A"),
                                   row(1, "MD", "B", 0, "5"),
                                   row(1, "MD", "F", 0, "5,00"),
                                   row(1, "MD", "G", 20, ""),
                                   row(1, "MD", "B", 20, ""),
                                   row(1, "MD", "F", 20, "0,00"),
                                   row(1, "MD", "G", 40, "B"),
                                   row(1, "MD", "B", 40, "12") + " color=#ff0000 fill=#ffff00",
                                   row(1, "MD", "F", 40, "12,00")};
            }};
}

// The band's OnBeforePrint runs for each row before it prints and sets the memo's visibility and
// text, so the design text "entworfen" never shows. The 0 row hides the memo, yet the band still
// takes its 20 px: Betrag 4 lands at 40, not 20.
Case scriptHidesMemo() {
    return {"OnBeforePrintHidesMemo",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), fixture({"Betrag"}, {{3}, {0}, {4}}));
                r.report.setScriptText(
                    QStringLiteral("procedure MDOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                   "  Hinweis.Visible := <D.\"Betrag\"> > 0;\r\n"
                                   "  Hinweis.Text := 'Betrag ' + "
                                   "IntToStr(<D.\"Betrag\">);\r\nend;\r\n\r\nbegin\r\nend."));
                auto* p = r.page();
                auto* md = r.band(p, "TfrxMasterData", "MD", 0, 20,
                                  {{"DataSetName", "D"}, {"OnBeforePrint", "MDOnBeforePrint"}});
                r.memo(md, "Hinweis", 0, 0, 100, 20, QStringLiteral("entworfen"));
            },
            [] {
                return QStringList{row(1, "MD", "Hinweis", 0, "Betrag 3"),
                                   row(1, "MD", "Hinweis", 40, "Betrag 4")};
            }};
}

// Footers see the record before the group changed, also where only the script reads it.
Case footerScriptReadsLastRecord() {
    // Only the footer has a memo, so each group yields one row, at 60 and 120. When b1 arrives and
    // ends group A, the footer script must still read a2, A's last record. b1 shows in B's footer
    // as the dataset's last record.
    return {"FooterScriptReadsLastRecord",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"),
                       fixture({"Grp", "Name"}, {{QStringLiteral("A"), QStringLiteral("a1")},
                                                 {QStringLiteral("A"), QStringLiteral("a2")},
                                                 {QStringLiteral("B"), QStringLiteral("b1")}}));
                r.report.setScriptText(
                    QStringLiteral("procedure GFOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                   "  Letzter.Text := 'zuletzt ' + <D.\"Name\">;\r\nend;\r\n\r\n"
                                   "begin\r\nend."));
                auto* p = r.page();
                r.band(p, "TfrxGroupHeader", "GH", 0, 20, {{"Condition", "<D.\"Grp\">"}});
                r.band(p, "TfrxMasterData", "MD", 30, 20, {{"DataSetName", "D"}});
                r.memo(r.band(p, "TfrxGroupFooter", "GF", 60, 20,
                              {{"OnBeforePrint", "GFOnBeforePrint"}}),
                       "Letzter", 0, 0, 100, 20, QString());
            },
            [] {
                return QStringList{row(1, "GF", "Letzter", 60, "zuletzt a2"),
                                   row(1, "GF", "Letzter", 120, "zuletzt b1")};
            }};
}

// Without a window the dialog page's stored values are what expressions read.
Case dialogInBatch() {
    // The dialog page and its controls sit directly under the report. With no window shown, the
    // memo reads the edit's stored Text and the combo entry at ItemIndex 1 (counted from 0, so
    // Süd). It also reads the stored Date, formatted by FormatDateTime.
    return {
        "DialogPageInBatch",
        [](ReportBuilder& r, ReportDataSetList&) {
            auto* dialog = r.add(&r.report, "TfrxDialogPage", QStringLiteral("Dialog1"));
            r.add(dialog, "TfrxEditControl", QStringLiteral("Edit1"),
                  {{"Text", QStringLiteral("Müller")}});
            r.add(dialog, "TfrxComboBoxControl", QStringLiteral("ComboBox1"),
                  {{"Items.Text", "Nord\r\nSüd"}, {"ItemIndex", "1"}});
            r.add(dialog, "TfrxDateEditControl", QStringLiteral("DateEdit1"), {{"Date", "45000"}});
            auto* p = r.page();
            r.memo(r.band(p, "TfrxReportTitle", "T", 0, 20), "M", 0, 0, 300, 20,
                   QStringLiteral("[Edit1.Text] / [ComboBox1.Text] / [FormatDateTime('dd.mm.yyyy', "
                                  "DateEdit1.Date)]"));
        },
        [] { return QStringList{row(1, "T", "M", 0, "Müller / Süd / 15.03.2023")}; }};
}

// EAN-13: two guard bars at each end and in the middle, two bars for each of 12 digits.
Case barcode() {
    // The code comes from the band's dataset through the view's Expression. The expected row has
    // empty text, whose '' replace turns into the quoted code and its bar count: 2 × 3 guard bars
    // + 2 × 12 digits = 6 + 24 = 30.
    return {"BarCode",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"4006381333931"}));
                auto* p = r.page();
                r.view(r.band(p, "TfrxMasterData", "MD", 0, 60, {{"DataSetName", "D"}}),
                       "TfrxBarCodeView", "Code", 0, 0, 200, 60,
                       {{"BarType", "bcCodeEAN13"}, {"Expression", "<D.\"V\">"}});
            },
            [] {
                return QStringList{
                    row(1, "MD", "Code", 0, "").replace("''", "'4006381333931' modules=30")};
            }};
}

// A report dataset component of the file exposes the program's table under its user name.
Case dbDatasetComponent() {
    // Three names meet here. addComponent registers the data under TA_Belegdruck_intern. The
    // TfrxDBDataset on the data page points at it through DataSet. Bands and expressions use only
    // its UserName, Belege, not the component name.
    return {"DBDatasetUserName",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.addComponent(QStringLiteral("TA_Belegdruck_intern"), letters({"R1", "R2"}));
                auto* data = r.add(&r.report, "TfrxDataPage", QStringLiteral("Data"));
                r.add(data, "TfrxDBDataset", QStringLiteral("FR_BELEGdruck_intern"),
                      {{"UserName", "Belege"}, {"DataSet", "TA_Belegdruck_intern"}});
                auto* p = r.page();
                r.memo(r.band(p, "TfrxMasterData", "MD", 0, 20, {{"DataSetName", "Belege"}}), "V",
                       0, 0, 100, 20, QStringLiteral("[Belege.\"V\"]"));
            },
            [] {
                return QStringList{row(1, "MD", "V", 0, "R1"), row(1, "MD", "V", 20, "R2")};
            }};
}

// The script starts a new page after row "a"; the engine's position is readable.
Case scriptNewPage() {
    // OnAfterPrint for row a asks for a new page, so b prints at y 0 on page 2. OnBeforePrint runs
    // before the band is placed, so Engine.CurY is the band's top: 0 for a, and 0 again for b on
    // the fresh page. Round turns the position into an integer for IntToStr.
    return {"ScriptNewPage",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b"}));
                r.report.setScriptText(
                    QStringLiteral("procedure MDOnAfterPrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                   "  if <D.\"V\"> = 'a' then Engine.NewPage;\r\nend;\r\n\r\n"
                                   "procedure MDOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                   "  Lage.Text := 'y=' + "
                                   "IntToStr(Round(Engine.CurY));\r\nend;\r\n\r\nbegin\r\nend."));
                auto* p = r.page();
                auto* md = letterBand(
                    r, p, 0,
                    {{"OnAfterPrint", "MDOnAfterPrint"}, {"OnBeforePrint", "MDOnBeforePrint"}});
                r.memo(md, "Lage", 100, 0, 100, 20, QString());
            },
            [] {
                return QStringList{row(1, "MD", "V", 0, "a"), row(1, "MD", "Lage", 0, "y=0"),
                                   row(2, "MD", "V", 0, "b"), row(2, "MD", "Lage", 0, "y=0")};
            }};
}

// The overlay prints on every page at its own place, over what the page holds.
Case overlay() {
    // The overlay takes no space in the flow: rows start at 0 and five of them fill 0–100. Its
    // memo at y 40 prints on both pages over row c's place, listed after the page's rows. Page#
    // gives the page it is on.
    return {"Overlay",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b", "c", "d", "e", "f"}));
                auto* p = r.page(400, 100);
                r.memo(r.band(p, "TfrxOverlay", "OV", 0, 60), "Entwurf", 0, 40, 200, 20,
                       QStringLiteral("Entwurf [Page#]"));
                letterBand(r, p, 70);
            },
            [] {
                return QStringList{
                    row(1, "MD", "V", 0, "a"),  row(1, "MD", "V", 20, "b"),
                    row(1, "MD", "V", 40, "c"), row(1, "MD", "V", 60, "d"),
                    row(1, "MD", "V", 80, "e"), row(1, "OV", "Entwurf", 40, "Entwurf 1"),
                    row(2, "MD", "V", 0, "f"),  row(2, "OV", "Entwurf", 40, "Entwurf 2")};
            }};
}

// Two page columns of 200 px: each column has its header at the top and its footer at the
// bottom; four 20 px rows fit between them.
Case columnFooter() {
    // Each column has CH at 0 and CF at 90, the bottom 10 px, leaving 10–90 for four 20 px rows.
    // Ten letters make three columns: a–d and e–h on page 1 at x 0 and 200, and i–j in the first
    // column of page 2.
    return {"ColumnHeaderAndFooter",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"),
                       letters({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
                auto* p = r.page(400, 100, {{"Columns", "2"}});
                p->setFloatProp(QStringLiteral("ColumnWidth"), 200 * 25.4 / 96);
                r.memo(r.band(p, "TfrxColumnHeader", "CH", 0, 10), "Kopf", 0, 0, 100, 10,
                       QStringLiteral("Kopf"));
                letterBand(r, p, 20);
                r.memo(r.band(p, "TfrxColumnFooter", "CF", 50, 10), "Fuss", 0, 0, 100, 10,
                       QStringLiteral("Fuss [Page#]"));
            },
            [] {
                QStringList out;
                const QString v = QStringLiteral("abcdefghij");
                for (int column = 0; column < 3; ++column) {
                    // Columns 0 and 1 share page 1, and column 2 opens page 2, again at x 0.
                    const int page = column < 2 ? 1 : 2;
                    const double x = column == 1 ? 200 : 0;
                    out << rowAt(page, "CH", "Kopf", x, 0, "Kopf");
                    // The bound of 10 leaves the last column with i and j at 10 and 30; its footer
                    // still prints at 90.
                    for (int i = 4 * column; i < std::min(10, 4 * column + 4); ++i)
                        out << rowAt(page, "MD", "V", x, 10 + 20 * (i % 4), v.mid(i, 1));
                    out << rowAt(page, "CF", "Fuss", x, 90, QStringLiteral("Fuss %1").arg(page));
                }
                return out;
            },
            true};
}

// Below `top`: a group header that starts a new page and resets the page numbers, the
// letters, and a page footer "Seite [Page#] von [TotalPages#]".
void resetPageNumbersList(ReportBuilder& r, TfrxComponent* page, double top) {
    // Shared by both reset cases: the group header at top, the letter band 30 below, the page
    // footer 60 below. On the 100 px pages used, the footer prints at 80 whatever its design top.
    r.memo(
        r.band(page, "TfrxGroupHeader", "GH", top, 20,
               {{"Condition", "D.\"V\""}, {"StartNewPage", "True"}, {"ResetPageNumbers", "True"}}),
        "G", 0, 0, 100, 20, QStringLiteral("[D.\"V\"]"));
    letterBand(r, page, top + 30);
    r.memo(r.band(page, "TfrxPageFooter", "PF", top + 60, 20), "S", 0, 0, 200, 20,
           QStringLiteral("Seite [Page#] von [TotalPages#]"));
}

// A group that starts a new page and resets the page numbers: Page# and TotalPages# count
// the pages of the group.
Case resetPageNumbers() {
    // Of five A rows, the header and three rows fill 0–80 above the footer, and the other two go
    // to page 2 with no repeated header. B starts page 3, where numbering restarts, so its footer
    // reads Seite 1 von 1 while A's pages read 1 and 2 of 2.
    return {"ResetPageNumbers",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"A", "A", "A", "A", "A", "B"}));
                resetPageNumbersList(r, r.page(400, 100), 0);
            },
            [] {
                return QStringList{row(1, "GH", "G", 0, "A"),
                                   row(1, "MD", "V", 20, "A"),
                                   row(1, "MD", "V", 40, "A"),
                                   row(1, "MD", "V", 60, "A"),
                                   row(1, "PF", "S", 80, "Seite 1 von 2"),
                                   row(2, "MD", "V", 0, "A"),
                                   row(2, "MD", "V", 20, "A"),
                                   row(2, "PF", "S", 80, "Seite 2 von 2"),
                                   row(3, "GH", "G", 0, "B"),
                                   row(3, "MD", "V", 20, "B"),
                                   row(3, "PF", "S", 80, "Seite 1 von 1")};
            }};
}

// The same group on the pages after a cover page: the list's first page is empty when its
// first group begins, and the numbering restarts there all the same.
Case resetPageNumbersOnEmptyPage() {
    // The cover prints as its own page, and its footer reads Seite 1 von 1: the cover counts as a
    // run of one page. On page 2 the page header prints before the group header and already shows
    // Kopf 1. After PH and GH, page 2 holds two rows, so A's other two go to page 3 and B starts
    // page 4.
    return {"ResetPageNumbersOnEmptyPage",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"A", "A", "A", "A", "B"}));
                auto* cover = r.page(400, 100, {}, QStringLiteral("Deckblatt"));
                r.memo(r.band(cover, "TfrxReportTitle", "T", 0, 20), "D", 0, 0, 100, 20,
                       QStringLiteral("Deckblatt"));
                r.memo(r.band(cover, "TfrxPageFooter", "PF1", 60, 20), "S1", 0, 0, 200, 20,
                       QStringLiteral("Seite [Page#] von [TotalPages#]"));
                auto* p = r.page(400, 100, {}, QStringLiteral("Liste"));
                r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "K", 0, 0, 100, 20,
                       QStringLiteral("Kopf [Page#]"));
                resetPageNumbersList(r, p, 30);
            },
            [] {
                return QStringList{row(1, "T", "D", 0, "Deckblatt"),
                                   row(1, "PF1", "S1", 80, "Seite 1 von 1"),
                                   row(2, "PH", "K", 0, "Kopf 1"),
                                   row(2, "GH", "G", 20, "A"),
                                   row(2, "MD", "V", 40, "A"),
                                   row(2, "MD", "V", 60, "A"),
                                   row(2, "PF", "S", 80, "Seite 1 von 2"),
                                   row(3, "PH", "K", 0, "Kopf 2"),
                                   row(3, "MD", "V", 20, "A"),
                                   row(3, "MD", "V", 40, "A"),
                                   row(3, "PF", "S", 80, "Seite 2 von 2"),
                                   row(4, "PH", "K", 0, "Kopf 1"),
                                   row(4, "GH", "G", 20, "B"),
                                   row(4, "MD", "V", 40, "B"),
                                   row(4, "PF", "S", 80, "Seite 1 von 1")};
            }};
}

// ExpressionDelimiters of two characters: square brackets are then plain text.
Case longDelimiters() {
    // With the delimiters <% and %>, only the text between them is evaluated, and square brackets
    // print as they stand. The field reference keeps its own angle brackets inside the delimiters.
    return {"ExpressionDelimiters",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b"}));
                auto* p = r.page();
                auto* md = r.band(p, "TfrxMasterData", "MD", 0, 20, {{"DataSetName", "D"}});
                r.memo(md, "M", 0, 0, 300, 20,
                       QStringLiteral("<%D.\"V\"%> [kein Ausdruck] "
                                      "<%IIF(<D.\"V\"> = 'a', 'erster', 'anderer')%>"),
                       {{"ExpressionDelimiters", "<%,%>"}});
            },
            [] {
                return QStringList{row(1, "MD", "M", 0, "a [kein Ausdruck] erster"),
                                   row(1, "MD", "M", 20, "b [kein Ausdruck] anderer")};
            }};
}

// Report.Variables['Name'] := value in a script; the memo reads the variable.
Case scriptSetsVariable() {
    // The variable starts as the text 10, and the script adds 1 before each row prints. The
    // expected 11, 12, 13 show it is taken as a number and that each increment builds on the last.
    // Neu is assigned without being declared first. The memo reads Zaehler bare and Neu in angle
    // brackets.
    return {"ReportVariablesAssigned",
            [](ReportBuilder& r, ReportDataSetList& ds) {
                ds.add(QStringLiteral("D"), letters({"a", "b", "c"}));
                r.report.Variables().AddVariable(QStringLiteral(" Werte"),
                                                 QStringLiteral("Zaehler"), QStringLiteral("10"));
                r.report.setScriptText(QStringLiteral(
                    "procedure MDOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                    "  Report.Variables['Zaehler'] := Report.Variables['Zaehler'] + 1;\r\n"
                    "  Report.Variables['Neu'] := <D.\"V\"> + '!';\r\nend;\r\n\r\nbegin\r\nend."));
                auto* p = r.page();
                auto* md = letterBand(r, p, 0, {{"OnBeforePrint", "MDOnBeforePrint"}});
                r.memo(md, "Z", 100, 0, 100, 20, QStringLiteral("[Zaehler] [<Neu>]"));
            },
            [] {
                return QStringList{row(1, "MD", "V", 0, "a"),  row(1, "MD", "Z", 0, "11 a!"),
                                   row(1, "MD", "V", 20, "b"), row(1, "MD", "Z", 20, "12 b!"),
                                   row(1, "MD", "V", 40, "c"), row(1, "MD", "Z", 40, "13 c!")};
            }};
}

// Googletest finds this through argument-dependent lookup to print a Case in its output. Without
// it, the struct, which holds std::function members, would print as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class EngineReports : public ::testing::TestWithParam<Case> {};

// Each case gets a fresh builder and options, so no report or dataset carries over between cases.
// build fills the dataset list before start. The printed rows are compared as one joined text, so
// a failure shows every line of both sides.
TEST_P(EngineReports, PagesShowWhatTheGeometrySays) {
    const Case& c = GetParam();
    ReportBuilder builder;
    ReportEngineOptions options;
    c.build(builder, options.datasets);
    ReportEngine engine;
    engine.start(builder.report, options);
    engine.prepareAll();
    EXPECT_EQ(printedRows(engine, c.withX).join(u'\n').toStdString(),
              c.expected().join(u'\n').toStdString());
}

// The case functions run once, when the suite registers, and only create the Case values; build
// and expected run inside each test. The generator names tests by Case::name, so each name must be
// unique and made of letters, digits or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineReports,
    ::testing::Values(listWithPageNumbers(), groupsWithTotals(), nestedGroups(),
                      masterDetailSubdetail(), stretchOverPageBreak(), keepTogether(),
                      startNewPage(), reprintOnNewPage(), childBands(), multiColumn(),
                      rowCountBand(), subreport(), memoContent(), scriptHidesMemo(),
                      footerScriptReadsLastRecord(), dialogInBatch(), barcode(), scriptNewPage(),
                      dbDatasetComponent(), overlay(), columnFooter(), resetPageNumbers(),
                      resetPageNumbersOnEmptyPage(), longDelimiters(), scriptSetsVariable()),
    [](const auto& info) { return std::string(info.param.name); });

// Group headers with an OutlineText make the outline: one entry per group, on its page.
TEST(EngineOutline, GroupsMakeTheOutline) {
    // The outline has one entry per group, not per row: three rows make two children. Pages count
    // from 0, so B's entry names page 1, the second page, and its y is 0 because StartNewPage puts
    // B's header at the top.
    ReportBuilder r;
    ReportEngineOptions options;
    options.datasets.add(QStringLiteral("D"), letters({"A", "A", "B"}));
    auto* p = r.page();
    // OutlineText is an expression, so the quoted text and the field combine into Gruppe A and
    // Gruppe B.
    r.band(p, "TfrxGroupHeader", "GH", 0, 20,
           {{"Condition", "D.\"V\""},
            {"StartNewPage", "True"},
            {"OutlineText", "'Gruppe ' + <D.\"V\">"}});
    letterBand(r, p, 30);
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();
    const pages::OutlineNode& root = engine.preparedReport().outline();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].text, QStringLiteral("Gruppe A"));
    EXPECT_EQ(root.children[0].page, 0);
    EXPECT_EQ(root.children[1].text, QStringLiteral("Gruppe B"));
    EXPECT_EQ(root.children[1].page, 1);
    EXPECT_DOUBLE_EQ(root.children[1].y, 0);
}

} // namespace
} // namespace quandor::test
