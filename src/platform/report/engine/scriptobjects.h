/*
 * Declares the script-side wrappers over a run's objects; each holds a reference, not a copy, so
 * the view, band, page, dialog state, engine or store it wraps must outlive it. Compound wrappers
 * own their sub-wrappers as members, built in the constructor over the same underlying object, and
 * return their addresses from child(). EngineControl and VariableStore are abstract interfaces, so
 * the script objects depend only on those calls and not on a concrete engine or store.
 */
#pragma once

// The report's objects as scripts see them during a run: views, bands, dialog controls, the
// engine and the report. They read and change the run copy, never the design.

#include "platform/report/engine/compiledreport.h"
#include "platform/report/engine/dialogrunner.h"
#include "platform/report/script/scripthost.h"

#include <memory>

namespace quandor {

// What Engine.* in a script reaches.
class EngineControl {
  public:
    virtual ~EngineControl() = default;
    virtual double curY() const = 0;
    virtual void setCurY(double y) = 0;
    virtual double freeSpace() const = 0;
    virtual void showBand(CompiledBand& band) = 0;
    virtual void newPage() = 0;
    virtual void newColumn() = 0;
    virtual int pageNo() const = 0;
    virtual int totalPages() const = 0;
    // May return nullptr for an unknown name; EngineScriptObject turns that into an exception.
    virtual CompiledBand* bandByName(const QString& name) const = 0;
};

// Script view of a TfrxFont, shared by views and bands; it offers properties only, no children or
// methods.
class FontScriptObject : public ScriptObject {
  public:
    explicit FontScriptObject(TfrxFont& font) : m_font(font) {}
    QString scriptClassName() const override { return QStringLiteral("TFont"); }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    // Refers into the owner's font, so every write lands in the view or band directly.
    TfrxFont& m_font;
};

// Frame of a view: Typ, Color, Width.
class FrameScriptObject : public ScriptObject {
  public:
    explicit FrameScriptObject(CompiledView& view) : m_view(view) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxFrame"); }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    CompiledView& m_view;
};

// The text of a memo as a string list (Memo1.Memo.Text, Memo1.Lines).
class MemoLinesScriptObject : public ScriptObject {
  public:
    explicit MemoLinesScriptObject(CompiledView& view) : m_view(view) {}
    QString scriptClassName() const override { return QStringLiteral("TStrings"); }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;
    bool callMethod(const QString& upperName, const std::vector<ScriptValue>& args,
                    ScriptValue& result) override;

  private:
    CompiledView& m_view;
};

// Wraps any view; scriptClassName reports the view's own className, so one wrapper type serves
// every kind of view.
class ViewScriptObject : public ScriptObject {
  public:
    // The three sub-objects wrap the same view m_view refers to; m_view is declared first, so it
    // is bound before they are built.
    explicit ViewScriptObject(CompiledView& view)
        : m_view(view), m_font(view.font), m_frame(view), m_lines(view) {}
    QString scriptClassName() const override { return m_view.className; }
    ScriptObject* child(const QString& name) override;
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    CompiledView& m_view;
    FontScriptObject m_font;
    FrameScriptObject m_frame;
    MemoLinesScriptObject m_lines;
};

class PageScriptObject : public ScriptObject {
  public:
    explicit PageScriptObject(CompiledPage& page) : m_page(page) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxReportPage"); }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    CompiledPage& m_page;
};

// Named constants of report scripts (haRight, vaCenter, clRed, ...); false for other names.
bool scriptConstant(const QString& name, Variant& value);

class BandScriptObject : public ScriptObject {
  public:
    explicit BandScriptObject(CompiledBand& band) : m_band(band), m_font(band.font) {}
    // Needs band.source to be set, since the class name is read through it.
    QString scriptClassName() const override { return m_band.source->className(); }
    ScriptObject* child(const QString& name) override;
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    CompiledBand& m_band;
    FontScriptObject m_font;
};

class DialogControlScriptObject : public ScriptObject {
  public:
    explicit DialogControlScriptObject(DialogControlState& state) : m_state(state) {}
    // The class name comes from the state, so one wrapper type serves every kind of dialog
    // control.
    QString scriptClassName() const override { return m_state.className; }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;

  private:
    DialogControlState& m_state;
};

// Engine.* for scripts: four readable properties of which only CurY is writable, plus the methods
// NewPage, NewColumn, ShowBand and FreeSpace.
class EngineScriptObject : public ScriptObject {
  public:
    explicit EngineScriptObject(EngineControl& engine) : m_engine(engine) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxEngine"); }
    bool getProperty(const QString& name, Variant& value) override;
    bool setProperty(const QString& name, const Variant& value) override;
    bool callMethod(const QString& upperName, const std::vector<ScriptValue>& args,
                    ScriptValue& result) override;

  private:
    EngineControl& m_engine;
};

// The report variables of a run: values set by the script come before the report's own.
class VariableStore {
  public:
    virtual ~VariableStore() = default;
    virtual bool variable(const QString& name, Variant& value) = 0;
    virtual void setVariable(const QString& name, const Variant& value) = 0;
};

// Report.Variables['Name'], read and assigned.
class VariablesScriptObject : public ScriptObject {
  public:
    explicit VariablesScriptObject(VariableStore& store) : m_store(store) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxVariables"); }
    bool getIndexed(const Variant& index, Variant& value) override;
    bool setIndexed(const Variant& index, const Variant& value) override;

  private:
    VariableStore& m_store;
};

class ReportScriptObject : public ScriptObject {
  public:
    // The engine wrapper is borrowed and must outlive this object; the variables wrapper is built
    // here over the given store.
    ReportScriptObject(EngineScriptObject& engine, VariableStore& variables)
        : m_engine(engine), m_variables(variables) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxReport"); }
    ScriptObject* child(const QString& name) override;

  private:
    EngineScriptObject& m_engine;
    VariablesScriptObject m_variables;
};

} // namespace quandor
