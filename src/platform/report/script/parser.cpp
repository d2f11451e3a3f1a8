/*
 * Builds the script tree of nodes.h by recursive descent over the lexer's tokens, with one token
 * of look-ahead in m_tok. The three functions at the end are the entry points: a single
 * expression, a whole program of globals, routines and an optional main block, and a method head
 * for the global unit. Binary operators come from binaryLevel over three precedence levels, then
 * factor, primary and postfix. A <...> reference is cut out with matchAngle and read by a probe
 * lexer or a nested Parser that keeps the real line and column. DepthGuard and kMaxChain bound
 * recursion so that deep or long input ends in EScriptSyntaxError.
 */
#include "platform/report/script/lexer.h"
#include "platform/report/script/nodes.h"
#include <optional>

namespace quandor::script {

namespace {

bool isKeyword(Tok k) {
    // Relies on every keyword enumerator coming after KwAnd in Tok; postfix uses it to allow a
    // keyword as a member name after a dot.
    return k >= Tok::KwAnd;
}

// Operators in one row build a tree as deep as the row is long; evaluating (and freeing)
// it recurses that deep, so a row has a limit far beyond any real report expression.
constexpr int kMaxChain = 2000;

class Parser {
  public:
    Parser(const QString& text, int firstLine, int firstColumn)
        : m_lex(text, firstLine, firstColumn) {
        // Loads the first token, so a lexing error in it already raises from the constructor.
        advance();
    }

    ExprPtr wholeExpression() {
        ExprPtr e = expression();
        // report files carry memo expressions written like statements: "[SUM(x, Band, 1);]"
        while (accept(Tok::Semicolon)) {
        }
        if (m_tok.kind != Tok::End) unexpected();
        return e;
    }

    std::shared_ptr<ProgramNode> program();
    ScriptDeclaration declaration();

    const Token& token() const { return m_tok; }

  private:
    void advance() { m_tok = m_lex.next(); }
    bool is(Tok k) const { return m_tok.kind == k; }
    bool accept(Tok k) {
        if (m_tok.kind != k) return false;
        advance();
        return true;
    }
    void expect(Tok k) {
        if (m_tok.kind != k)
            error(
                QStringLiteral("%1 erwartet, aber %2 gefunden").arg(tokenName(k), describe(m_tok)));
        advance();
    }
    QString describe(const Token& t) const {
        if (t.kind == Tok::End) return tokenName(Tok::End);
        // Strings are named by their kind, not by their content.
        if (t.kind == Tok::String || t.kind == Tok::DqString) return tokenName(t.kind);
        return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    }
    [[noreturn]] void error(const QString& reason) const { error(reason, m_tok); }
    // "Unerwartetes '2'", "Unerwartetes Textende", but "Unerwartete Zeichenkette"
    [[noreturn]] void unexpected() const {
        const bool feminine = m_tok.kind == Tok::String || m_tok.kind == Tok::DqString;
        error((feminine ? QStringLiteral("Unerwartete %1") : QStringLiteral("Unerwartetes %1"))
                  .arg(describe(m_tok)));
    }
    [[noreturn]] void error(const QString& reason, const Token& at) const {
        throw EScriptSyntaxError(reason, at.line, at.column);
    }
    QString identifier(const QString& what) {
        // Only Tok::Ident passes; a keyword in this place fails with the given description of what
        // was expected.
        if (m_tok.kind != Tok::Ident)
            error(QStringLiteral("%1 erwartet, aber %2 gefunden").arg(what, describe(m_tok)));
        QString name = m_tok.text;
        advance();
        return name;
    }
    // Expression nodes are shared pointers because a node can be used in more than one place, for
    // example one init expression for all names of a var group; statements get unique owners
    // through makeStmt.
    template <class T> std::shared_ptr<T> make(const Token& at) {
        auto n = std::make_shared<T>();
        n->line = at.line;
        n->column = at.column;
        return n;
    }
    template <class T> std::unique_ptr<T> makeStmt(const Token& at) {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->column = at.column;
        return n;
    }

    // expressions
    ExprPtr expression();
    ExprPtr binaryLevel(int level);
    ExprPtr factor();
    ExprPtr primary();
    ExprPtr postfix(ExprPtr base);
    ExprPtr reference();
    std::vector<ExprPtr> argumentList(Tok close);

