// The code page: a script that does not parse shows the error at its line and column; a jump
// to an event handler adds it before the main block when it is missing; the events the
// report's objects name are listed, a missing procedure marked.
#include "platform/report/designer/panels/scripteditor.h"

#include "panelfixture.h"
#include "platform/report/designer/panels/scriptoutline.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace quandor::test {
namespace {

TEST(ScriptEditor, CheckShowsTheParsersErrorAtItsLineAndColumn) {
    const struct {
        const char* script;
        int line;
        int column;
    } rows[] = {
        {"procedure A;\r\nbegin\r\n  X := ;\r\nend;\r\n\r\nbegin\r\nend.", 3, 8},
        {"begin\r\n  ShowMessage('offen);\r\nend.", 2, 15},
        {"begin\r\n  X := 1\r\n  Y := 2;\r\nend.", 3, 3},
    };
    for (const auto& row : rows) {
        ScriptEditor editor;
        editor.setScript(QString::fromLatin1(row.script));
        EXPECT_FALSE(editor.check()) << row.script;
        EXPECT_EQ(editor.errorLine(), row.line) << row.script;
        EXPECT_TRUE(editor.message().startsWith(
            QStringLiteral("Zeile %1, Spalte %2: ").arg(row.line).arg(row.column)))
            << editor.message().toStdString();
        // The cursor moves to the error's line; blockNumber counts from zero, hence the added one.
        EXPECT_EQ(editor.editor()->textCursor().blockNumber() + 1, row.line);
    }
    ScriptEditor editor;
    editor.setScript(QStringLiteral("begin\r\n  X := 1;\r\nend."));
    // Going through the action runs the same check, and success resets errorLine to 0.
    editor.checkAction()->trigger();
    EXPECT_EQ(editor.errorLine(), 0);
    EXPECT_EQ(editor.message().toStdString(), "Das Skript ist fehlerfrei.");
}

TEST(ScriptEditor, ShowErrorMarksTheLineTheDesignerNames) {
    ScriptEditor editor;
    editor.setScript(QStringLiteral("begin\r\n  A;\r\n  B;\r\nend."));
    editor.showError(3, 3, QStringLiteral("Unbekannter Bezeichner: B"));
    EXPECT_EQ(editor.errorLine(), 3);
    EXPECT_EQ(editor.editor()->extraSelections().size(), 1);
    EXPECT_EQ(editor.editor()->textCursor().blockNumber(), 2);
    EXPECT_EQ(editor.editor()->textCursor().positionInBlock(), 2);
    EXPECT_EQ(editor.message().toStdString(), "Zeile 3, Spalte 3: Unbekannter Bezeichner: B");
}

TEST(ScriptEditor, GotoProcedureAddsAMissingHandlerBeforeTheMainBlock) {
    ScriptEditor editor;
    // The only "procedure" here sits inside a brace comment, so no handler counts as present. The
    // new one goes between the comment and the main begin, followed by a blank line.
    editor.setScript(QStringLiteral("{ procedure Alt; }\r\nbegin\r\n\r\nend."));
    QSignalSpy changed(&editor, &ScriptEditor::scriptChanged);
    editor.gotoProcedure(QStringLiteral("Memo1OnBeforePrint"));
    EXPECT_EQ(editor.script().toStdString(),
              "{ procedure Alt; }\r\n"
              "procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n\r\nend;\r\n\r\n"
              "begin\r\n\r\nend.");
    EXPECT_GE(changed.count(), 1);
    // the cursor stands in the handler's body
    EXPECT_EQ(editor.editor()->textCursor().blockNumber() + 1, 4);
    EXPECT_TRUE(editor.check());
    // a second jump finds it
    const QString once = editor.script();
    // Lower case still finds the handler inserted above, so the lookup ignores case and nothing is
    // added twice.
    editor.gotoProcedure(QStringLiteral("memo1onbeforeprint"));
    EXPECT_EQ(editor.script(), once);

    // an empty script gets the handler and a main block
    ScriptEditor empty;
    empty.gotoProcedure(QStringLiteral("Page1OnBeforePrint"));
    EXPECT_EQ(empty.script().toStdString(),
              "procedure Page1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n\r\nend;\r\n\r\n"
              "begin\r\n\r\nend.");
    EXPECT_TRUE(empty.check());
}

TEST(ScriptEditor, TypingReportsAChangeLoadingDoesNot) {
    ScriptEditor editor;
    QSignalSpy changed(&editor, &ScriptEditor::scriptChanged);
    // Loading text does not emit scriptChanged; only the key click below does. The typed space
    // lands after "end.", and the loaded CRLF is kept.
    editor.setScript(QStringLiteral("begin\r\nend."));
    EXPECT_EQ(changed.count(), 0);
    editor.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.editor(), QStringLiteral(" "));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(editor.script().toStdString(), "begin\r\nend. ");
}

TEST(ScriptEditor, ListsTheEventsTheReportsObjectsName) {
    PanelReport r;
    r.report.setScriptText(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\n"
                                          "begin\r\nend;\r\n\r\nbegin\r\nend."));
    r.memo1->setProp(QStringLiteral("OnBeforePrint"), QStringLiteral("Memo1OnBeforePrint"));
    r.band->setProp(QStringLiteral("OnAfterPrint"), QStringLiteral("Fehlt"));
    ScriptEditor editor;
    editor.setReport(&r.report);
    editor.setScript(r.report.ScriptText());
    // Entries read Object.Event=Handler. Fehlt has no procedure in the script and is marked "
    // (fehlt)", while the memo's handler is found.
    EXPECT_EQ(editor.handledEvents().join(u'|').toStdString(),
              "MasterData1.OnAfterPrint=Fehlt (fehlt)|Memo1.OnBeforePrint=Memo1OnBeforePrint");
}

// The comment line and the string both contain "procedure" but yield no routine. The
// try/except/end and case/end blocks do not end Eins early.
TEST(ScriptOutline, FindsRoutinesAndTheMainBlockOutsideCommentsAndStrings) {
    const QString text = QStringLiteral(
        "var S: String;\n"
        "// procedure Kommentar;\n"
        "procedure Eins;\nbegin\n  S := 'procedure Text';\n  try\n  except\n  end;\nend;\n"
        "function Zwei(A: Integer): Integer;\nbegin\n  case A of 1: Result := 1; end;\nend;\n"
        "begin\n  Eins;\nend.");
    const ScriptOutline outline = outlineScript(text);
    EXPECT_EQ(outline.names().join(u',').toStdString(), "Eins,Zwei");
    // Routine lines count from one: Zwei's header is the tenth line of the text.
    EXPECT_EQ(outline.routines[1].line, 10);
    // mainBegin is a character offset, here the last begin, which opens the main block.
    EXPECT_EQ(outline.mainBegin, text.lastIndexOf(QLatin1String("begin")));
}

} // namespace
} // namespace quandor::test
