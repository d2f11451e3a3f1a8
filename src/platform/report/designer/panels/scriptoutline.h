#pragma once

// Where things are in a report script: its procedures and functions, and the main block. Read
// with the script language's own tokens, so comments and strings never count.

#include <QString>
#include <QStringList>
#include <vector>

namespace quandor {

struct ScriptRoutine {
    QString name;
    bool isFunction = false;
    int offset = 0; // of the "procedure"/"function" word
    int line = 1;   // 1-based
};

struct ScriptOutline {
    std::vector<ScriptRoutine> routines;
    int mainBegin = -1; // offset of the main block's "begin"; -1 when there is none
    const ScriptRoutine* find(const QString& name) const; // ignoring case
    QStringList names() const;
};

// Reads as far as the text can be read (an unfinished comment or string ends the outline).
ScriptOutline outlineScript(const QString& text);

// The text with an empty event handler `procedure Name(Sender: TfrxComponent)` placed before
// the main block (or at the end, with a main block, when there is none).
QString addEventHandler(const QString& text, const QString& name);

} // namespace quandor