    // statements
    StmtPtr statement();
    std::vector<StmtPtr> statementList();
    StmtPtr compound();
    QString typeName();
    void varSection(std::vector<VarDecl>& into, bool constSection);
    std::shared_ptr<Routine> routine();
    void parameterList(std::vector<ScriptParameter>& params);
    Variant constantValue();

    Lexer m_lex;
    Token m_tok;
    // Nesting counter shared by all DepthGuards of this parser; reference() hands it to the
    // sub-parser so nesting inside <...> counts as well.
    int m_depth = 0;
};

// Deeply nested text ("((((...") must end in an error, not in a stack overflow.
class DepthGuard {
  public:
    DepthGuard(int& depth, const Token& at) : m_depth(depth) {
        // The count goes back down before throwing because the destructor does not run when the
        // constructor throws.
        if (++m_depth > 200) {
            --m_depth;
            throw EScriptSyntaxError(QStringLiteral("Ausdruck zu tief verschachtelt"), at.line,
                                     at.column);
        }
    }
    ~DepthGuard() { --m_depth; }

  private:
    int& m_depth;
};

// Binary operators by precedence level, loosest first; factor() is the level below the last.
constexpr int kOperatorLevels = 3;

std::optional<BinOp> binaryOperator(int level, Tok kind) {
    switch (level) {
    case 0:
        switch (kind) {
        case Tok::Eq:
            return BinOp::Eq;
        case Tok::NotEq:
            return BinOp::NotEq;
        case Tok::Less:
            return BinOp::Less;
        case Tok::Greater:
            return BinOp::Greater;
        case Tok::LessEq:
            return BinOp::LessEq;
        case Tok::GreaterEq:
            return BinOp::GreaterEq;
        case Tok::KwIn:
            return BinOp::In;
        default:
            // A token that is no operator of this level ends the chain in binaryLevel.
            return std::nullopt;
        }
    case 1:
        switch (kind) {
        case Tok::Plus:
            return BinOp::Add;
        case Tok::Minus:
            return BinOp::Sub;
        case Tok::KwOr:
            return BinOp::Or;
        case Tok::KwXor:
            return BinOp::Xor;
        default:
            return std::nullopt;
        }
    default:
        switch (kind) {
        case Tok::Star:
            return BinOp::Mul;
        case Tok::Slash:
            return BinOp::Div;
        case Tok::KwDiv:
            return BinOp::IntDiv;
        case Tok::KwMod:
            return BinOp::Mod;
        case Tok::KwAnd:
            return BinOp::And;
        case Tok::KwShl:
            return BinOp::Shl;
        case Tok::KwShr:
            return BinOp::Shr;
        default:
            return std::nullopt;
        }
    }
}

ExprPtr Parser::expression() {
    DepthGuard guard(m_depth, m_tok);
    return binaryLevel(0);
}

// Left-associative chain of one precedence level; long chains are bounded so that the
// evaluator's recursion over the tree stays shallow enough.
ExprPtr Parser::binaryLevel(int level) {
    // The operand is the next tighter level, or factor below the last level.
    auto operand = [&] { return level + 1 < kOperatorLevels ? binaryLevel(level + 1) : factor(); };
    ExprPtr left = operand();
    // Left-associative: "a - b - c" builds (a - b) - c. The check runs before each turn, so a row
    // may hold at most 2000 operators; the 2001st turn fails even when no operator follows.
    for (int chain = 0;; ++chain) {
        if (chain > kMaxChain) error(QStringLiteral("Ausdruck zu lang"));
        const std::optional<BinOp> op = binaryOperator(level, m_tok.kind);
        if (!op) return left;
        // Each BinaryExpr takes the place of its operator token.
        const Token at = m_tok;
        advance();
        auto b = make<BinaryExpr>(at);
        b->op = *op;
        b->left = left;
        b->right = operand();
        left = b;
    }
}

ExprPtr Parser::factor() {
    DepthGuard guard(m_depth, m_tok);
    const Token at = m_tok;
    UnOp op;
    // Unary signs and not bind tighter than any binary operator: "-a * b" is (-a) * b and "not a =
    // b" is (not a) = b. Each prefix recurses through factor and uses one depth level.
    switch (m_tok.kind) {
    case Tok::KwNot:
        op = UnOp::Not;
        break;
    case Tok::Minus:
        op = UnOp::Neg;
        break;
    case Tok::Plus:
        op = UnOp::Plus;
        break;
    default:
        return postfix(primary());
    }
    advance();
    auto u = make<UnaryExpr>(at);
    u->op = op;
    u->operand = factor();
    return u;
}

std::vector<ExprPtr> Parser::argumentList(Tok close) {
    std::vector<ExprPtr> args;
    // An empty list is only allowed as the closing token right away; a trailing comma fails in
    // expression().
    if (accept(close)) return args;
    do {
        args.push_back(expression());
    } while (accept(Tok::Comma));
    expect(close);
    return args;
}

ExprPtr Parser::primary() {
    const Token at = m_tok;
    switch (m_tok.kind) {
    case Tok::Integer: {
        auto l = make<LiteralExpr>(at);
        // Values that fit in int become int, others 64 bits: 3000000000 stays qint64. A minus sign
        // is a UnaryExpr, so -2147483648 negates the qint64 2147483648.
        if (at.intValue >= std::numeric_limits<int>::min() &&
            at.intValue <= std::numeric_limits<int>::max())
            l->value = Variant(static_cast<int>(at.intValue));
        else
            l->value = Variant(at.intValue);
        advance();
        return l;
    }
    case Tok::Float: {
        auto l = make<LiteralExpr>(at);
        l->value = Variant(at.floatValue);
        advance();
        return l;
    }
    case Tok::String:
    case Tok::DqString: {
        auto l = make<LiteralExpr>(at);
        l->value = Variant(at.text);
        advance();
        return l;
    }
    case Tok::KwNil: {
        advance();
        // nil gives a literal that holds a default Variant.
        return make<LiteralExpr>(at);
    }
    case Tok::LParen: {
        advance();
        ExprPtr e = expression();
        expect(Tok::RParen);
        // Parentheses leave no node; the inner expression is returned.
        return e;
    }
    case Tok::LBracket: {
        advance();
        auto b = make<BracketExpr>(at);
        // A BracketExpr is built even for a single item.
        b->items = argumentList(Tok::RBracket);
        return b;
    }
    case Tok::Less:
        // binaryLevel consumes a '<' that follows an operand as a comparison, so only a '<' where
        // an operand is expected starts a reference.
        return reference();
    case Tok::Ident: {
        const QString upper = at.text.toUpper();
        advance();
        // true, false and null are recognised here by name, without regard to case, and are not
        // keywords.
        if (upper == u"TRUE" || upper == u"FALSE") {
            auto l = make<LiteralExpr>(at);
            l->value = Variant(upper == u"TRUE");
            return l;
        }
        if (upper == u"NULL") {
            auto l = make<LiteralExpr>(at);
            l->value = Variant::Null();
            return l;
        }
        if (at.kind == Tok::Ident && m_tok.kind == Tok::Dot) {
            // Dataset."Field" without angle brackets
            const Token save = m_tok;
            advance();
            if (m_tok.kind == Tok::DqString) {
                auto f = make<FieldExpr>(at);
                f->dataset = at.text;
                f->field = m_tok.text;
                advance();
                return f;
            }
            // No field followed: rewind the lexer to the dot and read it again, so postfix sees
            // the Dot.
            m_lex.seek(save.offset);
            advance();
        }
        if (m_tok.kind == Tok::LParen) {
            advance();
            auto c = make<CallExpr>(at);
            c->name = at.text;
            c->upper = upper;
            // Only these five names keep the source text of their arguments for the evaluator.
            const bool aggregate = upper == u"SUM" || upper == u"COUNT" || upper == u"MIN" ||
                                   upper == u"MAX" || upper == u"AVG";
            if (!aggregate) {
                c->args = argumentList(Tok::RParen);
                return c;
            }
            // aggregates hand their arguments on as texts too
            if (accept(Tok::RParen)) return c;
            for (;;) {
                const int start = m_tok.offset;
                c->args.push_back(expression());
                // m_tok is now the comma or ')', so the slice runs from the argument's first token
                // to just before it, trimmed: "SUM(<ds."F">, Band1)" keeps "<ds."F">" and "Band1".
                c->argTexts.push_back(m_lex.source().mid(start, m_tok.offset - start).trimmed());
                if (!accept(Tok::Comma)) break;
            }
            expect(Tok::RParen);
            return c;
        }
        auto n = make<NameExpr>(at);
        n->name = at.text;
        n->upper = upper;
        return n;
    }
    default:
        break;
    }
    // Reached only by tokens that cannot start an operand.
    error(QStringLiteral("Ausdruck erwartet, aber %1 gefunden").arg(describe(m_tok)));
}

ExprPtr Parser::postfix(ExprPtr base) {
    // Applies ".name", ".name(args)", "."Field"" and "[indexes]" from left to right under the same
    // limit of 2000 as binaryLevel; Obj.Items[0].Name becomes Member(Index(Member(Obj, Items), 0),
    // Name).
    for (int chain = 0;; ++chain) {
        if (chain > kMaxChain) error(QStringLiteral("Ausdruck zu lang"));
        const Token at = m_tok;
        if (accept(Tok::Dot)) {
            if (m_tok.kind == Tok::DqString) {
                const QString* name = base->identifier();
                // Only a base that offers an identifier can stand before a quoted field name;
                // ds."Amount" gives FieldExpr(ds, Amount).
                if (!name) error(QStringLiteral("Datenquelle vor Feldnamen erwartet"));
                auto f = make<FieldExpr>(at);
                f->dataset = *name;
                f->field = m_tok.text;
                advance();
                base = f;
                continue;
            }
            if (m_tok.kind != Tok::Ident && !isKeyword(m_tok.kind))
                error(QStringLiteral("Name nach '.' erwartet, aber %1 gefunden")
                          .arg(describe(m_tok)));
            const Token nameTok = m_tok;
            advance();
            if (accept(Tok::LParen)) {
                auto m = make<MethodCallExpr>(nameTok);
                m->object = base;
                m->name = nameTok.text;
                m->upper = nameTok.text.toUpper();
                m->args = argumentList(Tok::RParen);
                base = m;
            } else {
                auto m = make<MemberExpr>(nameTok);
                m->object = base;
                m->name = nameTok.text;
                m->upper = nameTok.text.toUpper();
                base = m;
            }
        } else if (m_tok.kind == Tok::LBracket) {
            advance();
            auto ix = make<IndexExpr>(at);
            ix->base = base;
            ix->indexes = argumentList(Tok::RBracket);
            // "x[]" fails at the '['.
            if (ix->indexes.empty()) error(QStringLiteral("Index erwartet"), at);
            base = ix;
        } else {
            return base;
        }
    }
}

// <Name>, <Dataset."Field"> or <any expression> (an aggregate such as <SUM(<ds."F">)>)
ExprPtr Parser::reference() {
    const Token at = m_tok;
    const int end = m_lex.matchAngle(at.offset);
    if (end < 0) error(QStringLiteral("Verweis ohne schließendes '>'"));
    // end points just behind the '>', so the inner text is end - offset - 2 long: "<Page#>" at
    // offset 0 gives end 7 and inner "Page#".
    const QString inner = m_lex.source().mid(at.offset + 1, end - at.offset - 2);
    int line, column;
    // The inner text starts one character after '<'; its position is passed on so errors inside
    // point into the full text.
    m_lex.positionOf(at.offset + 1, line, column);

    ExprPtr result;
    {
        Lexer probe(inner, line, column);
        const Token t0 = probe.next();
        if (t0.kind == Tok::Ident) {
            const Token t1 = probe.next();
            // A single name gives RefVariableExpr.
            if (t1.kind == Tok::End) {
                auto r = make<RefVariableExpr>(at);
                r->name = t0.text;
                r->upper = t0.text.toUpper();
                result = r;
            } else if (t1.kind == Tok::Dot) {
                const Token t2 = probe.next();
                // A name, a dot and a quoted or plain field name give FieldExpr, so <ds.F> and
                // <ds."F"> read alike.
                if ((t2.kind == Tok::DqString || t2.kind == Tok::Ident) &&
                    probe.next().kind == Tok::End) {
                    auto f = make<FieldExpr>(at);
                    f->dataset = t0.text;
                    f->field = t2.text;
                    result = f;
                }
            }
        }
    }
    if (!result) {
        if (inner.trimmed().isEmpty()) error(QStringLiteral("Leerer Verweis <>"));
        // Anything else is read as a whole expression, nested references included, and uses the
        // depth already reached.
        Parser sub(inner, line, column);
        sub.m_depth = m_depth;
        result = sub.wholeExpression();
    }
    // The main lexer resumes behind the closing '>', so the inner text is never read as tokens of
    // this parser.
    m_lex.seek(end);
    advance();
    return result;
}

// ---- statements

std::vector<StmtPtr> Parser::statementList() {
    std::vector<StmtPtr> list;
    for (;;) {
        // Statements are separated by ';'. Since statement() gives an EmptyStmt in front of a
        // closing keyword, "begin a; end" holds a and one empty statement.
        list.push_back(statement());
        if (!accept(Tok::Semicolon)) break;
    }
    return list;
}

StmtPtr Parser::compound() {
    const Token at = m_tok;
    expect(Tok::KwBegin);
    auto c = makeStmt<CompoundStmt>(at);
    c->items = statementList();
    expect(Tok::KwEnd);
    return c;
}

StmtPtr Parser::statement() {
    DepthGuard guard(m_depth, m_tok);
    const Token at = m_tok;
    switch (m_tok.kind) {
    case Tok::KwBegin:
        return compound();
    case Tok::KwIf: {
        advance();
        auto s = makeStmt<IfStmt>(at);
        s->condition = expression();
        expect(Tok::KwThen);
        // The innermost if takes an else, so in "if a then if b then x else y" y belongs to "if
        // b".
        s->thenPart = statement();
        if (accept(Tok::KwElse)) s->elsePart = statement();
        return s;
    }
    case Tok::KwWhile: {
        advance();
        auto s = makeStmt<WhileStmt>(at);
        s->condition = expression();
        expect(Tok::KwDo);
        s->body = statement();
        return s;
    }
    case Tok::KwRepeat: {
        advance();
        auto s = makeStmt<RepeatStmt>(at);
        // repeat takes a statement list without begin/end.
        s->body = statementList();
        expect(Tok::KwUntil);
        s->condition = expression();
        return s;
    }
    case Tok::KwFor: {
        advance();
        auto s = makeStmt<ForStmt>(at);
        s->variable = identifier(QStringLiteral("Schleifenvariable"));
        s->upper = s->variable.toUpper();
        expect(Tok::Assign);
        s->from = expression();
        // downto or to picks the direction; anything else fails at expect(KwTo).
        if (accept(Tok::KwDownto))
            s->downto = true;
        else
            expect(Tok::KwTo);
        s->to = expression();
        expect(Tok::KwDo);
        s->body = statement();
        return s;
    }
    case Tok::KwCase: {
        advance();
        auto s = makeStmt<CaseStmt>(at);
        s->selector = expression();
        expect(Tok::KwOf);
        // Branches end at else or end; a ';' after the last branch is allowed because the loop
        // condition is checked again after it.
        while (!is(Tok::KwElse) && !is(Tok::KwEnd)) {
            CaseStmt::Branch branch;
            do {
                CaseStmt::Label label;
                label.low = expression();
                // Labels are values or ranges a..b separated by commas: "1, 3..5: x" gives labels
                // 1 and 3..5 for one branch.
                if (accept(Tok::DotDot)) label.high = expression();
                branch.labels.push_back(std::move(label));
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            branch.body = statement();
            s->branches.push_back(std::move(branch));
            if (!accept(Tok::Semicolon)) break;
        }
        if (accept(Tok::KwElse)) {
            s->hasElse = true;
            s->elsePart = statementList();
        }
        expect(Tok::KwEnd);
        return s;
    }
    case Tok::KwWith: {
        advance();
        auto s = makeStmt<WithStmt>(at);
        do {
            s->objects.push_back(expression());
        } while (accept(Tok::Comma));
        expect(Tok::KwDo);
        s->body = statement();
        return s;
    }
    case Tok::KwTry: {
        advance();
        auto s = makeStmt<TryStmt>(at);
        s->body = statementList();
        // A try block has either a finally part or an except part, never both.
        if (accept(Tok::KwFinally)) {
            s->isFinally = true;
            s->finallyPart = statementList();
        } else {
            expect(Tok::KwExcept);
            s->handler = statementList();
        }
        expect(Tok::KwEnd);
        return s;
    }
    case Tok::KwExit: {
        advance();
        if (accept(Tok::LParen)) {
            // Exit(value) sets the function result first
            auto block = makeStmt<CompoundStmt>(at);
            auto assign = makeStmt<AssignStmt>(at);
            auto target = make<NameExpr>(at);
            target->name = QStringLiteral("Result");
            target->upper = QStringLiteral("RESULT");
            assign->target = target;
            assign->value = expression();
            expect(Tok::RParen);
            block->items.push_back(std::move(assign));
            block->items.push_back(makeStmt<ExitStmt>(at));
            return block;
        }
        return makeStmt<ExitStmt>(at);
    }
    case Tok::KwRaise: {
        advance();
        auto s = makeStmt<RaiseStmt>(at);
        // The message is optional; at a token that ends a statement none is read, and a bare raise
        // keeps message null.
        if (!is(Tok::Semicolon) && !is(Tok::KwEnd) && !is(Tok::KwElse) && !is(Tok::KwUntil) &&
            !is(Tok::KwExcept) && !is(Tok::KwFinally) && !is(Tok::End))
            s->message = expression();
        return s;
    }
    case Tok::Semicolon:
    case Tok::KwEnd:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
    case Tok::KwElse:
        // The token is not consumed, so the caller's ';' or closing keyword still ends the list.
        return makeStmt<EmptyStmt>(at);
    case Tok::Ident:
    case Tok::LBracket:
        break;
    default:
        error(QStringLiteral("Anweisung erwartet, aber %1 gefunden").arg(describe(m_tok)));
    }

    ExprPtr target = postfix(primary());
    if (is(Tok::Assign)) {
        const Token assignTok = m_tok;
        // Only names, members and indexed values can take a value; the error points at the
        // statement start.
        if (!dynamic_cast<const NameExpr*>(target.get()) &&
            !dynamic_cast<const MemberExpr*>(target.get()) &&
            !dynamic_cast<const IndexExpr*>(target.get()))
            error(QStringLiteral("Dieser Ausdruck kann keinen Wert erhalten"), at);
        advance();
        auto s = makeStmt<AssignStmt>(assignTok);
        // The assignment takes the place of the statement's first token, not of ':='.
        s->line = at.line;
        s->column = at.column;
        s->target = target;
        s->value = expression();
        return s;
    }
    if (auto n = dynamic_cast<const NameExpr*>(target.get())) {
        // break and continue are plain names turned into loop control here; "Break := 1" is
        // checked first and stays an assignment.
        if (n->upper == u"BREAK" || n->upper == u"CONTINUE") {
            auto s = makeStmt<LoopControlStmt>(at);
            s->flow = n->upper == u"BREAK" ? Flow::Break : Flow::Continue;
            return s;
        }
    }
    // Other expressions such as "[x]" or a field reference cannot stand alone as a statement.
    if (!dynamic_cast<const NameExpr*>(target.get()) &&
        !dynamic_cast<const MemberExpr*>(target.get()) &&
        !dynamic_cast<const CallExpr*>(target.get()) &&
        !dynamic_cast<const MethodCallExpr*>(target.get()))
        error(QStringLiteral("Anweisung erwartet"), at);
    auto s = makeStmt<CallStmt>(at);
    s->call = target;
    return s;
}

QString Parser::typeName() {
    // "array[...] of T" gives "array": the bounds are skipped by counting brackets and the element
    // type is read and dropped.
    if (accept(Tok::KwArray)) {
        QString name = QStringLiteral("array");
        if (accept(Tok::LBracket)) {
            // bounds are not kept: arrays are dynamic variant arrays here
            int depth = 1;
            while (depth > 0) {
                if (is(Tok::End)) error(QStringLiteral("']' erwartet"));
                if (is(Tok::LBracket)) ++depth;
                if (is(Tok::RBracket)) --depth;
                advance();
            }
        }
        expect(Tok::KwOf);
        typeName();
        return name;
    }
    QString name = identifier(QStringLiteral("Typname"));
    // Dotted type names are joined: "a.b" gives "a.b".
    while (accept(Tok::Dot))
        name += QLatin1Char('.') + identifier(QStringLiteral("Typname"));
    return name;
}

void Parser::varSection(std::vector<VarDecl>& into, bool constSection) {
    // var a, b: Integer = 1;   const X = 5;
    do {
        std::vector<VarDecl> group;
        do {
            VarDecl d;
            d.line = m_tok.line;
            d.column = m_tok.column;
            d.name = identifier(QStringLiteral("Variablenname"));
            d.upper = d.name.toUpper();
            group.push_back(std::move(d));
        } while (accept(Tok::Comma));
        QString type;
        if (accept(Tok::Colon))
            type = typeName();
        else if (!constSection)
            expect(Tok::Colon);
        ExprPtr init;
        if (accept(Tok::Eq))
            init = expression();
        else if (constSection)
            expect(Tok::Eq);
        for (auto& d : group) {
            d.typeName = type;
            d.init = init;
            into.push_back(std::move(d));
        }
        expect(Tok::Semicolon);
    } while (is(Tok::Ident));
}

Variant Parser::constantValue() {
    const bool negative = accept(Tok::Minus);
    const Token t = m_tok;
    advance();
    switch (t.kind) {
    case Tok::Integer:
        // A constant integer stays qint64 even when small, unlike literals in primary(); "-3"
        // gives qint64 -3.
        return negative ? Variant(-t.intValue) : Variant(t.intValue);
    case Tok::Float:
        return Variant(negative ? -t.floatValue : t.floatValue);
    case Tok::String:
    case Tok::DqString:
        if (!negative) return Variant(t.text);
        break;
    case Tok::Ident:
        if (!negative && t.text.compare(u"true", Qt::CaseInsensitive) == 0) return Variant(true);
        if (!negative && t.text.compare(u"false", Qt::CaseInsensitive) == 0) return Variant(false);
        break;
    case Tok::KwNil:
        if (!negative) return Variant::Null();
        break;
    default:
        break;
    }
    // Strings, true, false and nil take no minus; the error points at the token after the sign.
    error(QStringLiteral("Konstante erwartet"), t);
}

void Parser::parameterList(std::vector<ScriptParameter>& params) {
    // Groups "a, b : T" separated by ';' or ',' ("Anzahl : Variant, Code : Variant").
    if (accept(Tok::RParen)) return;
    // Called after '(' is read. var or out makes the whole group by reference, const is read and
    // dropped. In "var a: T, b: T" only a is by reference, because each group reads its own
    // modifier.
    for (;;) {
        bool byRef = false;
        if (accept(Tok::KwVar) || accept(Tok::KwOut))
            byRef = true;
        else
            accept(Tok::KwConst);
        std::vector<ScriptParameter> group;
        for (;;) {
            ScriptParameter p;
            p.name = identifier(QStringLiteral("Parametername"));
            p.byReference = byRef;
            group.push_back(std::move(p));
            if (!accept(Tok::Comma)) break;
        }
        // Type and default are optional and apply to every name of the group: "a, b: Integer = 0"
        // gives both the default 0; names without ':' get an empty type and no default.
        if (accept(Tok::Colon)) {
            const QString type = typeName();
            bool hasDefault = false;
            Variant def;
            if (accept(Tok::Eq)) {
                hasDefault = true;
                def = constantValue();
            }
            for (auto& p : group) {
                p.typeName = type;
                p.hasDefault = hasDefault;
                p.defaultValue = def;
            }
        }
        for (auto& p : group)
            params.push_back(std::move(p));
        if (accept(Tok::RParen)) return;
        if (!accept(Tok::Semicolon) && !accept(Tok::Comma))
            error(QStringLiteral("')' erwartet, aber %1 gefunden").arg(describe(m_tok)));
    }
}

std::shared_ptr<Routine> Parser::routine() {
    const Token at = m_tok;
    auto r = std::make_shared<Routine>();
    r->isFunction = at.kind == Tok::KwFunction;
    r->line = at.line;
    r->column = at.column;
    advance();
    r->name = identifier(QStringLiteral("Name der Routine"));
    r->upper = r->name.toUpper();
    if (accept(Tok::LParen)) parameterList(r->params);
    // The result type of a script function is read but not kept.
    if (r->isFunction && accept(Tok::Colon)) typeName();
    expect(Tok::Semicolon);
    // var and const sections may alternate before the body.
    for (;;) {
        if (accept(Tok::KwVar))
            varSection(r->locals, false);
        else if (accept(Tok::KwConst))
            varSection(r->locals, true);
        else
            break;
    }
    if (is(Tok::KwProcedure) || is(Tok::KwFunction))
        error(QStringLiteral("Verschachtelte Routinen werden nicht unterstützt"));
    // The body is begin ... end followed by ';'.
    r->body = compound();
    expect(Tok::Semicolon);
    return r;
}

std::shared_ptr<ProgramNode> Parser::program() {
    auto p = std::make_shared<ProgramNode>();
    // A program header and a uses list are read and their names dropped.
    if (accept(Tok::KwProgram)) {
        identifier(QStringLiteral("Programmname"));
        expect(Tok::Semicolon);
    }
    if (accept(Tok::KwUses)) {
        do {
            if (is(Tok::String) || is(Tok::DqString))
                advance();
            else
                identifier(QStringLiteral("Unitname"));
        } while (accept(Tok::Comma));
        expect(Tok::Semicolon);
    }
    for (;;) {
        if (accept(Tok::KwVar)) {
            varSection(p->globals, false);
        } else if (accept(Tok::KwConst)) {
            varSection(p->globals, true);
        } else if (is(Tok::KwProcedure) || is(Tok::KwFunction)) {
            // Taken before routine() so a duplicate is reported at its procedure or function
            // keyword.
            const Token at = m_tok;
            auto r = routine();
            // Names are compared in upper case, so "Foo" and "FOO" clash; routineOrder keeps each
            // name as written in the order found.
            if (p->routines.contains(r->upper))
                error(QStringLiteral("Routine '%1' ist schon definiert").arg(r->name), at);
            p->routineOrder.append(r->name);
            const QString key = r->upper;
            p->routines.insert(key, std::move(r));
        } else {
            break;
        }
    }
    if (is(Tok::KwBegin)) {
        p->main = compound();
        // the rest after "end." is not part of the program
        if (is(Tok::Dot)) return p; // not advanced: what follows may not even lex
    }
    if (!is(Tok::End)) unexpected();
    return p;
}

ScriptDeclaration Parser::declaration() {
    ScriptDeclaration d;
    // The head must start with function or procedure. "function Runden (Value, NK : Variant):
    // double" gives a function with two Variant parameters and result type "double".
    if (is(Tok::KwFunction))
        d.isFunction = true;
    else if (!is(Tok::KwProcedure))
        error(QStringLiteral("'function' oder 'procedure' erwartet"));
    advance();
    d.name = identifier(QStringLiteral("Name"));
    if (accept(Tok::LParen)) parameterList(d.parameters);
    if (d.isFunction) {
        // A function needs ':' and a result type; a procedure has none.
        expect(Tok::Colon);
        d.resultType = typeName();
    }
    // One trailing ';' is allowed, and nothing may follow it.
    accept(Tok::Semicolon);
    if (!is(Tok::End)) unexpected();
    return d;
}

} // namespace

ExprPtr parseExpressionText(const QString& text, int firstLine, int firstColumn) {
    Parser p(text, firstLine, firstColumn);
    // Text of only blanks and comments fails at the given first line and column.
    if (p.token().kind == Tok::End)
        throw EScriptSyntaxError(QStringLiteral("Leerer Ausdruck"), firstLine, firstColumn);
    return p.wholeExpression();
}

std::shared_ptr<const ProgramNode> parseProgramText(const QString& text) {
    Parser p(text, 1, 1);
    return p.program();
}

ScriptDeclaration parseDeclarationText(const QString& text) {
    Parser p(text, 1, 1);
    return p.declaration();
}

} // namespace quandor::script
