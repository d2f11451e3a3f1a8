/*
 * Compiles the design-time report model into the runtime structures the engine prints from: pages,
 * their bands and the views on each band. Expressions are parsed and data sources resolved up
 * front, so a bad expression or a missing data source fails as an Exception before printing.
 * compileReport first compiles every page, then registers each band and view under a lowercase
 * name. Next it resolves child bands by name, which needs those names, and only then links each
 * page's bands into master/detail trees with their headers, footers and groups. Linking skips
 * child bands, so it must follow that resolution. Problems that do not stop compilation collect as
 * warnings.
 */
#include "platform/report/engine/compiledreport.h"

#include "platform/report/engine/datasets.h"
#include "platform/report/model/report.h"
#include "platform/report/model/tableobject.h"

#include <algorithm>
#include <map>

namespace quandor {

namespace {

// Translates the memo's format kind into InlineFormat. A Text kind leaves the kind at
// InlineFormat's default.
InlineFormat displayFormatOf(const TfrxCustomMemoView& m) {
    InlineFormat f;
    f.format = m.displayFormat();
    switch (m.displayFormatKind()) {
    case TfrxFormatKind::Numeric:
        f.kind = InlineFormat::Kind::Numeric;
        break;
    case TfrxFormatKind::DateTime:
        f.kind = InlineFormat::Kind::DateTime;
        break;
    case TfrxFormatKind::Boolean:
        f.kind = InlineFormat::Kind::Boolean;
        break;
    case TfrxFormatKind::Text:
        break;
    }
    // A kind without a format string cannot format anything, so an empty format always becomes
    // None.
    if (f.format.isEmpty()) f.kind = InlineFormat::Kind::None;
    return f;
}

// Starts from the view's font, and each Highlight.Font.* property gets the base value as its
// fallback.
TfrxFont highlightFontOf(const TfrxComponent& c, const TfrxFont& base) {
    TfrxFont f = base;
    f.name = c.prop(QStringLiteral("Highlight.Font.Name"), f.name);
    f.height = c.intProp(QStringLiteral("Highlight.Font.Height"), f.height);
    f.style = c.intProp(QStringLiteral("Highlight.Font.Style"), f.style);
    f.color = c.intProp(QStringLiteral("Highlight.Font.Color"), f.color);
    return f;
}

// The band whose design area holds a view placed directly on the page (converted files).
TfrxBand* bandHolding(const std::vector<TfrxBand*>& bands, double top) {
    // Picks the band with the greatest top that is still at or above the view's top, allowing 0.5
    // tolerance. With bands at 0, 40 and 100, a view at 40.3 lands in the band at 40, and one at
    // 39.4 lands in the band at 0. It returns null when the view lies above every band.
    TfrxBand* best = nullptr;
    for (TfrxBand* b : bands)
        if (b->top() <= top + 0.5 && (!best || b->top() > best->top())) best = b;
    return best;
}

// Bundles the inputs with the output object. Every member writes its results into out.
struct Compiler {
    const TfrxReport& report;
    const ReportDataSetList& datasets;
    CompiledReport& out;

