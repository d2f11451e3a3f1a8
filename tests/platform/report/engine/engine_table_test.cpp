// Table objects print as their grid: each cell a memo at the table's corner plus the widths
// of the columns before it and the heights of the rows above it, as wide as its column and
// as high as its row, with its own text (expressions evaluated), frame, fill, font and
// alignment. A table as the designer places it has nothing but its corner on the table.
#include "engine_test_util.h"

#include <QDir>
#include <array>
#include <gtest/gtest.h>

namespace quandor::test {
namespace {

// A printed cell, as compared: its place and size, lines, frame sides and alignment.
struct Cell {
    QString band, object;
    QRectF rect;
    QString text;
    int sides;
    pages::HAlign hAlign = pages::HAlign::Left;
    bool operator==(const Cell&) const = default;
};

void PrintTo(const Cell& c, std::ostream* os) {
    *os << c.band.toStdString() << ' ' << c.object.toStdString() << " (" << c.rect.x() << ','
        << c.rect.y() << ' ' << c.rect.width() << 'x' << c.rect.height() << ") '"
        << c.text.toStdString() << "' sides=" << c.sides << " align=" << int(c.hAlign);
}

// The texts of the first page; fails on anything else there (a placeholder above all).
std::vector<Cell> printedCells(const ReportEngine& engine) {
    std::vector<Cell> out;
    const auto page = engine.preparedReport().page(0);
    for (const pages::Item& item : page->items) {
        const auto* t = std::get_if<pages::Text>(&item);
        EXPECT_NE(t, nullptr) << "item " << item.index() << " is not a text";
        if (!t) continue;
        // to a tenth of a pixel: the designer's lengths are fractions
        const auto tenth = [](double v) { return std::round(v * 10) / 10; };
        out.push_back({t->source.band, t->source.object,
                       QRectF(tenth(t->rect.x()), tenth(t->rect.y()), tenth(t->rect.width()),
                              tenth(t->rect.height())),
                       t->lines.join(u'|'), t->frame.sides, t->hAlign});
    }
    return out;
}

// The texts of the first page of the report prepared.
std::vector<Cell> preparedCells(ReportBuilder& r,
                                const ReportEngineOptions& options = ReportEngineOptions()) {
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();
    return printedCells(engine);
}

TfrxComponent* addTable(ReportBuilder& r, TfrxComponent* parent, const QString& name,
                        const QString& left, const QString& top) {
    return r.add(parent, "TfrxTableObject", name, {{"Left", left}, {"Top", top}});
}

// A 2x2 table in a data band: a heading cell with fill and bold font, an expression, a text
// around an expression and a data field.
TEST(EngineTable, TwoByTwoPrintsItsCellsAtTheirPlacesForEachRecord) {
    ReportBuilder r;
    r.report.setScriptText(
        QStringLiteral("procedure MDOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                       "  if <D.\"Menge\"> > 5 then Kopf.Text := 'viel';\r\nend;\r\n\r\n"
                       "begin\r\nend."));
    auto* p = r.page(600, 400);
    auto* md = r.band(p, "TfrxMasterData", "MD", 0, 70,
                      {{"DataSetName", "D"}, {"OnBeforePrint", "MDOnBeforePrint"}});
    auto* table = addTable(r, md, "Tabelle", "20", "5");
    r.add(table, "TfrxTableColumn", "Spalte1", {{"Width", "100"}});
    r.add(table, "TfrxTableColumn", "Spalte2", {{"Width", "150"}});
    auto* row1 = r.add(table, "TfrxTableRow", "Zeile1", {{"Height", "25"}});
    auto* row2 = r.add(table, "TfrxTableRow", "Zeile2", {{"Height", "30"}});
    r.add(row1, "TfrxTableCell", "Kopf",
          {{"Text", "Art"},
           {"Frame.Typ", "15"},
           {"HAlign", "haCenter"},
           {"Fill.BackColor", "15790320"},
           {"ParentFont", "False"},
           {"Font.Name", "Arial"},
           {"Font.Height", "-16"},
           {"Font.Style", "1"}});
    r.add(row1, "TfrxTableCell", "Name", {{"Text", "[D.\"Name\"]"}, {"Frame.Typ", "15"}});
    r.add(row2, "TfrxTableCell", "Anzahl", {{"Text", "Stück: [D.\"Menge\"]"}, {"Frame.Typ", "3"}});
    r.add(row2, "TfrxTableCell", "Feld",
          {{"DataSet", "D"}, {"DataField", "Menge"}, {"Frame.Typ", "15"}, {"HAlign", "haRight"}});

    ReportEngineOptions options;
    options.datasets.add(
        QStringLiteral("D"),
        std::make_shared<FixtureDataset>(
            QStringList{QStringLiteral("Name"), QStringLiteral("Menge")},
            std::vector<std::vector<Variant>>{{Variant(QStringLiteral("Schraube")), Variant(3)},
                                              {Variant(QStringLiteral("Mutter")), Variant(12)}}));
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();
    ASSERT_EQ(engine.pageCount(), 1);

    using H = pages::HAlign;
    const std::vector<Cell> expected = {
        {"MD", "Kopf", QRectF(20, 5, 100, 25), "Art", 15, H::Center},
        {"MD", "Name", QRectF(120, 5, 150, 25), "Schraube", 15, H::Left},
        {"MD", "Anzahl", QRectF(20, 30, 100, 30), "Stück: 3", 3, H::Left},
        {"MD", "Feld", QRectF(120, 30, 150, 30), "3", 15, H::Right},
        // the second record one band height lower; the script changed a cell by its name
        {"MD", "Kopf", QRectF(20, 75, 100, 25), "viel", 15, H::Center},
        {"MD", "Name", QRectF(120, 75, 150, 25), "Mutter", 15, H::Left},
        {"MD", "Anzahl", QRectF(20, 100, 100, 30), "Stück: 12", 3, H::Left},
        {"MD", "Feld", QRectF(120, 100, 150, 30), "12", 15, H::Right},
    };
    EXPECT_EQ(printedCells(engine), expected);

    // the heading cell keeps its fill and its own font
    const auto page = engine.preparedReport().page(0);
    const auto& heading = std::get<pages::Text>(page->items.at(0));
    EXPECT_EQ(heading.fill.color, qRgb(0xF0, 0xF0, 0xF0));
    EXPECT_TRUE(heading.font.bold);
    EXPECT_DOUBLE_EQ(heading.font.size, 12);
    const auto& name = std::get<pages::Text>(page->items.at(1));
    EXPECT_EQ(name.fill.color, pages::kNoColor);
    EXPECT_FALSE(name.font.bold);
}

// As the palette places it: three columns and three rows, lengths written with the report's
// decimal comma, empty framed cells of which the user filled one; nothing but the corner on
// the table, no geometry on the cells.
TEST(EngineTable, ATableAsTheDesignerPlacesItPrints) {
    ReportBuilder r;
    auto* p = r.page(600, 400);
    auto* title = r.band(p, "TfrxReportTitle", "Titel", 0, 80);
    auto* table = addTable(r, title, "TableObject1", "37,7953", "3,779527");
    for (const char* name : {"TableColumn1", "TableColumn2", "TableColumn3"})
        r.add(table, "TfrxTableColumn", QString::fromLatin1(name),
              {{"Width", "94,488325"}, {"MinWidth", "0"}, {"MaxWidth", "94,488325"}});
    int cell = 0;
    for (int row = 1; row <= 3; ++row) {
        auto* rowObject = r.add(table, "TfrxTableRow", QStringLiteral("TableRow%1").arg(row),
                                {{"MinHeight", "0"}, {"MaxHeight", "0"}, {"Height", "18,897650"}});
        for (int column = 1; column <= 3; ++column) {
            ++cell;
            r.add(rowObject, "TfrxTableCell", QStringLiteral("TableCell%1").arg(cell),
                  {{"Restrictions", "8"},
                   {"Frame.Typ", "15"},
                   {"Text", cell == 5 ? QStringLiteral("Menge") : QString()}});
        }
    }
    std::vector<Cell> expected;
    for (int i = 0; i < 9; ++i) {
        const int row = i / 3, column = i % 3;
        expected.push_back({"Titel", QStringLiteral("TableCell%1").arg(i + 1),
                            QRectF(std::round((37.7953 + column * 94.488325) * 10) / 10,
                                   std::round((3.779527 + row * 18.89765) * 10) / 10, 94.5, 18.9),
                            i == 4 ? QStringLiteral("Menge") : QString(), 15});
    }
    EXPECT_EQ(preparedCells(r), expected);
}

// What has no place does not print: an invisible table, cells beyond the last column, a
// table without columns; an invisible cell leaves its place empty.
TEST(EngineTable, PrintsOnlyCellsWithAPlace) {
    ReportBuilder r;
    auto* p = r.page(600, 400);
    auto* title = r.band(p, "TfrxReportTitle", "Titel", 0, 80);
    auto* hidden = addTable(r, title, "Versteckt", "0", "0");
    hidden->setProp(QStringLiteral("Visible"), QStringLiteral("False"));
    r.add(hidden, "TfrxTableColumn", "C0", {{"Width", "50"}});
    r.add(r.add(hidden, "TfrxTableRow", "R0", {{"Height", "20"}}), "TfrxTableCell", "Weg",
          {{"Text", "weg"}});
    auto* table = addTable(r, title, "Tabelle", "10", "40");
    r.add(table, "TfrxTableColumn", "C1", {{"Width", "50"}});
    auto* row = r.add(table, "TfrxTableRow", "R1", {{"Height", "20"}});
    r.add(row, "TfrxTableCell", "Zelle", {{"Text", "da"}});
    r.add(row, "TfrxTableCell", "Ueberzaehlig", {{"Text", "zu viel"}});
    auto* lower = r.add(table, "TfrxTableRow", "R2", {{"Height", "20"}});
    r.add(lower, "TfrxTableCell", "Unsichtbar", {{"Text", "nicht"}, {"Visible", "False"}});
    auto* empty = addTable(r, title, "Leer", "100", "0");
    r.add(r.add(empty, "TfrxTableRow", "R3", {{"Height", "20"}}), "TfrxTableCell", "Ohne",
          {{"Text", "ohne Spalte"}});
    EXPECT_EQ(preparedCells(r),
              (std::vector<Cell>{{"Titel", "Zelle", QRectF(10, 40, 50, 20), "da", 0}}));
}

// Converted files place objects on the page with page-absolute tops: a table there prints
// with the band whose design area holds its corner, at the same distance from the band's top.
TEST(EngineTable, ATableOnThePageGoesWithTheBandHoldingIt) {
    ReportBuilder r;
    auto* p = r.page(600, 400);
    r.band(p, "TfrxPageHeader", "Kopf", 20, 30);
    r.band(p, "TfrxReportTitle", "Titel", 100, 60);
    auto* table = addTable(r, p, "Tabelle", "40", "110");
    r.add(table, "TfrxTableColumn", "C1", {{"Width", "80"}});
    r.add(r.add(table, "TfrxTableRow", "R1", {{"Height", "20"}}), "TfrxTableCell", "Zelle",
          {{"Text", "unten"}, {"Frame.Typ", "15"}});
    // the title prints below the (empty) page header, 30 high
    EXPECT_EQ(preparedCells(r),
              (std::vector<Cell>{{"Titel", "Zelle", QRectF(40, 40, 80, 20), "unten", 15}}));
}

// Scripts reach a table by its name, as big as its grid, and its cells by theirs.
TEST(EngineTable, ScriptsReachTheTableByItsName) {
    ReportBuilder r;
    r.report.setScriptText(QStringLiteral(
        "procedure TOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
        "  Masse.Text := IntToStr(Round(Tabelle.Width)) + 'x' + IntToStr(Round(Tabelle.Height))"
        " + ' ' + Zelle.Text;\r\nend;\r\n\r\nbegin\r\nend."));
    auto* p = r.page(600, 400);
    auto* title =
        r.band(p, "TfrxReportTitle", "Titel", 0, 80, {{"OnBeforePrint", "TOnBeforePrint"}});
    r.memo(title, "Masse", 0, 0, 100, 20, QString());
    auto* table = addTable(r, title, "Tabelle", "10", "40");
    r.add(table, "TfrxTableColumn", "C1", {{"Width", "50"}});
    r.add(table, "TfrxTableColumn", "C2", {{"Width", "70"}});
    auto* row = r.add(table, "TfrxTableRow", "R1", {{"Height", "20"}});
    r.add(row, "TfrxTableCell", "Zelle", {{"Text", "da"}});
    r.add(row, "TfrxTableCell", "Daneben", {{"Text", "hier"}});
    r.add(table, "TfrxTableRow", "R2", {{"Height", "15"}});
    EXPECT_EQ(preparedCells(r), (std::vector<Cell>{
                                    {"Titel", "Masse", QRectF(0, 0, 100, 20), "120x35 da", 0},
                                    {"Titel", "Zelle", QRectF(10, 40, 50, 20), "da", 0},
                                    {"Titel", "Daneben", QRectF(60, 40, 70, 20), "hier", 0},
                                }));
}

// A master data band, `height` high, whose OnBeforePrint runs `body`.
TfrxComponent* scriptedBand(ReportBuilder& r, const QString& body, double height) {
    r.report.setScriptText(
        QStringLiteral("procedure MDOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n") + body +
        QStringLiteral("\r\nend;\r\n\r\nbegin\r\nend."));
    return r.band(r.page(600, 400), "TfrxMasterData", "MD", 0, height,
                  {{"DataSetName", "D"}, {"OnBeforePrint", "MDOnBeforePrint"}});
}

// A table of one row, 20 high, with a column and a cell for each {cell name, width, text}.
TfrxComponent* addOneRowTable(ReportBuilder& r, TfrxComponent* band, const QString& name,
                              const QString& left,
                              const std::vector<std::array<QString, 3>>& cells) {
    auto* table = addTable(r, band, name, left, QStringLiteral("5"));
    for (const auto& [cell, width, text] : cells)
        r.add(table, "TfrxTableColumn", QStringLiteral("Spalte") + cell, {{"Width", width}});
    auto* row = r.add(table, "TfrxTableRow", QStringLiteral("Zeile") + name, {{"Height", "20"}});
    for (const auto& [cell, width, text] : cells)
        r.add(row, "TfrxTableCell", cell, {{"Text", text}});
    return table;
}

// The cells printed over records numbered 1..count in dataset D, field Nr.
std::vector<Cell> printedOverRecords(ReportBuilder& r, int count) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(i)});
    ReportEngineOptions options;
    options.datasets.add(
        QStringLiteral("D"),
        std::make_shared<FixtureDataset>(QStringList{QStringLiteral("Nr")}, std::move(rows)));
    return preparedCells(r, options);
}

