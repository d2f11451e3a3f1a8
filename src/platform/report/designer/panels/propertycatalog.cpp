/*
 * Builds the property and event lists the inspector shows for a report object. propertiesOf picks
 * a section by the object's C++ type, or for a table object by its class name, then adds the
 * properties registered for its class name, then every XML attribute of the object not yet listed,
 * skipping events, hidden data and cell geometry, with a kind guessed from name and value. All
 * additions go through Builder, where the first entry for a name, compared without case, wins, so
 * the order of the calls decides which definition counts. eventsOf works the same way with fixed
 * event lists, and the last two functions give unit suffixes and pixel factors.
 */
#include "platform/report/designer/panels/propertycatalog.h"

#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"

#include <QSet>

namespace quandor {

namespace {

using K = PropertyKind;

// Collects PropertyInfo entries in order; a name already present, in any case, is ignored, e.g. a
// second "Visible" keeps the first one's default.
struct Builder {
    std::vector<PropertyInfo> list;
    void add(const QString& name, K kind, const QString& def = {}, const QStringList& values = {},
             const QString& parent = {}) {
        for (const PropertyInfo& p : list)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) return;
        list.push_back({name, kind, def, values, parent});
    }
    // Latin-1 shorthand for top-level entries; an empty def gives an empty default.
    void add(const char* name, K kind, const char* def = "", const QStringList& values = {}) {
        add(QString::fromLatin1(name), kind, QString::fromLatin1(def), values);
    }
    // Booleans are stored as the text "True" or "False".
    void boolean(const char* name, bool def) { add(name, K::Bool, def ? "True" : "False"); }
    // Left, Top, Width and Height with default "0", as K::Length for bands and views or K::Number
    // for dialogs.
    void geometry(K kind) {
        for (const char* n : {"Left", "Top", "Width", "Height"})
            add(n, kind, "0");
    }
    void font() {
        // The "Font" entry comes first and its members name it as parent, which lets the inspector
        // nest them beneath it.
        const QString f = QStringLiteral("Font");
        add(f, K::Font);
        add(QStringLiteral("Font.Name"), K::FontName, QStringLiteral("Arial"), {}, f);
        add(QStringLiteral("Font.Height"), K::FontSize, QStringLiteral("-13"), {}, f);
        add(QStringLiteral("Font.Style"), K::FontStyle, QStringLiteral("0"), {}, f);
        add(QStringLiteral("Font.Color"), K::Color, QStringLiteral("0"), {}, f);
    }
    void frame() {
        // Frame entries have no parent, so they stay at the top level under their full names.
        add("Frame.Typ", K::Integer, "0");
        add("Frame.Color", K::Color, "0");
        add("Frame.Width", K::Number, "1");
        add("Frame.Style", K::Enum, "fsSolid",
            {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"});
    }
    void data() {
        add("DataSetName", K::DataSet);
        add("DataField", K::DataField);
    }
};

QStringList enumList(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Report-wide options; the report itself gets no Name row.
void reportProperties(Builder& b) {
    b.add("ReportOptions.Name", K::Text);
    b.add("ReportOptions.Author", K::Text);
    b.add("ReportOptions.Description.Text", K::Lines);
    b.boolean("EngineOptions.DoublePass", false);
    b.boolean("EngineOptions.PrintIfEmpty", true);
    b.boolean("PreviewOptions.Maximized", false);
}

void reportPageProperties(Builder& b) {
    b.add("PaperWidth", K::Millimetres, "210");
    b.add("PaperHeight", K::Millimetres, "297");
    b.add("PaperSize", K::Integer, "9");
    b.add("Orientation", K::Enum, "poPortrait", enumList({"poPortrait", "poLandscape"}));
    for (const char* n : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
        b.add(n, K::Millimetres, "10");
    b.add("Columns", K::Integer, "0");
    b.add("ColumnWidth", K::Millimetres, "0");
    b.add("DataSetName", K::DataSet);
    b.boolean("PrintOnPreviousPage", false);
    b.boolean("PrintIfEmpty", true);
    b.boolean("TitleBeforeHeader", true);
    b.boolean("MirrorMargins", false);
    b.boolean("LargeDesignHeight", false);
    b.boolean("Visible", true);
    b.font();
    b.frame();
    b.add("Color", K::Color, "536870911");
}

// Geometry and printing options first, then the rows for the band's kind, then font, frame and
// fill.
void bandProperties(const TfrxBand& band, Builder& b) {
    b.geometry(K::Length);
    b.boolean("Visible", true);
    b.boolean("Stretched", false);
    b.boolean("StartNewPage", false);
    b.boolean("AllowSplit", false);
    b.add("Child", K::Text);
    b.boolean("KeepChild", false);
    b.boolean("PrintChildIfInvisible", false);
    // The six data band kinds share one set; group headers, page headers, page footers and plain
    // headers and footers add their own, and any other kind only the common rows.
    switch (band.kind()) {
    case TfrxBandKind::MasterData:
    case TfrxBandKind::DetailData:
    case TfrxBandKind::SubdetailData:
    case TfrxBandKind::DataBand4:
    case TfrxBandKind::DataBand5:
    case TfrxBandKind::DataBand6:
        b.add("DataSetName", K::DataSet);
        b.add("RowCount", K::Integer, "0");
        b.add("Filter", K::Expression);
        b.boolean("KeepTogether", false);
        b.boolean("KeepHeader", false);
        b.boolean("KeepFooter", false);
        b.boolean("PrintIfDetailEmpty", false);
        b.add("Columns", K::Integer, "0");
        b.add("ColumnWidth", K::Length, "0");
        b.add("ColumnGap", K::Length, "0");
        break;
    case TfrxBandKind::GroupHeader:
        b.add("Condition", K::Expression);
        b.boolean("KeepTogether", false);
        b.boolean("ReprintOnNewPage", false);
        b.boolean("ResetPageNumbers", false);
        break;
    case TfrxBandKind::PageHeader:
        b.boolean("PrintOnFirstPage", true);
        break;
    case TfrxBandKind::PageFooter:
        b.boolean("PrintOnFirstPage", true);
        b.boolean("PrintOnLastPage", true);
        break;
    case TfrxBandKind::Header:
    case TfrxBandKind::Footer:
        b.boolean("ReprintOnNewPage", false);
        break;
    default:
        break;
    }
    b.font();
    b.frame();
    b.add("Fill.BackColor", K::Color, "536870911");
}

void memoProperties(const TfrxCustomMemoView& memo, Builder& b) {
    // older files write the text as "Memo.Text"
    b.add(memo.hasProp(QStringLiteral("Memo.Text")) ? "Memo.Text" : "Text", K::MemoText);
    b.data();
    b.add("HAlign", K::Enum, "haLeft", enumList({"haLeft", "haRight", "haCenter", "haBlock"}));
    b.add("VAlign", K::Enum, "vaTop", enumList({"vaTop", "vaBottom", "vaCenter"}));
    // DisplayFormat is a group row; its two members follow with it as parent.
    const QString d = QStringLiteral("DisplayFormat");
    b.add(d, K::DisplayFormat);
    b.add(QStringLiteral("DisplayFormat.Kind"), K::Enum, QStringLiteral("fkText"),
          enumList({"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}), d);
    b.add(QStringLiteral("DisplayFormat.FormatStr"), K::FormatString, {}, {}, d);
    b.boolean("WordWrap", true);
    b.boolean("AutoWidth", false);
    b.boolean("AllowExpressions", true);
    b.boolean("AllowHTMLTags", false);
    b.boolean("HideZeros", false);
    b.boolean("SuppressRepeated", false);
    b.add("StretchMode", K::Enum, "smDontStretch",
          enumList({"smDontStretch", "smActualHeight", "smMaxHeight"}));
    b.add("Rotation", K::Integer, "0");
    b.add("GapX", K::Number, "2");
    b.add("GapY", K::Number, "1");
    b.add("LineSpacing", K::Number, "2");
    b.add("Highlight.Condition", K::Expression);
    // The inspector sets ParentFont to False when a Font member is edited.
    b.boolean("ParentFont", true);
    b.font();
}

// A cell's place and size are its column's and row's; it has no geometry of its own.
bool isCell(const TfrxComponent& object) {
    return dynamic_cast<const TfrxTableCell*>(&object) != nullptr;
}

// Names a table cell gets no row for, geometry and placement alike, compared without case.
bool isGeometry(const QString& name) {
    for (const char* n : {"Left", "Top", "Width", "Height", "Align", "ShiftMode"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Rows common to all views, then a section for each view type the object is, then frame and fill
// last.
void viewProperties(const TfrxComponent& view, Builder& b) {
    // Table cells get no geometry, alignment or shift rows.
    const bool placed = !isCell(view);
    if (placed) b.geometry(K::Length);
    b.boolean("Visible", true);
    if (placed) {
        b.add("Align", K::Enum, "baNone",
              enumList(
                  {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"}));
        b.add("ShiftMode", K::Enum, "smAlways",
              enumList({"smAlways", "smDontShift", "smWhenOverlapped"}));
    }
    // The type tests are separate ifs, not a chain, so an object of several of these types gets
    // each section, with repeated names dropped by the Builder.
    if (auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view)) memoProperties(*memo, b);
    if (auto* line = dynamic_cast<const TfrxLineView*>(&view)) {
        (void)line;
        b.boolean("Diagonal", false);
    }
    if (dynamic_cast<const TfrxShapeView*>(&view)) {
        b.add("Shape", K::Enum, "skRectangle",
              enumList({"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
                        "skDiagonal1", "skDiagonal2"}));
        b.add("Curve", K::Integer, "0");
    }
    if (dynamic_cast<const TfrxPictureView*>(&view)) {
        b.data();
        b.add("FileLink", K::Text);
        b.boolean("Center", false);
        b.boolean("KeepAspectRatio", true);
        b.boolean("Stretched", true);
        b.boolean("Transparent", false);
    }
    if (dynamic_cast<const TfrxCheckBoxView*>(&view)) {
        b.add("Expression", K::Expression);
        b.data();
        b.boolean("Checked", true);
        b.add("CheckStyle", K::Enum, "csCheck",
              enumList({"csCross", "csCheck", "csLineCross", "csPlus", "csTick", "csMinus"}));
    }
    if (dynamic_cast<const TfrxBarCodeView*>(&view)) {
        b.add("BarType", K::Enum, "bcCode39",
              enumList({"bcCode39",
                        "bcCode39Extended",
                        "bcCode93",
                        "bcCode93Extended",
                        "bcCode128",
                        "bcCode128A",
                        "bcCode128B",
                        "bcCode128C",
                        "bcCode_2_5_interleaved",
                        "bcCode_2_5_industrial",
                        "bcCode_2_5_matrix",
                        "bcCodeCodabar",
                        "bcCodeEAN8",
                        "bcCodeEAN13",
                        "bcCodeEAN128",
                        "bcCodeEAN128A",
                        "bcCodeEAN128B",
                        "bcCodeEAN128C",
                        "bcCodeMSI",
                        "bcCodePostNet",
                        "bcCodeUPC_A",
                        "bcCodeUPC_E0",
                        "bcCodeUPC_E1",
                        "bcCodeQR",
                        "bcCodeDataMatrix",
                        "bcCodePDF417",
                        "bcCodeAztec",
                        "bcCodeMaxiCode"}));
        b.add("Expression", K::Expression);
        b.data();
        b.add("Text", K::Text);
        b.boolean("ShowText", true);
        b.add("Zoom", K::Number, "1");
        b.add("Rotation", K::Integer, "0");
    }
    if (dynamic_cast<const TfrxSubreport*>(&view)) {
        b.add("Page", K::Text);
        b.boolean("PrintOnParent", false);
    }
    if (dynamic_cast<const TfrxGradientView*>(&view)) {
        b.add("BeginColor", K::Color, "16777215");
        b.add("EndColor", K::Color, "8421504");
    }
    b.frame();
    b.add("Fill.BackColor", K::Color, "536870911");
}

void dialogControlProperties(const TfrxComponent& control, Builder& b) {
    b.geometry(K::Number);
    b.add("Caption", K::Text);
    b.boolean("Enabled", true);
    b.boolean("Visible", true);
    // Extras are chosen by exact, case-sensitive class name, e.g. a "TfrxComboBoxControl" gets
    // Text, Items.Text and ItemIndex.
    const QString& c = control.className();
    if (c == u"TfrxButtonControl" || c == u"TfrxBitBtnControl")
        b.add("ModalResult", K::Integer, "0");
    if (c == u"TfrxEditControl" || c == u"TfrxComboBoxControl" || c == u"TfrxMaskEditControl")
        b.add("Text", K::Text);
    if (c == u"TfrxMaskEditControl") b.add("EditMask", K::Text);
    if (c == u"TfrxCheckBoxControl" || c == u"TfrxRadioButtonControl") b.boolean("Checked", false);
    if (c == u"TfrxComboBoxControl" || c == u"TfrxListBoxControl") b.add("Items.Text", K::Lines);
    if (c == u"TfrxComboBoxControl") b.add("ItemIndex", K::Integer, "-1");
    if (c == u"TfrxMemoControl") b.add("Lines.Text", K::Lines);
    b.add("Color", K::Color, "-16777201");
    b.font();
}

void dataComponentProperties(const TfrxComponent& component, Builder& b) {
    // Separate ifs, so an object of several of these types gets each set in this order.
    if (dynamic_cast<const TfrxCustomDataset*>(&component)) {
        b.add("UserName", K::Text);
        b.boolean("Enabled", true);
    }
    if (dynamic_cast<const TfrxCustomQuery*>(&component)) {
        b.add("Database", K::Text);
        b.add("SQL.Text", K::Lines);
        b.add("Master", K::DataSet);
    }
    if (dynamic_cast<const TfrxCustomDatabase*>(&component)) {
        b.add("DatabaseName", K::Text);
        b.boolean("LoginPrompt", true);
        b.add("Params.Text", K::Lines);
        b.add("SQLDialect", K::Integer, "3");
        b.boolean("Connected", false);
    }
}

// Attributes that hold binary data, or the script, which the code page edits.
bool isHidden(const QString& name) {
    // Applied only to attributes found on the object; catalogue entries are never hidden.
    return name.endsWith(QLatin1String("PropData"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("ScriptText.Text"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("HexData"), Qt::CaseInsensitive) == 0;
}

PropertyKind guessKind(const QString& name, const QString& value) {
    // Tested in this order: a name ending in "Color" wins, then one ending in ".Text" (so
    // "Items.Text" is Lines but plain "Text" is not), then the value "True" or "False"; anything
    // else is text.
    if (name.endsWith(QLatin1String("Color"), Qt::CaseInsensitive)) return K::Color;
    if (name.endsWith(QLatin1String(".Text"), Qt::CaseInsensitive)) return K::Lines;
    if (value == u"True" || value == u"False") return K::Bool;
    return K::Text;
}

std::vector<std::pair<QString, PropertyInfo>>& addedProperties() {
    // Created on first use, so it exists whenever the first registration runs.
    static std::vector<std::pair<QString, PropertyInfo>> list;
    return list;
}

} // namespace

void registerClassProperty(const QString& className, const PropertyInfo& property) {
    // Appends to the process-wide list propertiesOf reads; entries are never removed.
    addedProperties().emplace_back(className, property);
}

bool isEventName(const QString& name) {
    // "OnBeforePrint" qualifies, "Online" does not (lowercase after "On"), nor "On" alone; the
    // "On" itself is case-sensitive.
    return name.size() > 2 && name.startsWith(QLatin1String("On")) && name[2].isUpper();
}

std::vector<PropertyInfo> propertiesOf(const TfrxComponent& object) {
    Builder b;
    // Every object but the report lists Name first; the report's own name attribute is skipped
    // below as well.
    if (!dynamic_cast<const TfrxReport*>(&object)) b.add("Name", K::Text);
    // Only the first matching type's section is used, in this order, and the table object is
    // recognised by class name only; an object matching none gets Name, its registered properties
    // and its attributes.
    if (dynamic_cast<const TfrxReport*>(&object))
        reportProperties(b);
    else if (dynamic_cast<const TfrxReportPage*>(&object))
        reportPageProperties(b);
    else if (dynamic_cast<const TfrxDialogPage*>(&object)) {
        b.add("Caption", K::Text);
        b.geometry(K::Number);
        b.add("Color", K::Color, "-16777201");
        b.font();
    } else if (auto* band = dynamic_cast<const TfrxBand*>(&object))
        bandProperties(*band, b);
    else if (dynamic_cast<const TfrxView*>(&object))
        viewProperties(object, b);
    else if (dynamic_cast<const TfrxDialogControl*>(&object))
        dialogControlProperties(object, b);
    else if (dynamic_cast<const TfrxDataComponent*>(&object))
        dataComponentProperties(object, b);
    else if (object.className().compare(QLatin1String("TfrxTableObject"), Qt::CaseInsensitive) ==
             0) {
        // its columns and rows make its size
        b.add("Left", K::Length, "0");
        b.add("Top", K::Length, "0");
        b.boolean("Visible", true);
    }
    // Registered properties come after the built-in section, so one with a built-in name is
    // ignored, and of two with the same name the first registered counts.
    for (const auto& [className, p] : addedProperties())
        if (className.compare(object.className(), Qt::CaseInsensitive) == 0)
            b.add(p.name, p.kind, p.defaultValue, p.values, p.parent);

    // Lower-case names already listed, so an attribute differing only in case is not added again.
    QSet<QString> known;
    for (const PropertyInfo& p : b.list)
        known.insert(p.name.toLower());
    for (const TfrxXMLAttribute& a : object.attributes().items()) {
        const QString lower = a.name.toLower();
        if (known.contains(lower) || isEventName(a.name) || isHidden(a.name)) continue;
        if (isCell(object) && isGeometry(a.name)) continue;
        if (lower == u"name" && dynamic_cast<const TfrxReport*>(&object)) continue;
        // members of a group the catalogue knows stay in their group
        const int dot = a.name.indexOf(QLatin1Char('.'));
        // E.g. an attribute "Font.Charset" lands in the known Font group, while "Margins.Left"
        // without a "Margins" entry stays top-level under its full name; a leading dot gives no
        // group.
        const QString group = dot > 0 ? a.name.left(dot) : QString();
        const bool inGroup = !group.isEmpty() && known.contains(group.toLower());
        // Attributes get no default and no enum values.
        b.add(a.name, guessKind(a.name, a.value), {}, {}, inGroup ? group : QString());
        known.insert(lower);
    }
    return b.list;
}

QStringList eventsOf(const TfrxComponent& object) {
    QStringList events;
    // A fixed list by type, in the same order of tests as propertiesOf; other objects start empty.
    if (dynamic_cast<const TfrxReport*>(&object))
        events = enumList({"OnStartReport", "OnStopReport"});
    else if (dynamic_cast<const TfrxReportPage*>(&object))
        events = enumList({"OnBeforePrint", "OnAfterPrint", "OnManualBuild"});
    else if (dynamic_cast<const TfrxDialogPage*>(&object))
        events = enumList({"OnActivate", "OnClick", "OnDeactivate"});
    else if (dynamic_cast<const TfrxBand*>(&object))
        events = enumList({"OnBeforePrint", "OnAfterPrint", "OnAfterCalcHeight"});
    else if (dynamic_cast<const TfrxView*>(&object))
        events = enumList({"OnBeforePrint", "OnAfterPrint", "OnAfterData", "OnPreviewClick"});
    else if (dynamic_cast<const TfrxDialogControl*>(&object))
        events = enumList({"OnClick", "OnChange", "OnDblClick", "OnEnter", "OnExit"});
    // Any further "On..." attribute the object stores is appended in stored order, compared
    // without case against the list.
    for (const TfrxXMLAttribute& a : object.attributes().items())
        if (isEventName(a.name) && !events.contains(a.name, Qt::CaseInsensitive)) events << a.name;
    return events;
}

QString unitSuffix(DesignUnits units) {
    // Pixels, and any value outside the enum, give " px".
    switch (units) {
    case DesignUnits::Centimetres:
        return QStringLiteral(" cm");
    case DesignUnits::Millimetres:
        return QStringLiteral(" mm");
    case DesignUnits::Inches:
        return QStringLiteral(" in");
    case DesignUnits::Pixels:
        break;
    }
    return QStringLiteral(" px");
}

double pixelsPerUnit(DesignUnits units) {
    // Pixels per unit at 96 per inch: 96 / 2.54 per centimetre and a tenth of that per millimetre,
    // so 2 cm is about 75.6 pixels.
    switch (units) {
    case DesignUnits::Centimetres:
        return 37.7953; // as report files count
    case DesignUnits::Millimetres:
        return 3.77953;
    case DesignUnits::Inches:
        return 96;
    case DesignUnits::Pixels:
        break;
    }
    return 1;
}

} // namespace quandor
