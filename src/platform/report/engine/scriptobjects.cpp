#include "platform/report/engine/scriptobjects.h"

#include "platform/rtl/exception.h"

namespace quandor {

namespace {
bool is(const QString& name, const char16_t* what) {
    return name.compare(QStringView(what), Qt::CaseInsensitive) == 0;
}
} // namespace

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

ScriptObject* ViewScriptObject::child(const QString& name) {
    return is(name, u"Font") ? &m_font : nullptr;
}

bool ViewScriptObject::getProperty(const QString& name, Variant& value) {
    CompiledView& v = m_view;
    if (is(name, u"Text") || is(name, u"Memo"))
        value = v.text;
    else if (is(name, u"Value"))
        value = v.printedText;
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

bool ViewScriptObject::setProperty(const QString& name, const Variant& value) {
    CompiledView& v = m_view;
    if (is(name, u"Text") || is(name, u"Memo")) {
        v.text = value.toString();
        parseMemoText(v);
    } else if (is(name, u"Visible"))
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
    return is(name, u"Font") ? &m_font : nullptr;
}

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
    if (!is(name, u"CurY")) return false;
    m_engine.setCurY(value.toDouble());
    return true;
}

bool EngineScriptObject::callMethod(const QString& upperName, const std::vector<ScriptValue>& args,
                                    ScriptValue& result) {
    if (upperName == u"NEWPAGE")
        m_engine.newPage();
    else if (upperName == u"NEWCOLUMN")
        m_engine.newColumn();
    else if (upperName == u"SHOWBAND") {
        if (args.size() != 1) throw Exception(QStringLiteral("ShowBand erwartet ein Band"));
        CompiledBand* band = nullptr;
        if (auto* o = dynamic_cast<BandScriptObject*>(args[0].object)) {
            Variant n;
            o->getProperty(QStringLiteral("Name"), n);
            band = m_engine.bandByName(n.toString());
        } else {
            band = m_engine.bandByName(args[0].value.toString());
        }
        if (!band) throw Exception(QStringLiteral("ShowBand: unbekanntes Band"));
        m_engine.showBand(*band);
    } else if (upperName == u"FREESPACE")
        result = Variant(m_engine.freeSpace());
    else
        return false;
    return true;
}

ScriptObject* ReportScriptObject::child(const QString& name) {
    return is(name, u"Engine") ? &m_engine : nullptr;
}

} // namespace quandor