// A script hiding a table hides its cells, and showing one (designed invisible) shows them:
// the first table only on odd records, the second only on even ones.
TEST(EngineTable, CellsHideAndShowWithTheirTable) {
    ReportBuilder r;
    auto* md = scriptedBand(r,
                            QStringLiteral("  Tabelle.Visible := <D.\"Nr\"> mod 2 = 1;\r\n"
                                           "  Versteckt.Visible := <D.\"Nr\"> mod 2 = 0;"),
                            30);
    addOneRowTable(r, md, QStringLiteral("Tabelle"), QStringLiteral("10"),
                   {{QStringLiteral("Zelle"), QStringLiteral("50"), QStringLiteral("[D.\"Nr\"]")}});
    addOneRowTable(
        r, md, QStringLiteral("Versteckt"), QStringLiteral("100"),
        {{QStringLiteral("Andere"), QStringLiteral("60"), QStringLiteral("gerade [D.\"Nr\"]")}})
        ->setProp(QStringLiteral("Visible"), QStringLiteral("False"));
    EXPECT_EQ(printedOverRecords(r, 4),
              (std::vector<Cell>{
                  {"MD", "Zelle", QRectF(10, 5, 50, 20), "1", 0},
                  {"MD", "Andere", QRectF(100, 35, 60, 20), "gerade 2", 0},
                  {"MD", "Zelle", QRectF(10, 65, 50, 20), "3", 0},
                  {"MD", "Andere", QRectF(100, 95, 60, 20), "gerade 4", 0},
              }));
}

