/*
 * Finds a script's top-level procedures and functions and the offset of its main begin. It reads
 * tokens from the script lexer instead of parsing, so unfinished scripts still outline. find looks
 * a routine up by name in any case. addEventHandler inserts a handler in front of the main block,
 * or appends both a handler and a main block when there is none.
 */
#include "platform/report/designer/panels/scriptoutline.h"

#include "platform/report/script/lexer.h"
#include "platform/report/script/scripterror.h"

namespace quandor {

using script::Tok;

const ScriptRoutine* ScriptOutline::find(const QString& name) const {
    for (const ScriptRoutine& r : routines)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

QStringList ScriptOutline::names() const {
    QStringList list;
    for (const ScriptRoutine& r : routines)
        list << r.name;
    return list;
}

ScriptOutline outlineScript(const QString& text) {
    ScriptOutline outline;
    script::Lexer lexer(text);
    // blocks opened by begin, try and case all close with end; the main block is the begin
    // at depth 0 whose end is followed by a dot
    int depth = 0;
    int openedAt = -1;
    bool afterEnd = false;
    try {
        for (script::Token t = lexer.next(); t.kind != Tok::End; t = lexer.next()) {
            // The main block is found when a top-level end is followed directly by a dot. It
            // starts at the outermost begin, try or case.
            if (afterEnd && t.kind == Tok::Dot) {
                outline.mainBegin = openedAt;
                break;
            }
            afterEnd = false;
            switch (t.kind) {
            case Tok::KwProcedure:
            case Tok::KwFunction: {
                const bool isFunction = t.kind == Tok::KwFunction;
                // The name token is consumed here. Only identifiers at depth 0 are recorded, so
                // routine keywords inside a block are not listed.
                const script::Token name = lexer.next();
                if (depth == 0 && name.kind == Tok::Ident)
                    outline.routines.push_back({name.text, isFunction, t.offset, t.line});
                break;
            }
            case Tok::KwBegin:
            case Tok::KwTry:
            case Tok::KwCase:
                if (depth++ == 0) openedAt = t.offset;
                break;
            case Tok::KwEnd:
                // A surplus end at depth 0 is ignored, and depth never goes negative.
                if (depth > 0 && --depth == 0) afterEnd = true;
                break;
            default:
                break;
            }
        }
    } catch (const EScriptSyntaxError&) {
        // an unfinished comment or string: what was read so far stands
    }
    return outline;
}

QString addEventHandler(const QString& text, const QString& name) {
    // "\r\n" is used when the text has any "\r\n" or is empty; otherwise "\n".
    const QString eol = text.contains(QLatin1String("\r\n")) || text.isEmpty()
                            ? QStringLiteral("\r\n")
                            : QStringLiteral("\n");
    const QString handler =
        QStringLiteral("procedure %1(Sender: TfrxComponent);%2begin%2%2end;%2").arg(name, eol);
    const ScriptOutline outline = outlineScript(text);
    if (outline.mainBegin >= 0) {
        QString out = text;
        out.insert(outline.mainBegin, handler + eol);
        return out;
    }
    QString out = text;
    // Without a main block, a missing final line end is added, then a blank line, the handler and
    // an empty main block. For example, "x" becomes "x", eol, eol, handler, eol, "begin", eol,
    // eol, "end.".
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += eol;
    if (!out.isEmpty()) out += eol;
    return out + handler + eol + QStringLiteral("begin") + eol + eol + QStringLiteral("end.");
}

} // namespace quandor
