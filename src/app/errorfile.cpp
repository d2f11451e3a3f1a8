/*
 * Collects a run's errors in an in-memory table and writes them as Windows-1252 text for the host
 * program. The table has one row per heading, with a 50-character heading and a memo of messages.
 * AddError opens the table when needed and either extends a known heading's text or appends a row.
 * ErrorText renders the rows in table order. WriteErrorFile writes the requested file; when that
 * throws, it records the failure in the table and writes everything to QUANDOR.ER3 in the program
 * folder instead.
 */
#include "app/errorfile.h"

#include "platform/rtl/exception.h"

#include <cstdio>

namespace quandor {

namespace {

const QString kKopf = QStringLiteral("Kopf");
const QString kText = QStringLiteral("Text");

void writeText(const QString& fileName, const QString& text) {
    TStringList lines;
    lines.SetText(text);
    lines.SaveToFile(fileName, TextEncoding::Windows1252); // the host reads its code page
}

} // namespace

void DefineErrorTable(TkbmMemTable& errors) {
    errors.FieldDefs().Add(kKopf, ftString, 50);
    errors.FieldDefs().Add(kText, ftMemo);
}

void AddError(TkbmMemTable& errors, const QString& heading, const QString& message) {
    // The table is opened here on demand; ErrorText instead returns empty text for a closed table.
    if (!errors.Active()) errors.Open();
    // Located by hand: the search must compare with case, and the table is small.
    bool found = false;
    errors.First();
    while (!errors.Eof()) {
        // The heading is cut to the field's 50 characters before comparing, so two headings that
        // agree in their first 50 characters share one row.
        if (errors.FieldByName(kKopf).AsString() == heading.left(50)) {
            found = true;
            break;
        }
        errors.Next();
    }
    if (found) {
        errors.Edit();
    } else {
        errors.Append();
        errors.FieldByName(kKopf).SetAsString(heading.left(50));
    }
    TField& text = errors.FieldByName(kText);
    QString t = text.AsString();
    // Messages of a row are joined by CR LF; the first one gets no separator in front.
    if (!t.isEmpty()) t += QStringLiteral("\r\n");
    text.SetAsString(t + message);
    errors.Post();
}

QString ErrorText(TkbmMemTable& errors) {
    QString text;
    if (!errors.Active()) return text;
    errors.First();
    // A row "[Druck]" with text "x" renders as CR LF, "[Druck]", CR LF, "x", CR LF, so rows are
    // separated by an empty line.
    while (!errors.Eof()) {
        text += QStringLiteral("\r\n") + errors.FieldByName(kKopf).AsString() +
                QStringLiteral("\r\n") + errors.FieldByName(kText).AsString() +
                QStringLiteral("\r\n");
        errors.Next();
    }
    return text;
}

QString DefaultErrorFileName(const QString& exePath) {
    // exePath is expected with its final separator, as the main window's program folder path has
    // it.
    return exePath + QStringLiteral("QUANDOR.ER3");
}

QString ErrorFileNameOf(const TStringList& commandList, const QString& exePath) {
    const QString name = commandList.Values(QStringLiteral("ErrorFilename")).trimmed();
    // An ErrorFilename of only spaces counts as none.
    return name.isEmpty() ? DefaultErrorFileName(exePath) : name;
}

ErrorFileResult WriteErrorFile(TkbmMemTable& errors, const QString& fileName,
                               const QString& exePath) {
    ErrorFileResult result;
    try {
        writeText(fileName, ErrorText(errors));
        result.fileName = fileName;
        return result;
    } catch (const Exception& e) {
        // failed keeps the requested name even when the fallback then succeeds.
        result.failed = fileName;
        std::fprintf(stderr, "quandor: %s\n", qPrintable(e.message()));
        const QString fallback = DefaultErrorFileName(exePath);
        // When the requested file already is the default there is no second try, and fileName
        // stays empty.
        if (fallback == fileName) return result;
        // The extra block lands in the table itself, so the fallback file and any later ErrorText
        // include it.
        AddError(
            errors, QStringLiteral("[Fehlerdatei]"),
            QStringLiteral("Die Fehlerdatei '%1' konnte nicht geschrieben werden.").arg(fileName));
    }
    try {
        // A failing fallback is only reported on standard error; fileName then stays empty.
        writeText(DefaultErrorFileName(exePath), ErrorText(errors));
        result.fileName = DefaultErrorFileName(exePath);
        std::fprintf(stderr, "quandor: Fehler stehen in %s\n", qPrintable(result.fileName));
    } catch (const Exception& e) {
        std::fprintf(stderr, "quandor: %s\n", qPrintable(e.message()));
    }
    return result;
}

} // namespace quandor
