#pragma once

// Concrete tree nodes (internal). The parser builds them; evaluator.cpp runs them.

#include "platform/report/script/ast.h"

namespace quandor::script {

struct LiteralExpr : Expr {
    Variant value;
    ScriptValue eval(Runtime&) const override { return value; }
};

// A bare name: a variable, a routine without arguments, a system variable, a report
// variable or object, a constant.
struct NameExpr : Expr {
    QString name;
    QString upper;
    ScriptValue eval(Runtime& rt) const override;
    const QString* identifier() const override { return &name; }
};

// <Name> or <Page#>
struct RefVariableExpr : Expr {
    QString name;
    QString upper;
    ScriptValue eval(Runtime& rt) const override;
};

// <Dataset."Field">, Dataset."Field"
struct FieldExpr : Expr {
    QString dataset;
    QString field;
    ScriptValue eval(Runtime& rt) const override;
};

// Object.Property
struct MemberExpr : Expr {
    ExprPtr object;
    QString name;
    QString upper;
    ScriptValue eval(Runtime& rt) const override;
};

// Name(args): script routine, intrinsic, global-unit method, aggregate, host function or
// type cast, resolved at run time (the global unit may change between runs).
struct CallExpr : Expr {
    QString name;
    QString upper;
    std::vector<ExprPtr> args;
    std::vector<QString> argTexts; // source of each argument (aggregates hand it on)
    ScriptValue eval(Runtime& rt) const override;

    // Kept lookup of a global-unit method, renewed when the unit changes.
    mutable quint64 cachedGeneration = 0;
    mutable const ScriptMethod* cachedMethod = nullptr;
};

// Object.Method(args)
struct MethodCallExpr : Expr {
    ExprPtr object;
    QString name;
    QString upper;
    std::vector<ExprPtr> args;
    ScriptValue eval(Runtime& rt) const override;
};

// Value[index] on texts and arrays
struct IndexExpr : Expr {
    ExprPtr base;
    std::vector<ExprPtr> indexes;
    ScriptValue eval(Runtime& rt) const override;
};

// [a, b, c] (an array; a single [x] is x itself, as converted reports write [ds."F"])
struct BracketExpr : Expr {
    std::vector<ExprPtr> items;
    ScriptValue eval(Runtime& rt) const override;
};

enum class UnOp { Neg, Plus, Not };
struct UnaryExpr : Expr {
    UnOp op;
    ExprPtr operand;
    ScriptValue eval(Runtime& rt) const override;
};

enum class BinOp {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    In
};
struct BinaryExpr : Expr {
    BinOp op;
    ExprPtr left;
    ExprPtr right;
    ScriptValue eval(Runtime& rt) const override;
};

// ---- statements

struct CompoundStmt : Stmt {
    std::vector<StmtPtr> items;
    Flow exec(Runtime& rt) const override;
};

struct AssignStmt : Stmt {
    ExprPtr target; // NameExpr, MemberExpr or IndexExpr
    ExprPtr value;
    Flow exec(Runtime& rt) const override;
};

// A call or a method invocation used as a statement (Engine.NewPage; MyProc;)
struct CallStmt : Stmt {
    ExprPtr call;
    Flow exec(Runtime& rt) const override;
};

struct IfStmt : Stmt {
    ExprPtr condition;
    StmtPtr thenPart;
    StmtPtr elsePart;
    Flow exec(Runtime& rt) const override;
};

struct WhileStmt : Stmt {
    ExprPtr condition;
    StmtPtr body;
    Flow exec(Runtime& rt) const override;
};

struct RepeatStmt : Stmt {
    std::vector<StmtPtr> body;
    ExprPtr condition;
    Flow exec(Runtime& rt) const override;
};

struct ForStmt : Stmt {
    QString variable;
    QString upper;
    ExprPtr from;
    ExprPtr to;
    bool downto = false;
    StmtPtr body;
    Flow exec(Runtime& rt) const override;
};

struct CaseStmt : Stmt {
    struct Label {
        ExprPtr low;
        ExprPtr high; // null unless a range a..b
    };
    struct Branch {
        std::vector<Label> labels;
        StmtPtr body;
    };
    ExprPtr selector;
    std::vector<Branch> branches;
    std::vector<StmtPtr> elsePart;
    bool hasElse = false;
    Flow exec(Runtime& rt) const override;
};

struct WithStmt : Stmt {
    std::vector<ExprPtr> objects;
    StmtPtr body;
    Flow exec(Runtime& rt) const override;
};

struct TryStmt : Stmt {
    std::vector<StmtPtr> body;
    std::vector<StmtPtr> handler; // except part
    std::vector<StmtPtr> finallyPart;
    bool isFinally = false;
    Flow exec(Runtime& rt) const override;
};

struct ExitStmt : Stmt {
    Flow exec(Runtime&) const override { return Flow::Exit; }
};

struct LoopControlStmt : Stmt {
    Flow flow;
    Flow exec(Runtime&) const override { return flow; }
};

struct RaiseStmt : Stmt {
    ExprPtr message; // null re-raises the current error
    Flow exec(Runtime& rt) const override;
};

struct EmptyStmt : Stmt {
    Flow exec(Runtime&) const override { return Flow::Normal; }
};

} // namespace quandor::script
