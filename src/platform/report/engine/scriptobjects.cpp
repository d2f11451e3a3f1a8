/*
 * Exposes the run copy of a report to scripts through property, child and method lookups keyed by
 * name. Each getProperty and setProperty runs a chain of case-insensitive name tests, reads or
 * writes the referenced run object directly, and returns false for names it does not know so the
 * caller can report them. View, band and report objects hand out their owned sub-objects through
 * child(). Every change to a view's text goes through parseMemoText so derived memo data stays in
 * step. The engine object forwards layout calls to EngineControl and resolves ShowBand's argument
 * either from a band object or from a band name.
 */
#include "platform/report/engine/scriptobjects.h"

#include "platform/rtl/exception.h"

#include <QHash>
#include <algorithm>

namespace quandor {

namespace {
// Compares without regard to case, so a script writing "font", "FONT" or "Font" reaches the same
// member.
bool is(const QString& name, const char16_t* what) {
    return name.compare(QStringView(what), Qt::CaseInsensitive) == 0;
}
} // namespace

// Values come straight from the referenced font; Size is derived from pointSize() and rounded to a
// whole number, while Height returns the stored value unchanged.
bool FontScriptObject::getProperty(const QString& name, Variant& value) {
    if (is(name, u"Name"))
        value = m_font.name;
    else if (is(name, u"Height"))
        value = m_font.height;
    else if (is(name, u"Size"))
        value = qRound(m_font.pointSize());
    else if (is(name, u"Style"))
        value = m_font.style;
    else if (is(name, u"Color"))
        value = m_font.color;
    else
        return false;
    return true;
}

// Size and Height write the same field: Size is turned into a negative height at 96 per 72, e.g.
// Size 10 gives -round(13.33) = -13, while Height is stored as given.
bool FontScriptObject::setProperty(const QString& name, const Variant& value) {
    if (is(name, u"Name"))
        m_font.name = value.toString();
    else if (is(name, u"Height"))
        m_font.height = value.toInt();
    else if (is(name, u"Size"))
        m_font.height = -qRound(value.toDouble() * 96 / 72);
    else if (is(name, u"Style"))
        m_font.style = value.toInt();
    else if (is(name, u"Color"))
        m_font.color = value.toInt();
    else
        return false;
    return true;
}

// ---------------------------------------------------------------- views

bool scriptConstant(const QString& name, Variant& value) {
    // Built once on first call; keys are lower case because the lookup lowercases the name, so
    // "clRed" and "CLRED" both match. Several names share a value (haleft, vatop and clblack all
    // map to 0), which is harmless because only the name is looked up.
    static const QHash<QString, int> constants = {
        {QStringLiteral("haleft"), 0},
        {QStringLiteral("haright"), 1},
        {QStringLiteral("hacenter"), 2},
        {QStringLiteral("hablock"), 3},
        {QStringLiteral("vatop"), 0},
        {QStringLiteral("vabottom"), 1},
        {QStringLiteral("vacenter"), 2},
        {QStringLiteral("fsbold"), 1},
        {QStringLiteral("fsitalic"), 2},
        {QStringLiteral("fsunderline"), 4},
        {QStringLiteral("clblack"), 0},
        {QStringLiteral("clmaroon"), 0x000080},
        {QStringLiteral("clgreen"), 0x008000},
        {QStringLiteral("clnavy"), 0x800000},
        {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0},
        {QStringLiteral("clred"), 0x0000FF},
        {QStringLiteral("cllime"), 0x00FF00},
        {QStringLiteral("clyellow"), 0x00FFFF},
        {QStringLiteral("clblue"), 0xFF0000},
        {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clnone"), clNone},
        {QStringLiteral("mrok"), 1},
        {QStringLiteral("mrcancel"), 2},
    };
    const auto it = constants.constFind(name.toLower());
    if (it == constants.constEnd()) return false;
    value = *it;
    return true;
}

// Reads and writes go to the frame fields of the view itself, so Memo1.Frame.Typ and the view's
// flat FrameTyp property share one value.
bool FrameScriptObject::getProperty(const QString& name, Variant& value) {
    if (is(name, u"Typ"))
        value = m_view.frameTyp;
    else if (is(name, u"Color"))
        value = m_view.frameColor;
    else if (is(name, u"Width"))
        value = m_view.frameWidth;
    else
        return false;
    return true;
}

bool FrameScriptObject::setProperty(const QString& name, const Variant& value) {
    if (is(name, u"Typ"))
        m_view.frameTyp = value.toInt();
    else if (is(name, u"Color"))
        m_view.frameColor = value.toInt();
    else if (is(name, u"Width"))
        m_view.frameWidth = value.toDouble();
    else
        return false;
    return true;
}

// Count is 0 for empty text and otherwise the number of '\n' plus one, e.g. "a\r\nb" counts 2
// lines; a trailing line break adds an empty last line to the count.
bool MemoLinesScriptObject::getProperty(const QString& name, Variant& value) {
    if (is(name, u"Text"))
        value = m_view.text;
    else if (is(name, u"Count"))
        value = static_cast<int>(m_view.text.isEmpty() ? 0 : m_view.text.count(u'\n') + 1);
    else
        return false;
    return true;
}

// Only Text is writable here; assigning it reparses the memo so derived data matches the new text.
bool MemoLinesScriptObject::setProperty(const QString& name, const Variant& value) {
    if (!is(name, u"Text")) return false;
    m_view.text = value.toString();
    parseMemoText(m_view);
    return true;
}

// upperName arrives already upper-cased, and result is never set. Add with exactly one argument
// appends it, inserting "\r\n" only when text is already present, so the first Add leaves no blank
// first line; Add with any other argument count falls through to false without reparsing.
bool MemoLinesScriptObject::callMethod(const QString& upperName,
                                       const std::vector<ScriptValue>& args, ScriptValue&) {
    if (upperName == u"CLEAR")
        m_view.text.clear();
    else if (upperName == u"ADD" && args.size() == 1)
        m_view.text +=
            (m_view.text.isEmpty() ? QString() : QStringLiteral("\r\n")) + args[0].value.toString();
    else
        return false;
    // Reached only after Clear or Add changed the text.
    parseMemoText(m_view);
    return true;
}

// Memo and Lines are two names for the same string-list object; the pointers are to members, so
// they live exactly as long as this view object.
ScriptObject* ViewScriptObject::child(const QString& name) {
    if (is(name, u"Font")) return &m_font;
    if (is(name, u"Frame")) return &m_frame;
    if (is(name, u"Memo") || is(name, u"Lines")) return &m_lines;
    return nullptr;
}

// Text is the memo source while Value reads printedText; Color and FillColor, and Frame.Typ and
// FrameTyp, are aliases for one field each.
bool ViewScriptObject::getProperty(const QString& name, Variant& value) {
    CompiledView& v = m_view;
    if (is(name, u"Text"))
        value = v.text;
    else if (is(name, u"Value"))
        value = v.printedText;
    else if (is(name, u"HAlign"))
        value = static_cast<int>(v.hAlign);
    else if (is(name, u"VAlign"))
        value = static_cast<int>(v.vAlign);
    else if (is(name, u"FileLink"))
        value = v.fileLink;
    else if (is(name, u"Visible"))
        value = v.visible;
    else if (is(name, u"Left"))
        value = v.left;
    else if (is(name, u"Top"))
        value = v.top;
    else if (is(name, u"Width"))
        value = v.width;
    else if (is(name, u"Height"))
        value = v.height;
    else if (is(name, u"Name"))
        value = v.name;
    else if (is(name, u"Color") || is(name, u"FillColor"))
        value = v.fillColor;
    else if (is(name, u"Checked"))
        value = v.checked;
    else if (is(name, u"DataField"))
        value = v.dataField;
    else if (is(name, u"Frame.Typ") || is(name, u"FrameTyp"))
        value = v.frameTyp;
    else
        return false;
    return true;
}

// Name, Value and DataField are readable but have no branch here, so assigning them returns false.
// HAlign is clamped to 0..3 and VAlign to 0..2 before the cast, e.g. HAlign 7 becomes 3 and -1
// becomes 0. Assigning Text reparses the memo.
bool ViewScriptObject::setProperty(const QString& name, const Variant& value) {
    CompiledView& v = m_view;
    if (is(name, u"Text")) {
        v.text = value.toString();
        parseMemoText(v);
    } else if (is(name, u"HAlign"))
        v.hAlign = static_cast<TfrxHAlign>(std::clamp(value.toInt(), 0, 3));
    else if (is(name, u"VAlign"))
        v.vAlign = static_cast<TfrxVAlign>(std::clamp(value.toInt(), 0, 2));
    else if (is(name, u"FileLink"))
        v.fileLink = value.toString();
    else if (is(name, u"Visible"))
        v.visible = value.toBool();
    else if (is(name, u"Left"))
        v.left = value.toDouble();
    else if (is(name, u"Top"))
        v.top = value.toDouble();
    else if (is(name, u"Width"))
        v.width = value.toDouble();
    else if (is(name, u"Height"))
        v.height = value.toDouble();
    else if (is(name, u"Color") || is(name, u"FillColor"))
        v.fillColor = value.toInt();
    else if (is(name, u"Checked"))
        v.checked = value.toBool();
    else if (is(name, u"Frame.Typ") || is(name, u"FrameTyp"))
        v.frameTyp = value.toInt();
    else
        return false;
    return true;
}

// ---------------------------------------------------------------- bands

ScriptObject* BandScriptObject::child(const QString& name) {
    // Font is the band's only child; any other name gives nullptr.
    return is(name, u"Font") ? &m_font : nullptr;
}

// Top reads designTop; like Name it is read-only, since setProperty has no branch for either.
bool BandScriptObject::getProperty(const QString& name, Variant& value) {
    if (is(name, u"Visible"))
        value = m_band.visible;
    else if (is(name, u"Height"))
        value = m_band.height;
    else if (is(name, u"Top"))
        value = m_band.designTop;
    else if (is(name, u"Name"))
        value = m_band.name;
    else if (is(name, u"StartNewPage"))
        value = m_band.startNewPage;
    else
        return false;
    return true;
}

bool BandScriptObject::setProperty(const QString& name, const Variant& value) {
    if (is(name, u"Visible"))
        m_band.visible = value.toBool();
    else if (is(name, u"Height"))
        m_band.height = value.toDouble();
    else if (is(name, u"StartNewPage"))
        m_band.startNewPage = value.toBool();
    else
        return false;
    return true;
}

// Name can only be read; Visible is the one property setProperty accepts.
bool PageScriptObject::getProperty(const QString& name, Variant& value) {
    if (is(name, u"Visible"))
        value = m_page.visible;
    else if (is(name, u"Name"))
        value = m_page.name;
    else
        return false;
    return true;
}

bool PageScriptObject::setProperty(const QString& name, const Variant& value) {
    if (!is(name, u"Visible")) return false;
    m_page.visible = value.toBool();
    return true;
}

// ---------------------------------------------------------------- dialog controls

bool DialogControlScriptObject::getProperty(const QString& name, Variant& value) {
    DialogControlState& s = m_state;
    if (is(name, u"Text") || is(name, u"Lines"))
        value = s.text;
    else if (is(name, u"Caption"))
        value = s.caption;
    else if (is(name, u"Date"))
        value = Variant::fromDateTime(s.date);
    else if (is(name, u"Checked"))
        value = s.checked;
    else if (is(name, u"ItemIndex"))
        value = s.itemIndex;
    else if (is(name, u"Visible"))
        value = s.visible;
    else if (is(name, u"Enabled"))
        value = s.enabled;
    else if (is(name, u"ModalResult"))
        value = s.modalResult;
    else if (is(name, u"Name"))
        value = s.name;
    else
        return false;
    return true;
}

bool DialogControlScriptObject::setProperty(const QString& name, const Variant& value) {
    DialogControlState& s = m_state;
    if (is(name, u"Text") || is(name, u"Lines"))
        s.text = value.toString();
    else if (is(name, u"Caption"))
        s.caption = value.toString();
    else if (is(name, u"Date"))
        s.date = value.toDouble();
    else if (is(name, u"Checked"))
        s.checked = value.toBool();
    else if (is(name, u"ItemIndex")) {
        s.itemIndex = value.toInt();
        // The text follows the selection only for an index inside items, e.g. with three items
        // ItemIndex 1 copies items[1] into text, while -1 or 3 store the index and leave text as
        // it was.
        if (s.itemIndex >= 0 && s.itemIndex < s.items.size()) s.text = s.items[s.itemIndex];
    } else if (is(name, u"Visible"))
        s.visible = value.toBool();
    else if (is(name, u"Enabled"))
        s.enabled = value.toBool();
    else if (is(name, u"ModalResult"))
        s.modalResult = value.toInt();
    else
        return false;
    return true;
}

// ---------------------------------------------------------------- engine and report

bool EngineScriptObject::getProperty(const QString& name, Variant& value) {
    // Read-only values taken live from the engine; FreeSpace is also offered as a method that
    // fills result.
    if (is(name, u"CurY"))
        value = m_engine.curY();
    else if (is(name, u"FreeSpace"))
        value = m_engine.freeSpace();
    else if (is(name, u"PageNo"))
        value = m_engine.pageNo();
    else if (is(name, u"TotalPages"))
        value = m_engine.totalPages();
    else
        return false;
    return true;
}

bool EngineScriptObject::setProperty(const QString& name, const Variant& value) {
    // CurY is the only engine property a script may assign.
    if (!is(name, u"CurY")) return false;
    m_engine.setCurY(value.toDouble());
    return true;
}

// Only FreeSpace sets result; the other methods leave it untouched, and unknown names return false
// so the caller can report them.
bool EngineScriptObject::callMethod(const QString& upperName, const std::vector<ScriptValue>& args,
                                    ScriptValue& result) {
    if (upperName == u"NEWPAGE")
        m_engine.newPage();
    else if (upperName == u"NEWCOLUMN")
        m_engine.newColumn();
    else if (upperName == u"SHOWBAND") {
        // Exactly one argument is required, checked before any lookup.
        if (args.size() != 1) throw Exception(QStringLiteral("ShowBand erwartet ein Band"));
        CompiledBand* band = nullptr;
        // A band object is resolved through its Name property and anything else is converted to a
        // string and used as the name, so ShowBand(Band1) and ShowBand('Band1') reach the same
        // band.
        if (auto* o = dynamic_cast<BandScriptObject*>(args[0].object)) {
            Variant n;
            o->getProperty(QStringLiteral("Name"), n);
            band = m_engine.bandByName(n.toString());
        } else {
            band = m_engine.bandByName(args[0].value.toString());
        }
        // bandByName gives null for an unknown name; this becomes an exception the script run sees
        // instead of a null dereference.
        if (!band) throw Exception(QStringLiteral("ShowBand: unbekanntes Band"));
        m_engine.showBand(*band);
    } else if (upperName == u"FREESPACE")
        result = Variant(m_engine.freeSpace());
    else
        return false;
    return true;
}

// An unknown name reads as Null and still returns true, so reading an unset variable never fails.
bool VariablesScriptObject::getIndexed(const Variant& index, Variant& value) {
    if (!m_store.variable(index.toString(), value)) value = Variant::Null();
    return true;
}

// Every assignment is passed to the store and reported as handled.
bool VariablesScriptObject::setIndexed(const Variant& index, const Variant& value) {
    m_store.setVariable(index.toString(), value);
    return true;
}

// Engine is a borrowed object, Variables an owned member; any other name gives nullptr.
ScriptObject* ReportScriptObject::child(const QString& name) {
    if (is(name, u"Engine")) return &m_engine;
    if (is(name, u"Variables")) return &m_variables;
    return nullptr;
}

} // namespace quandor
