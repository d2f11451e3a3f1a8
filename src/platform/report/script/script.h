#pragma once

// The report script language: a Pascal-like language for report scripts (procedures, a main
// begin ... end. block) and for the [expression] parts of memo texts. Texts are parsed once
// into a tree; a ScriptContext evaluates the trees as often as needed.

#include "platform/report/script/scripterror.h"
#include "platform/report/script/scripthost.h"
#include "platform/rtl/variant.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace quandor {

namespace script {
struct Expr;
struct ProgramNode;
class Runtime;
struct ScriptExpressionAccess;
} // namespace script

// One parsed expression ("<Kunden.\"Betrag\"> * 1.19", "Page#", "Runden(X, 2)").
class ScriptExpression {
  public:
    ScriptExpression() = default;
    // line/column where the text starts inside a larger text, for error positions.
    static ScriptExpression parse(const QString& text, int firstLine = 1, int firstColumn = 1);
    bool isValid() const { return m_node != nullptr; }
    const QString& text() const { return m_text; }
    // The name when the expression is one plain identifier (a band name in SUM(x, Band)).
    QString plainName() const;

  private:
    friend class script::Runtime;
    friend struct script::ScriptExpressionAccess;
    std::shared_ptr<const script::Expr> m_node;
    QString m_text;
};

// One parsed program: global variables, procedures and functions, and the main block.
class ScriptProgram {
  public:
    ScriptProgram() = default;
    static ScriptProgram parse(const QString& text);
    bool isValid() const { return m_node != nullptr; }
    bool hasRoutine(const QString& name) const;
    QStringList routineNames() const;

  private:
    friend class ScriptContext;
    friend class script::Runtime;
    std::shared_ptr<const script::ProgramNode> m_node;
};

// How an [expression #format] part prints its value.
struct InlineFormat {
    enum class Kind { None, Numeric, DateTime, Boolean };
    Kind kind = Kind::None;
    QString format; // "%2,2f", ",0.00", "dd.mm.yyyy", "Nein,Ja" (false text first)
    QString apply(const Variant& value) const;
    // "#n%2,2f" style text after the '#'; Kind::None when the text names no kind.
    static InlineFormat parse(const QString& textAfterHash);
};

// A memo text: literal parts and [expression] parts, each with its inline format.
class MemoText {
  public:
    struct Part {
        QString literal;             // text before the expression (or the whole tail)
        ScriptExpression expression; // invalid for a trailing literal
        InlineFormat format;
        QString expressionText; // as written between the brackets, format included
    };
    // Raises EScriptSyntaxError with the position inside the text. The delimiters may be
    // longer than one character ("<%", "%>").
    static MemoText parse(const QString& text, const QString& open = QStringLiteral("["),
                          const QString& close = QStringLiteral("]"));
    const std::vector<Part>& parts() const { return m_parts; }

  private:
    std::vector<Part> m_parts;
};

// Printf-like formatting as the run time's Format does: %d %u %f %n %m %e %g %s %x with
// width, precision and "-". A ',' before the precision prints a comma as decimal separator.
QString FormatPercent(const QString& format, const std::vector<Variant>& args);

// State of one running report script: the program's global variables, the host that answers
// references, and the evaluation of expressions and memo texts against both.
class ScriptContext {
  public:
    explicit ScriptContext(ScriptHost* host = nullptr);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    void setHost(ScriptHost* host);
    ScriptHost* host() const;

    // Installs a program and sets its global variables to their initial values.
    void setProgram(const ScriptProgram& program);
    const ScriptProgram& program() const;
    // Runs the program's main block (nothing when it has none).
    void runMain();
    // Calls a procedure or function of the program (an event handler with its Sender).
    ScriptValue call(const QString& name, const std::vector<ScriptValue>& args = {});

    ScriptValue evaluateValue(const ScriptExpression& expression);
    Variant evaluate(const ScriptExpression& expression);
    QString evaluate(const MemoText& text);
    // Parses and evaluates in one step (tests, one-off conditions).
    Variant evaluate(const QString& expression);

    // Global variables: the program's and any the caller adds.
    void setVariable(const QString& name, const Variant& value);
    bool hasVariable(const QString& name) const;
    Variant variable(const QString& name) const;
    // The global variables that hold plain values, by upper-case name; those holding objects
    // are left out (they belong to one run's objects). setVariable takes each back.
    QHash<QString, Variant> globalValues() const;

    // Deepest nesting of script calls before a run-time error (runaway recursion).
    static constexpr int MaxCallDepth = 256;
    // Loop rounds and routine calls one entry from the host (a handler, an expression, the
    // main block) may take before it ends with a run-time error: an endless loop would
    // otherwise hang the program. Far beyond what a report's script does per event.
    static constexpr qint64 DefaultStepLimit = 100'000'000;
    void setStepLimit(qint64 steps);
    // Longest text '+' makes; beyond it a run-time error instead of exhausting memory.
    static constexpr qsizetype MaxStringLength = 64'000'000;

  private:
    std::unique_ptr<script::Runtime> m_runtime;
};

} // namespace quandor