// A script moving a table moves its cells by as much, from their designed places each time.
TEST(EngineTable, CellsMoveWithTheirTable) {
    ReportBuilder r;
    auto* md = scriptedBand(r,
                            QStringLiteral("  Tabelle.Left := 10 + 40 * <D.\"Nr\">;\r\n"
                                           "  Tabelle.Top := 5 * <D.\"Nr\">;"),
                            60);
    addOneRowTable(r, md, QStringLiteral("Tabelle"), QStringLiteral("10"),
                   {{QStringLiteral("A"), QStringLiteral("50"), QStringLiteral("a")},
                    {QStringLiteral("B"), QStringLiteral("70"), QStringLiteral("b")}});
    EXPECT_EQ(printedOverRecords(r, 2), (std::vector<Cell>{
                                            // moved to (50, 5): 40 to the right
                                            {"MD", "A", QRectF(50, 5, 50, 20), "a", 0},
                                            {"MD", "B", QRectF(100, 5, 70, 20), "b", 0},
                                            // moved to (90, 10) in the band 60 lower
                                            {"MD", "A", QRectF(90, 70, 50, 20), "a", 0},
                                            {"MD", "B", QRectF(140, 70, 70, 20), "b", 0},
                                        }));
}

// The sample with two tables (the second one's cells read a dataset) prepares, each cell at
// its place on the title band.
TEST(EngineTable, TheSampleWithTablesPrintsTheirCells) {
    TfrxReport report;
    ASSERT_TRUE(
        report.LoadFromFile(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3/gf_etat_eng_table.fr3")));
    ReportEngineOptions options;
    const QStringList fields{QStringLiteral("GESTION"), QStringLiteral("FICHE"),
                             QStringLiteral("CHAPITRE"), QStringLiteral("ARTICLE")};
    options.datasets.add(QStringLiteral("frxDBDataset1"),
                         std::make_shared<FixtureDataset>(
                             fields, std::vector<std::vector<Variant>>{
                                         {Variant(2021), Variant(7), Variant(41), Variant(12)}}));
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines << QStringLiteral("LIGNE%1").arg(i);
    options.datasets.add(QStringLiteral("frxDBDataset3"),
                         std::make_shared<FixtureDataset>(
                             lines, std::vector<std::vector<Variant>>{
                                        {Variant(1), Variant(2), Variant(3), Variant(4)}}));
    ReportEngine engine;
    engine.start(report, options);
    engine.prepareAll();
    // the title band is taller than the sheet: its empty rest goes on a second page
    ASSERT_GE(engine.pageCount(), 1);

    std::map<QString, pages::Text> cells;
    int placeholders = 0;
    for (const pages::Item& item : engine.preparedReport().page(0)->items) {
        if (const auto* t = std::get_if<pages::Text>(&item)) cells.emplace(t->source.object, *t);
        placeholders += std::holds_alternative<pages::Placeholder>(item);
    }
    EXPECT_EQ(placeholders, 0);
    // the title band prints at the sheet's top edge (no margins), whatever its design top
    struct Expected {
        const char* cell;
        QRectF rect;
        QString text;
        int sides;
    };
    const std::vector<Expected> expected = {
        // first table: the first row's heading over the first two columns, the third framed
        {"TableCell28", QRectF(854.4, 125.10235, 75.5906, 28.8), QStringLiteral("الـمـبـلــغ"), 15},
        {"TableCell30",
         QRectF(854.4 + 75.5906 + 630.257266666667, 125.10235, 54.2572666666667, 28.8), QString(),
         14},
        {"m1", QRectF(854.4, 125.10235 + 28.8, 75.5906, 26.88), QString(), 15},
        {"l2",
         QRectF(854.4 + 75.5906 + 630.257266666667, 125.10235 + 28.8 + 26.88, 54.2572666666667,
                26.88),
         QString(), 15},
        // second table: the fourth and fifth cells of its second row read the dataset
        {"TableCell95", QRectF(105.6 + 3 * 137.0306, 482.90235 + 23.69765, 137.0306, 177.6),
         QStringLiteral("12"), 15},
        {"TableCell96", QRectF(105.6 + 4 * 137.0306, 482.90235 + 23.69765, 137.0306, 177.6),
         QStringLiteral("41"), 15},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.cell);
        const auto it = cells.find(QString::fromLatin1(e.cell));
        ASSERT_NE(it, cells.end());
        const pages::Text& t = it->second;
        EXPECT_NEAR(t.rect.x(), e.rect.x(), 1e-6);
        EXPECT_NEAR(t.rect.y(), e.rect.y(), 1e-6);
        EXPECT_NEAR(t.rect.width(), e.rect.width(), 1e-6);
        EXPECT_NEAR(t.rect.height(), e.rect.height(), 1e-6);
        EXPECT_EQ(t.lines.join(QString()).remove(u' '), QString(e.text).remove(u' '));
        EXPECT_EQ(t.frame.sides, e.sides);
    }
    // both tables whole: 3 columns by 25 rows and 5 by 2
    int tableCells = 0;
    for (const auto& [name, text] : cells)
        tableCells += report.FindObject(name)->className() == u"TfrxTableCell";
    EXPECT_EQ(tableCells, 3 * 26 + 5 * 2);
}

} // namespace
} // namespace quandor::test
