#pragma once

// The per-run copy of a report's pages, bands and views that the band engine works on:
// typed values read once from the attributes and expressions parsed once. Scripts change
// this copy (Memo1.Text, Band.Height, Visible), never the design.

#include "platform/report/model/objects.h"
#include "platform/report/script/script.h"

#include <QByteArray>
#include <QHash>
#include <memory>
#include <vector>

namespace quandor {

class ReportDataset;
class ReportDataSetList;
struct CompiledBand;

enum class ViewKind {
    Memo,
    Line,
    Shape,
    Picture,
    CheckBox,
    BarCode,
    Subreport,
    Gradient,
    Placeholder
};
enum class StretchMode { None, ActualHeight, MaxHeight };

struct CompiledView {
    const TfrxComponent* source = nullptr;
    ViewKind kind = ViewKind::Placeholder;
    QString name, className;
    CompiledBand* band = nullptr;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    TfrxAlign align = TfrxAlign::None;
    StretchMode stretchMode = StretchMode::None;
    bool shiftWhenOverlapped = true;
    int frameTyp = 0, frameColor = 0, frameStyle = 0;
    double frameWidth = 1;
    int fillColor = clNone;
    TfrxFont font;
    QString onBeforePrint, onAfterPrint, onAfterData;
    // a table's cell: it prints only while its table is visible, moved by as much as a script
    // moved the table from where it stood when compiled (tableLeft, tableTop)
    const CompiledView* table = nullptr;
    double tableLeft = 0, tableTop = 0;

    // memo
    QString text; // as designed, or as a script set it (then parsed again)
    MemoText parsed;
    bool textParsed = false;
    bool printsPageCount = false; // a part of the text is just TotalPages#
    bool allowExpressions = true, allowHtml = false;
    QString open = QStringLiteral("["), close = QStringLiteral("]"); // ExpressionDelimiters
    TfrxHAlign hAlign = TfrxHAlign::Left;
    TfrxVAlign vAlign = TfrxVAlign::Top;
    bool wordWrap = true, autoWidth = false, hideZeros = false, suppressRepeated = false;
    int rotation = 0;
    double gapX = 2, gapY = 1, lineSpacing = 2;
    InlineFormat displayFormat;
    ScriptExpression highlight;
    TfrxFont highlightFont;
    int highlightFill = clNone;
    QString lastText;    // for SuppressRepeated
    QString printedText; // the text of the last print (what a script reads after it)

    // bound to data (memo, picture, check box, bar code)
    QString dataSet, dataField;
    ScriptExpression expression; // bar code or check box `Expression`

    // other kinds
    QString barType, sampleText;
    bool showText = true, checked = true, diagonal = false;
    double zoom = 1, curve = 0;
    QString checkStyle;
    int checkColor = 0;
    TfrxShapeKind shape = TfrxShapeKind::Rectangle;
    QByteArray image;
    QString fileLink; // a picture file read when the picture prints
    bool stretched = true, keepAspectRatio = true, center = false;
    int beginColor = 0, endColor = 0;
    QString gradientStyle;
    QString subreportPage;
};

struct CompiledBand {
    const TfrxBand* source = nullptr;
    TfrxBandKind kind = TfrxBandKind::MasterData;
    QString name;
    double designTop = 0, height = 0;
    bool visible = true;
    TfrxFont font;
    std::vector<std::unique_ptr<CompiledView>> views;
    QString onBeforePrint, onAfterPrint;
    ScriptExpression outlineText;

    CompiledBand* child = nullptr;
    bool printChildIfInvisible = false;
    bool startNewPage = false, keepTogether = false, reprintOnNewPage = false;
    bool printOnFirstPage = true, printOnLastPage = true, allowSplit = false, stretched = false;
    bool resetPageNumbers = false, printIfDetailEmpty = false;

    // data bands
    int level = 0; // 1 master, 2 detail, 3 sub-detail ...
    QString dataSetName;
    ReportDataset* dataset = nullptr;
    int rowCount = 0;
    ScriptExpression filter;
    int columns = 1;
    double columnWidth = 0, columnGap = 0;
    CompiledBand* header = nullptr;
    CompiledBand* footer = nullptr;
    CompiledBand* master = nullptr;
    std::vector<CompiledBand*> details;
    std::vector<CompiledBand*> groups; // group headers, outermost first

    // group headers
    ScriptExpression condition;
    CompiledBand* groupFooter = nullptr;
    // headers, footers, group headers and footers: the data band they belong to
    CompiledBand* owner = nullptr;

    bool isData() const {
        return kind == TfrxBandKind::MasterData || kind == TfrxBandKind::DetailData ||
               kind == TfrxBandKind::SubdetailData || kind == TfrxBandKind::DataBand4 ||
               kind == TfrxBandKind::DataBand5 || kind == TfrxBandKind::DataBand6;
    }
};

struct CompiledPage {
    const TfrxReportPage* source = nullptr;
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm, oriented
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
    bool landscape = false;
    int paperSize = 9;
    int columns = 1;
    double columnWidth = 0; // px
    bool visible = true, printOnPreviousPage = false;
    bool usedBySubreport = false;
    QString onBeforePrint;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    CompiledBand *title = nullptr, *summary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr,
                 *columnHeader = nullptr, *columnFooter = nullptr, *overlay = nullptr;
    std::vector<CompiledBand*> masters; // top-level data bands in print order
    // views placed on the page outside every band: printed on each page at their place
    std::unique_ptr<CompiledBand> pageViews;

    double printableWidth() const { return (paperWidth - leftMargin - rightMargin) * 96 / 25.4; }
    double printableHeight() const { return (paperHeight - topMargin - bottomMargin) * 96 / 25.4; }
};

// Warnings collected while compiling and preparing ("Datenband ohne Datenquelle ...").
struct CompiledReport {
    std::vector<std::unique_ptr<CompiledPage>> pages;
    std::vector<CompiledView*> allViews;
    // Table objects, which print as their cells: scripts still reach them by name.
    std::vector<std::unique_ptr<CompiledView>> tables;
    std::vector<CompiledBand*> allBands;
    QStringList warnings;
    QHash<QString, CompiledView*> viewsByName; // lower-case names
    QHash<QString, CompiledBand*> bandsByName;

    CompiledView* findView(const QString& name) const;
    CompiledBand* findBand(const QString& name) const;
    CompiledPage* findPage(const QString& name) const;
};

// Builds the run copy; a table object becomes its cells, each a memo view of its own. Raises
// Exception naming the object for a band loop, a data band whose DataSet names nothing, an
// expression that does not parse.
std::unique_ptr<CompiledReport> compileReport(const TfrxReport& report,
                                              const ReportDataSetList& datasets);

// One view as designed, for the designer: texts and expressions stay as written (nothing is
// parsed, so a half-typed expression never fails), no band.
std::unique_ptr<CompiledView> compileDesignView(const TfrxComponent& view);

// Parses an expression of an object, naming the object and the text when it fails.
ScriptExpression parseObjectExpression(const QString& objectName, const QString& text);
void parseMemoText(CompiledView& view);
// A memo part that only prints the page count ([TotalPages#], unformatted): it can wait for
// the count as a mark, where any other use has to know the count while preparing.
bool printsPageCountOnly(const CompiledView& view, const MemoText::Part& part);

} // namespace quandor
