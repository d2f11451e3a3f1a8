#pragma once

// Tokens of the script language (internal to the script folder).

#include <QString>
#include <vector>

namespace quandor::script {

enum class Tok {
    End,
    Ident,
    Integer,
    Float,
    String,   // '...' with '' and #13 codes
    DqString, // "..." (a field name after a dot, a string elsewhere)
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    Assign,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwBegin,
    KwCase,
    KwConst,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwExit,
    KwFinally,
    KwFor,
    KwFunction,
    KwIf,
    KwIn,
    KwIs,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOr,
    KwOut,
    KwProcedure,
    KwProgram,
    KwRaise,
    KwRepeat,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor
};

struct Token {
    Tok kind = Tok::End;
    QString text; // identifier as written, string value, number text
    qint64 intValue = 0;
    double floatValue = 0;
    int offset = 0; // into the source
    int length = 0;
    int line = 1;
    int column = 1;
};

class Lexer {
  public:
    // line/column of the first character, so parts of a larger text report their real place.
    explicit Lexer(const QString& source, int firstLine = 1, int firstColumn = 1);

    Token next(); // EScriptSyntaxError on an unterminated string or comment, a stray char
    // Restart reading at an offset (after a reference scanned by hand).
    void seek(int offset);
    const QString& source() const { return m_src; }
    void positionOf(int offset, int& line, int& column) const;
    // The offset just behind the '>' that closes the '<' at offset, or -1.
    int matchAngle(int offset) const;

  private:
    void skipBlanksAndComments();
    [[noreturn]] void fail(const QString& reason, int offset) const;

    QString m_src;
    int m_pos = 0;
    int m_firstLine;
    int m_firstColumn;
    std::vector<int> m_lineStarts;
};

QString tokenName(Tok kind);

} // namespace quandor::script
