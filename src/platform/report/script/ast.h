#pragma once

// Syntax tree and run-time state of the script language (internal to the script folder).

#include "platform/report/script/globalunit.h"
#include "platform/report/script/script.h"

#include <QHash>
#include <deque>
#include <memory>
#include <vector>

namespace quandor::script {

class Runtime;

struct Node {
    int line = 0;
    int column = 0;
    virtual ~Node() = default;
};

struct Expr : Node {
    virtual ScriptValue eval(Runtime& rt) const = 0;
    // Plain identifier name, when the expression is one.
    virtual const QString* identifier() const { return nullptr; }
};
using ExprPtr = std::shared_ptr<const Expr>;

enum class Flow { Normal, Break, Continue, Exit };

struct Stmt : Node {
    virtual Flow exec(Runtime& rt) const = 0;
};
using StmtPtr = std::unique_ptr<const Stmt>;

struct VarDecl {
    QString name;
    QString upper;
    QString typeName;
    ExprPtr init; // may be null
    int line = 0;
    int column = 0;
};

struct Routine {
    QString name;
    QString upper;
    bool isFunction = false;
    std::vector<ScriptParameter> params;
    std::vector<VarDecl> locals;
    StmtPtr body;
    int line = 0;
    int column = 0;
};

struct ProgramNode {
    std::vector<VarDecl> globals;
    QHash<QString, std::shared_ptr<const Routine>> routines; // upper-case name
    QStringList routineOrder;
    StmtPtr main; // null when the text has no main block
};

// Initial value of a variable declared with a type name.
Variant initialValueFor(const QString& typeName);

struct Frame {
    const Routine* routine = nullptr;
    QHash<QString, Variant> locals;             // upper-case name; params, locals and RESULT
    QHash<QString, ScriptObject*> objectLocals; // parameters holding objects (Sender)
};

class Runtime {
  public:
    explicit Runtime(ScriptHost* host) : host(host) {}

    ScriptHost* host;
    ScriptProgram program;
    QHash<QString, Variant> globals;     // upper-case name
    QHash<QString, QString> globalNames; // upper -> as declared
    std::deque<Frame> frames;
    QHash<QString, ScriptObject*> globalObjects; // global variables holding objects
    QString lastError;                           // message of the error being handled
    std::vector<ScriptObject*> withObjects;
    int depth = 0;
    // Loop rounds and routine calls since the outermost entry from the host began; beyond
    // stepLimit the run ends with an error (an endless loop would hang the program).
    qint64 steps = 0;
    qint64 stepLimit = 0;
    int entries = 0;

    [[noreturn]] void fail(const Node& at, const QString& message) const;
    void step(const Node& at) {
        if (++steps > stepLimit) stepLimitReached(at);
    }
    [[noreturn]] void stepLimitReached(const Node& at) const;

    // Name lookups; each returns false when the name is not of that kind.
    bool readVariable(const QString& upper, ScriptValue& out) const;
    bool writeVariable(const QString& upper, const Variant& value);
    const Routine* findRoutine(const QString& upper) const;

    ScriptValue callRoutine(const Node& at, const Routine& routine,
                            const std::vector<ExprPtr>* argExprs,
                            const std::vector<ScriptValue>& args);
    bool writeValue(const QString& upper, const ScriptValue& value);
    Variant callMethod(const Node& at, const ScriptMethod& method, ScriptObject* instance,
                       const QString& className, std::vector<Variant> args);
    Variant toVariant(const Node& at, const ScriptValue& v) const;
    ScriptValue evalValue(const Expr& expression);
};

// Access to the internals of the public handles.
struct ScriptExpressionAccess {
    static ScriptExpression make(ExprPtr node, QString text) {
        ScriptExpression e;
        e.m_node = std::move(node);
        e.m_text = std::move(text);
        return e;
    }
    static const Expr* node(const ScriptExpression& e) { return e.m_node.get(); }
};

// Parser entry points (parser.cpp).
ExprPtr parseExpressionText(const QString& text, int firstLine, int firstColumn);
std::shared_ptr<const ProgramNode> parseProgramText(const QString& text);
ScriptDeclaration parseDeclarationText(const QString& text);

} // namespace quandor::script