    std::unique_ptr<CompiledView> view(const TfrxComponent& c, CompiledBand* band,
                                       double topOffset);
    void addViews(const TfrxComponent& c, CompiledBand* band, double topOffset);
    std::unique_ptr<CompiledBand> band(const TfrxBand& b);
    void page(const TfrxReportPage& p);
    void linkBands(CompiledPage& page);
    void resolveChildren();
};

// `parse` false: expressions stay unparsed text (the designer shows them as written).
std::unique_ptr<CompiledView> viewOf(const TfrxComponent& c, CompiledBand* band, double topOffset,
                                     bool parse) {
    // Copies what all views share first. The type checks below then pick the kind, and the first
    // matching type wins. A component matching none of them keeps CompiledView's default kind.
    auto v = std::make_unique<CompiledView>();
    v->source = &c;
    v->name = c.name();
    v->className = c.className();
    v->band = band;
    v->left = c.left();
    // Subtracting topOffset turns a page-absolute top into one relative to the holding band.
    v->top = c.top() - topOffset;
    v->width = c.width();
    v->height = c.height();
    v->visible = c.visible();
    v->onBeforePrint = c.prop(QStringLiteral("OnBeforePrint"));
    v->onAfterPrint = c.prop(QStringLiteral("OnAfterPrint"));
    v->onAfterData = c.prop(QStringLiteral("OnAfterData"));
    // The position of the property's name in this list becomes the StretchMode value, defaulting
    // to 0.
    v->stretchMode = static_cast<StretchMode>(
        c.enumProp(QStringLiteral("StretchMode"),
                   {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"),
                    QStringLiteral("smMaxHeight")},
                   0));
    // Index 1 and index 2 both mean "shift". The default of 1 makes shifting on when the property
    // is absent.
    v->shiftWhenOverlapped = c.enumProp(QStringLiteral("ShiftMode"),
                                        {QStringLiteral("smDontShift"), QStringLiteral("smAlways"),
                                         QStringLiteral("smWhenOverlapped")},
                                        1) != 0;
    if (auto* tv = dynamic_cast<const TfrxView*>(&c)) {
        v->align = tv->align();
        v->frameTyp = tv->frameTyp();
        v->frameColor = tv->frameColor();
        v->frameWidth = tv->frameWidth();
        v->frameStyle = c.enumProp(QStringLiteral("Frame.Style"),
                                   {QStringLiteral("fsSolid"), QStringLiteral("fsDash"),
                                    QStringLiteral("fsDot"), QStringLiteral("fsDashDot"),
                                    QStringLiteral("fsDashDotDot"), QStringLiteral("fsDouble")},
                                   0);
        v->fillColor = tv->fillColor();
        v->font = tv->effectiveFont();
        v->dataSet = tv->dataSetName();
        // A view without a data set of its own falls back to its DataSet property.
        if (v->dataSet.isEmpty()) v->dataSet = c.prop(QStringLiteral("DataSet"));
        v->dataField = tv->dataField();
    }
    if (auto* m = dynamic_cast<const TfrxCustomMemoView*>(&c)) {
        v->kind = ViewKind::Memo;
        v->text = m->memoText();
        // A memo bound to a field prints that field: data set Customers with field Name becomes
        // [Customers."Name"].
        if (!v->dataField.isEmpty() && !v->dataSet.isEmpty())
            v->text = QStringLiteral("[%1.\"%2\"]").arg(v->dataSet, v->dataField);
        v->allowExpressions = m->allowExpressions();
        v->allowHtml = c.boolProp(QStringLiteral("AllowHTMLTags"), false);
        // The property holds "open,close", for example "<%,%>". Both parts must be non-empty, or
        // the view keeps its default delimiters.
        const QString delimiters = c.prop(QStringLiteral("ExpressionDelimiters"));
        const QString open = delimiters.section(QLatin1Char(','), 0, 0).trimmed();
        const QString close = delimiters.section(QLatin1Char(','), 1).trimmed();
        if (!open.isEmpty() && !close.isEmpty()) v->open = open, v->close = close;
        v->hAlign = m->hAlign();
        v->vAlign = m->vAlign();
        v->wordWrap = m->wordWrap();
        v->autoWidth = c.boolProp(QStringLiteral("AutoWidth"), false);
        v->hideZeros = m->hideZeros();
        v->suppressRepeated = c.boolProp(QStringLiteral("SuppressRepeated"), false);
        v->rotation = m->rotation();
        v->gapX = m->gapX();
        v->gapY = m->gapY();
        v->lineSpacing = c.floatProp(QStringLiteral("LineSpacing"), 2);
        v->displayFormat = displayFormatOf(*m);
        const QString condition = m->highlightCondition();
        // The highlight is parsed only when compiling for printing and the condition is not blank.
        if (parse && !condition.trimmed().isEmpty()) {
            v->highlight = parseObjectExpression(v->name, condition);
            v->highlightFont = highlightFontOf(c, v->font);
            // Highlight.Fill.BackColor wins, then Highlight.Color, then clNone.
            v->highlightFill = c.intProp(QStringLiteral("Highlight.Fill.BackColor"),
                                         c.intProp(QStringLiteral("Highlight.Color"), clNone));
        }
        if (parse) parseMemoText(*v);
    } else if (auto* l = dynamic_cast<const TfrxLineView*>(&c)) {
        v->kind = ViewKind::Line;
        v->diagonal = l->diagonal();
        // A line that sets Color but no Frame.Color draws in Color.
        if (c.hasProp(QStringLiteral("Color")) && !c.hasProp(QStringLiteral("Frame.Color")))
            v->frameColor = c.intProp(QStringLiteral("Color"), 0);
    } else if (auto* s = dynamic_cast<const TfrxShapeView*>(&c)) {
        v->kind = ViewKind::Shape;
        v->shape = s->shape();
        v->curve = s->curve();
    } else if (auto* p = dynamic_cast<const TfrxPictureView*>(&c)) {
        v->kind = ViewKind::Picture;
        v->image = p->imageData();
        v->fileLink = p->fileLink();
        v->stretched = p->stretched();
        v->keepAspectRatio = p->keepAspectRatio();
        v->center = p->center();
    } else if (auto* cb = dynamic_cast<const TfrxCheckBoxView*>(&c)) {
        v->kind = ViewKind::CheckBox;
        v->checked = cb->checked();
        v->checkStyle = cb->checkStyle();
        v->checkColor = c.intProp(QStringLiteral("CheckColor"), 0);
        if (parse && !cb->expression().trimmed().isEmpty())
            v->expression = parseObjectExpression(v->name, cb->expression());
    } else if (auto* bc = dynamic_cast<const TfrxBarCodeView*>(&c)) {
        v->kind = ViewKind::BarCode;
        v->barType = bc->barType();
        // 2D bar codes are checked inside the bar-code branch. Their type comes from
        // BarProperties.BarcodeType when BarType is absent, defaulting to "bcCodeQR", which
        // barcodeSymbology knows.
        if (auto* b2 = dynamic_cast<const TfrxBarcode2DView*>(&c)) {
            v->sampleText = b2->sampleText();
            if (!c.hasProp(QStringLiteral("BarType")))
                v->barType =
                    c.prop(QStringLiteral("BarProperties.BarcodeType"), QStringLiteral("bcCodeQR"));
        } else {
            v->sampleText = bc->sampleText();
        }
        v->showText = bc->showText();
        v->zoom = bc->zoom();
        v->rotation = bc->rotation();
        if (parse && !bc->expression().trimmed().isEmpty())
            v->expression = parseObjectExpression(v->name, bc->expression());
    } else if (auto* g = dynamic_cast<const TfrxGradientView*>(&c)) {
        v->kind = ViewKind::Gradient;
        v->beginColor = g->beginColor();
        v->endColor = g->endColor();
        v->gradientStyle = g->gradientStyle();
    } else if (auto* sr = dynamic_cast<const TfrxSubreport*>(&c)) {
        v->kind = ViewKind::Subreport;
        v->subreportPage = sr->pageName();
    }
    return v;
}

std::unique_ptr<CompiledView> Compiler::view(const TfrxComponent& c, CompiledBand* band,
                                             double topOffset) {
    // The printing path always parses expressions. Only compileDesignView leaves them as text.
    return viewOf(c, band, topOffset, true);
}

// A table prints as its cells, each an ordinary memo at its place in the grid. Rows keep the
// height they were given: a longer text is cut at the row's bottom. The table itself prints
// nothing; scripts reach it by name, as big as its grid, and its cells follow it when a script
// hides, shows or moves it (so an invisible table's cells are compiled too).
void Compiler::addViews(const TfrxComponent& c, CompiledBand* band, double topOffset) {
    if (!isTableObject(&c)) {
        band->views.push_back(view(c, band, topOffset));
        return;
    }
    // The table's own view keeps its offset position, and its size becomes the grid's size.
    auto table = view(c, band, topOffset);
    const TableGrid grid = tableGrid(c);
    table->width = grid.size.width();
    table->height = grid.size.height();
    for (const TableCell& place : grid.cells) {
        // Cells are compiled without an offset because their place comes from the grid, relative
        // to the table's already offset position.
        auto cell = view(*place.cell, band, 0);
        cell->left = table->left + place.rect.left();
        cell->top = table->top + place.rect.top();
        cell->width = place.rect.width();
        cell->height = place.rect.height();
        cell->table = table.get();
        cell->tableLeft = table->left;
        cell->tableTop = table->top;
        band->views.push_back(std::move(cell));
    }
    // Tables are registered by name here because they are not in band->views, where compileReport
    // looks for names. They are also absent from allViews.
    if (!table->name.isEmpty()) out.viewsByName.insert(table->name.toLower(), table.get());
    out.tables.push_back(std::move(table));
}

std::unique_ptr<CompiledBand> Compiler::band(const TfrxBand& b) {
    auto cb = std::make_unique<CompiledBand>();
    cb->source = &b;
    cb->kind = b.kind();
    cb->name = b.name();
    cb->designTop = b.top();
    cb->height = b.height();
    cb->visible = b.visible();
    cb->font = b.font();
    cb->onBeforePrint = b.onBeforePrint();
    cb->onAfterPrint = b.prop(QStringLiteral("OnAfterPrint"));
    cb->printChildIfInvisible = b.printChildIfInvisible();
    cb->startNewPage = b.startNewPage();
    cb->allowSplit = b.allowSplit();
    cb->stretched = b.stretched();
    // A group header overrides this below with its own keepTogether.
    cb->keepTogether = b.boolProp(QStringLiteral("KeepTogether"), false);
    cb->reprintOnNewPage = b.boolProp(QStringLiteral("ReprintOnNewPage"), false);
    cb->printOnFirstPage = b.boolProp(QStringLiteral("PrintOnFirstPage"), true);
    cb->printOnLastPage = b.boolProp(QStringLiteral("PrintOnLastPage"), true);
    cb->resetPageNumbers = b.boolProp(QStringLiteral("ResetPageNumbers"), false);
    const QString outline = b.prop(QStringLiteral("OutlineText"));
    if (!outline.trimmed().isEmpty()) cb->outlineText = parseObjectExpression(cb->name, outline);
    if (auto* d = dynamic_cast<const TfrxDataBand*>(&b)) {
        cb->dataSetName = d->dataSetName();
        cb->rowCount = d->rowCount();
        cb->printIfDetailEmpty = d->printIfDetailEmpty();
        // At least one column, even when the file says 0.
        cb->columns = std::max(1, d->bandColumns());
        cb->columnWidth = b.floatProp(QStringLiteral("ColumnWidth"), 0);
        cb->columnGap = b.floatProp(QStringLiteral("ColumnGap"), 0);
        if (!d->filter().trimmed().isEmpty())
            cb->filter = parseObjectExpression(cb->name, d->filter());
        // the user name, else the component the band names, else the report's data component
        const QString component = d->dataSetComponentName();
        if (!cb->dataSetName.isEmpty()) cb->dataset = datasets.find(cb->dataSetName);
        if (!cb->dataset && !component.isEmpty()) {
            cb->dataset = datasets.findComponent(component);
            if (!cb->dataset) cb->dataset = datasets.find(component.section(u'.', -1));
        }
        // A name that resolves to nothing is an error. Having no name at all with no positive
        // RowCount is only a warning.
        if (!cb->dataset && (!cb->dataSetName.isEmpty() || !component.isEmpty()))
            throw Exception(
                QStringLiteral("%1: die Datenquelle \"%2\" gibt es nicht")
                    .arg(cb->name, cb->dataSetName.isEmpty() ? component : cb->dataSetName));
        if (!cb->dataset && cb->rowCount <= 0)
            out.warnings << QStringLiteral("%1: Datenband ohne Datenquelle und ohne RowCount "
                                           "druckt keine Zeilen")
                                .arg(cb->name);
    }
    if (auto* g = dynamic_cast<const TfrxGroupHeader*>(&b)) {
        cb->condition = parseObjectExpression(cb->name, g->condition());
        cb->keepTogether = g->keepTogether();
    }
    // A band's own views already have band-relative tops, so no offset is applied.
    for (TfrxComponent* c : b.views())
        addViews(*c, cb.get(), 0);
    return cb;
}

// Gives the nesting depth of each data band kind, and 0 for any other kind.
int dataLevel(TfrxBandKind k) {
    switch (k) {
    case TfrxBandKind::MasterData:
        return 1;
    case TfrxBandKind::DetailData:
        return 2;
    case TfrxBandKind::SubdetailData:
        return 3;
    case TfrxBandKind::DataBand4:
        return 4;
    case TfrxBandKind::DataBand5:
        return 5;
    case TfrxBandKind::DataBand6:
        return 6;
    default:
        return 0;
    }
}

// Bands are siblings: the designer's order from top to bottom says which header, footer and
// group belongs to which data band, and which data band is the detail of which.
void Compiler::linkBands(CompiledPage& page) {
    // Linking walks bands from top to bottom. A stable sort keeps the file's order for bands with
    // equal tops.
    std::vector<CompiledBand*> order;
    for (auto& b : page.bands)
        order.push_back(b.get());
    std::stable_sort(order.begin(), order.end(), [](const CompiledBand* a, const CompiledBand* b) {
        return a->designTop < b->designTop;
    });
    // A band named as some band's child prints through its parent and takes no part in linking.
    // This relies on resolveChildren having run.
    std::vector<CompiledBand*> childTargets;
    for (auto& b : page.bands)
        if (b->child) childTargets.push_back(b->child);
    std::vector<CompiledBand*> pendingGroups, seenData;
    CompiledBand* pendingHeader = nullptr;
    // Holds the most recent data band at each depth. Slots 1 to 6 are used, and slot 7 is only
    // cleared.
    CompiledBand* lastAtLevel[8] = {};
    for (CompiledBand* b : order) {
        if (std::find(childTargets.begin(), childTargets.end(), b) != childTargets.end()) continue;
        switch (b->kind) {
        case TfrxBandKind::ReportTitle:
            page.title = b;
            break;
        case TfrxBandKind::ReportSummary:
            page.summary = b;
            break;
        case TfrxBandKind::PageHeader:
            page.pageHeader = b;
            break;
        case TfrxBandKind::PageFooter:
            page.pageFooter = b;
            break;
        case TfrxBandKind::ColumnHeader:
            page.columnHeader = b;
            break;
        case TfrxBandKind::ColumnFooter:
            page.columnFooter = b;
            break;
        case TfrxBandKind::Overlay:
            page.overlay = b;
            break;
        case TfrxBandKind::Header:
            // A header waits for the next data band. A second header before any data band replaces
            // the first.
            pendingHeader = b;
            break;
        case TfrxBandKind::GroupHeader:
            pendingGroups.push_back(b);
            break;
        case TfrxBandKind::Footer:
            // A footer goes to the most recent data band that has no footer yet. After Master,
            // Detail, Footer, Footer, the first goes to Detail and the second to Master. A footer
            // with no such band stays unowned.
            for (auto it = seenData.rbegin(); it != seenData.rend(); ++it)
                if (!(*it)->footer) {
                    (*it)->footer = b;
                    b->owner = *it;
                    break;
                }
            break;
        case TfrxBandKind::GroupFooter: {
            bool placed = false;
            // A group footer closes the latest group without a footer, searching the latest data
            // band's groups from last to first. With groups G1 and G2, footers F1 and F2 go to G2
            // and G1 respectively.
            for (auto it = seenData.rbegin(); it != seenData.rend() && !placed; ++it)
                for (auto g = (*it)->groups.rbegin(); g != (*it)->groups.rend(); ++g)
                    if (!(*g)->groupFooter) {
                        (*g)->groupFooter = b;
                        b->owner = *it;
                        placed = true;
                        break;
                    }
            break;
        }
        case TfrxBandKind::Child:
            break;
        default: {
            // Any kind not handled above counts as a data band. Kinds with depth 0 are clamped to
            // depth 1.
            const int level = std::clamp(dataLevel(b->kind), 1, 6);
            b->level = level;
            b->header = pendingHeader;
            if (pendingHeader) pendingHeader->owner = b;
            pendingHeader = nullptr;
            b->groups = pendingGroups;
            for (CompiledBand* g : pendingGroups)
                g->owner = b;
            pendingGroups.clear();
            // The master is the nearest earlier band at a smaller depth. A subdetail with no
            // detail before it attaches to the master.
            CompiledBand* master = nullptr;
            for (int l = level - 1; l >= 1 && !master; --l)
                master = lastAtLevel[l];
            if (master) {
                b->master = master;
                master->details.push_back(b);
            } else {
                page.masters.push_back(b);
            }
            lastAtLevel[level] = b;
            // A new band at some depth ends the deeper chains. Details after a second master
            // attach to it, not to the first.
            for (int l = level + 1; l < 8; ++l)
                lastAtLevel[l] = nullptr;
            seenData.push_back(b);
        }
        }
    }
}

void Compiler::page(const TfrxReportPage& p) {
    auto page = std::make_unique<CompiledPage>();
    page->source = &p;
    page->name = p.name();
    page->paperWidth = p.paperWidth();
    page->paperHeight = p.paperHeight();
    page->leftMargin = p.leftMargin();
    page->rightMargin = p.rightMargin();
    page->topMargin = p.topMargin();
    page->bottomMargin = p.bottomMargin();
    page->landscape = p.orientation() == TfrxPrinterOrientation::Landscape;
    page->paperSize = p.paperSize();
    page->columns = std::max(1, p.columns());
    // Multiplies by 96 and divides by 25.4, so 50 becomes about 189.
    page->columnWidth = p.columnWidth() * 96 / 25.4;
    page->visible = p.visible();
    page->printOnPreviousPage = p.printOnPreviousPage();
    page->onBeforePrint = p.prop(QStringLiteral("OnBeforePrint"));
    const std::vector<TfrxBand*> designBands = p.bands();
    std::map<const TfrxBand*, CompiledBand*> byDesign;
    for (TfrxBand* b : designBands) {
        page->bands.push_back(band(*b));
        byDesign[b] = page->bands.back().get();
    }
    // views placed directly on the page (converted files): page-absolute Top
    for (TfrxComponent* c : p.objects()) {
        if (dynamic_cast<TfrxBand*>(c)) continue;
        if (TfrxBand* holder = bandHolding(designBands, c->top())) {
            addViews(*c, byDesign[holder], holder->top());
            continue;
        }
        // Views above every band go to a page-wide overlay band, created on first use and as tall
        // as the printable area.
        if (!page->pageViews) {
            page->pageViews = std::make_unique<CompiledBand>();
            page->pageViews->kind = TfrxBandKind::Overlay;
            page->pageViews->name = page->name;
            page->pageViews->height = page->printableHeight();
        }
        addViews(*c, page->pageViews.get(), 0);
    }
    out.pages.push_back(std::move(page));
}

void Compiler::resolveChildren() {
    for (CompiledBand* b : out.allBands) {
        // Lookup uses bandsByName, so this runs after compileReport has registered every band. A
        // name that matches no band leaves child null and adds a warning.
        const QString name = b->source->childBandName();
        if (name.isEmpty()) continue;
        b->child = out.findBand(name);
        if (!b->child)
            out.warnings
                << QStringLiteral("%1: das Unterband \"%2\" gibt es nicht").arg(b->name, name);
    }
    for (CompiledBand* b : out.allBands) {
        // A chain longer than the band count must loop without passing back through b, for example
        // A→B→C→B. The step limit catches that case as well as a direct return to b.
        int steps = 0;
        for (CompiledBand* c = b->child; c; c = c->child)
            if (c == b || ++steps > static_cast<int>(out.allBands.size()))
                throw Exception(
                    QStringLiteral("%1: die Kette der Unterbänder (Child) führt auf sich selbst "
                                   "zurück")
                        .arg(b->name));
    }
}

} // namespace

std::unique_ptr<CompiledView> compileDesignView(const TfrxComponent& view) {
    // No band, no offset and no parsing.
    return viewOf(view, nullptr, 0, false);
}

// Syntax errors become an Exception that names the object, the text and the column.
ScriptExpression parseObjectExpression(const QString& objectName, const QString& text) {
    try {
        return ScriptExpression::parse(text);
    } catch (const EScriptSyntaxError& e) {
        throw Exception(QStringLiteral("%1: Fehler im Ausdruck \"%2\" (Spalte %3): %4")
                            .arg(objectName, text)
                            .arg(e.column())
                            .arg(e.reason()));
    }
}

void parseMemoText(CompiledView& view) {
    // Resets the flag before parsing so that repeated calls start over.
    view.printsPageCount = false;
    // Text is parsed only when expressions are allowed and the open delimiter occurs. Otherwise it
    // prints as written.
    view.textParsed = view.allowExpressions && view.text.contains(view.open);
    if (!view.textParsed) return;
    try {
        view.parsed = MemoText::parse(view.text, view.open, view.close);
    } catch (const EScriptSyntaxError& e) {
        throw Exception(QStringLiteral("%1: Fehler im Ausdruck \"%2\" (Zeile %3, Spalte %4): %5")
                            .arg(view.name, view.text)
                            .arg(e.line())
                            .arg(e.column())
                            .arg(e.reason()));
    }
    // The flag is set when any one part qualifies.
    for (const MemoText::Part& part : view.parsed.parts())
        view.printsPageCount = view.printsPageCount || printsPageCountOnly(view, part);
}

bool printsPageCountOnly(const CompiledView& view, const MemoText::Part& part) {
    // Only a plain, unformatted expression counts, on a view without a display format.
    if (!part.expression.isValid() || part.format.kind != InlineFormat::Kind::None ||
        view.displayFormat.kind != InlineFormat::Kind::None)
        return false;
    QStringView name = QStringView(part.expression.text()).trimmed();
    // Surrounding angle brackets are stripped, so "<TotalPages#>" compares as "TotalPages#",
    // case-insensitively.
    if (name.startsWith(u'<') && name.endsWith(u'>')) name = name.mid(1, name.size() - 2).trimmed();
    return name.compare(u"TotalPages#", Qt::CaseInsensitive) == 0 ||
           name.compare(u"TotalPages", Qt::CaseInsensitive) == 0;
}

CompiledView* CompiledReport::findView(const QString& name) const {
    // Names are stored lowercase, so lookup ignores case. With QHash::insert, a later view with
    // the same name replaces an earlier one, including a table.
    return viewsByName.value(name.toLower());
}
CompiledBand* CompiledReport::findBand(const QString& name) const {
    return bandsByName.value(name.toLower());
}
CompiledPage* CompiledReport::findPage(const QString& name) const {
    // Returns the first page whose name matches, ignoring case, or null.
    for (const auto& p : pages)
        if (p->name.compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

std::unique_ptr<CompiledReport> compileReport(const TfrxReport& report,
                                              const ReportDataSetList& datasets) {
    auto out = std::make_unique<CompiledReport>();
    Compiler c{report, datasets, *out};
    // Only report pages are compiled. Other page types are skipped.
    for (TfrxPage* p : report.pages())
        if (auto* rp = dynamic_cast<TfrxReportPage*>(p)) c.page(*rp);
    auto addViews = [&](const CompiledBand& b) {
        for (auto& v : b.views) {
            out->allViews.push_back(v.get());
            if (!v->name.isEmpty()) out->viewsByName.insert(v->name.toLower(), v.get());
        }
    };
    for (auto& p : out->pages) {
        for (auto& b : p->bands) {
            out->allBands.push_back(b.get());
            out->bandsByName.insert(b->name.toLower(), b.get());
            addViews(*b);
        }
        if (p->pageViews) addViews(*p->pageViews);
    }
    c.resolveChildren();
    // Linking needs the child links set by resolveChildren.
    for (auto& p : out->pages)
        c.linkBands(*p);
    // Marks each page that some subreport view names. Names that match no page are ignored.
    for (CompiledView* v : out->allViews)
        if (v->kind == ViewKind::Subreport)
            if (CompiledPage* sp = out->findPage(v->subreportPage)) sp->usedBySubreport = true;
    return out;
}

} // namespace quandor
