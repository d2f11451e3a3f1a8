// Malformed texts name line and column; run-time failures stop with their message.

#include "fakehost.h"
#include "platform/report/script/globalunit.h"
#include "platform/report/script/script.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

// A text, whether it is a whole program or one expression, the expected 1-based line and column,
// and part of the reason; a null reasonPart means the text must parse.
struct SyntaxCase {
    const char16_t* text;
    bool program;
    int line;
    int column;
    const char16_t* reasonPart;
};

TEST(ScriptErrorsTest, SyntaxErrorsNameLineAndColumn) {
    // Columns count characters, a tab as one: "1 +" fails at 4, one past the end; "'abc" at 1,
    // where the string begins; "procedure p" at 25, the second procedure keyword, since names
    // clash regardless of case.
    const SyntaxCase cases[] = {
        {u"1 +", false, 1, 4, u"Ausdruck erwartet"},
        {u"(1 + 2", false, 1, 7, u"')' erwartet"},
        {u"'abc", false, 1, 1, u"Zeichenkette ohne Ende"},
        {u"1 2", false, 1, 3, u"Unerwartetes"},
        {u"1 'a'", false, 1, 3, u"Unerwartete Zeichenkette"},
        {u"<ds.\"F\"", false, 1, 1, u"'>'"},
        {u"Copy('a', 1", false, 1, 12, u"')' erwartet"},
        {u"a ? b", false, 1, 3, u"Unerwartetes Zeichen"},
        {u"#", false, 1, 1, u"Zeichencode"},
        {u"<>", false, 1, 1, u"Ausdruck erwartet"},
        {u"begin\n  x := ;\nend.", true, 2, 8, u"Ausdruck erwartet"},
        {u"begin\n  if x\nend.", true, 3, 1, u"'then' erwartet"},
        {u"var a: Integer\nbegin end.", true, 2, 1, u"';' erwartet"},
        {u"procedure P;\nbegin\n  x := 1\n", true, 4, 1, u"'end' erwartet"},
        {u"begin { never closed\nend.", true, 1, 7, u"Kommentar ohne Ende"},
        {u"begin\n\tx := 'a\nend.", true, 2, 7, u"Zeichenkette ohne Ende"},
        {u"begin 5; end.", true, 1, 7, u"Anweisung erwartet"},
        {u"begin end. ", true, 0, 0, nullptr}, // no error
        {u"procedure P; begin end; procedure p; begin end; begin end.", true, 1, 25,
         u"schon definiert"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            if (c.program)
                ScriptProgram::parse(text);
            else
                ScriptExpression::parse(text);
            EXPECT_EQ(c.reasonPart, nullptr) << "no error raised";
        } catch (const EScriptSyntaxError& e) {
            // A case meant to parse that raised an error stops the test here.
            ASSERT_NE(c.reasonPart, nullptr) << e.what();
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
            EXPECT_TRUE(e.reason().contains(QString::fromUtf16(c.reasonPart))) << e.what();
            // The message is the reason prefixed with "Zeile L, Spalte C: ".
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Zeile %1, Spalte %2: ").arg(c.line).arg(c.column)))
                << e.what();
        }
    }
}

TEST(ScriptErrorsTest, MemoTextErrorsPointIntoTheText) {
    // Positions count from the start of the whole memo text, with \r\n as one break: in "Summe: [1
    // +]" column 12 is the closing bracket where an expression was expected; an unclosed or empty
    // bracket is reported at its "[".
    const struct {
        const char16_t* text;
        int line;
        int column;
    } cases[] = {
        {u"Summe: [1 +]", 1, 12},
        {u"a\r\nb [Copy(]", 2, 9},
        {u"offen [Page#", 1, 7},
        {u"leer []", 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        try {
            MemoText::parse(QString::fromUtf16(c.text));
            ADD_FAILURE() << "no error";
        } catch (const EScriptSyntaxError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
}

struct RuntimeCase {
    const char16_t* expression;
    const char16_t* message;
    int column;
};

TEST(ScriptErrorsTest, RuntimeErrorsCarryTheMessageAndPlace) {
    fake::FakeHost host;
    // The host is left empty, so every field, variable and object lookup fails.
    ScriptContext context(&host);
    // The column marks the failing operator or name: "1 div 0" at 3, where div starts; "
    // StrToInt('1x')" at 3, after two spaces; "(1).Text" at 5, the name after the dot.
    const RuntimeCase cases[] = {
        {u"1 + Unbekannt", u"Unbekannter Bezeichner 'Unbekannt'", 5},
        {u"1 div 0", u"Division durch Null", 3},
        {u"1 / (2 - 2)", u"Division durch Null", 3},
        {u"<ds.\"Nix\">", u"Unbekanntes Datenfeld ds.\"Nix\"", 1},
        {u"<Nix>", u"Unbekannte Variable <Nix>", 1},
        {u"Gibtsnicht(1)", u"Unbekannte Funktion 'Gibtsnicht'", 1},
        {u"Copy('a')", u"Falsche Anzahl von Parametern für 'Copy'", 1},
        {u"  StrToInt('1x')", u"", 3},
        {u"IntToStr(Null)", u"Variante des Typs (Null) konnte nicht in Typ", 1},
        {u"'a' - 1", u"", 5},
        {u"X.Text", u"Unbekannter Bezeichner 'X'", 1},
        {u"(1).Text", u"'Text' verlangt ein Objekt", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expression).toStdString());
        try {
            context.evaluate(QString::fromUtf16(c.expression));
            ADD_FAILURE() << "no error";
        } catch (const EScriptRuntimeError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf16(c.message))) << e.what();
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(e.line(), 1) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
}

// An error raised by an added function stops the script; its message reaches the caller
// unchanged and statements after the failing one do not run.
TEST(ScriptErrorsTest, CallbackErrorStopsTheScriptWithItsMessage) {
    // Only the address of this static char is used, as the owner key.
    static const char owner = 0;
    ScriptGlobalUnit& unit = GlobalUnit();
    unit.setOwner(&owner);
    unit.addMethod(QStringLiteral("function Kaputt(V : Variant): string"),
                   [](ScriptObject*, const QString&, const QString&, const Variant&) -> Variant {
                       throw Exception(QStringLiteral("KELO-Funktion Fehler:innen"));
                   });
    unit.clearOwner();
    ScriptContext context;
    context.setProgram(ScriptProgram::parse(QStringLiteral(
        "var R: Integer;\nbegin\n  R := 1;\n  R := Length(Kaputt(1));\n  R := 3\nend.")));
    try {
        context.runMain();
        ADD_FAILURE() << "no error";
    } catch (const EScriptRuntimeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("KELO-Funktion Fehler:innen"));
        EXPECT_EQ(e.line(), 4);
        EXPECT_EQ(e.column(), 15);
    }
    // R keeps 1: the failing assignment stores nothing and the one after it never runs.
    EXPECT_EQ(context.variable(QStringLiteral("R")).toInt(), 1);
    unit.removeItems(&owner);
}

// Endless loops and call storms end with an error at the loop or call that went one step too
// far; an except block cannot keep them going; the next entry counts afresh.
TEST(ScriptErrorsTest, EndlessLoopsEndAtTheStepLimit) {
    const struct {
        const char16_t* program;
        int line;
        int column;
    } cases[] = {
        {u"begin\n  while True do ;\nend.", 2, 3},
        {u"begin\n  repeat\n  until False\nend.", 2, 3},
        {u"var I: Integer;\nbegin\n  for I := 1 to 2000000000 do ;\nend.", 3, 3},
        {u"var I: Integer;\nbegin\n  while True do\n    try I := 1 div 0; except end;\nend.", 3, 3},
        {u"procedure P(N: Integer);\nbegin\n  if N > 0 then begin P(N - 1); P(N - 1) end\n"
         u"end;\nbegin\n  P(30)\nend.",
         3, 23},
        {u"var I: Integer;\nbegin\n  try\n    while True do ;\n  except\n"
         u"    while True do ;\n  end\nend.",
         6, 5},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.program);
        SCOPED_TRACE(text.toStdString());
        ScriptContext context;
        context.setStepLimit(1000);
        context.setProgram(ScriptProgram::parse(text));
        try {
            context.runMain();
            ADD_FAILURE() << "no error";
        } catch (const EScriptRuntimeError& e) {
            // The limit is written with dots as thousands separators.
            EXPECT_EQ(e.message(), QStringLiteral("Skript abgebrochen: mehr als 1.000 "
                                                  "Schleifendurchläufe und Aufrufe "
                                                  "(Endlosschleife?)"));
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
    // Exactly at the limit the run ends normally, and each entry starts from nothing.
    ScriptContext context;
    context.setStepLimit(1000);
    context.setProgram(ScriptProgram::parse(QStringLiteral(
        "var I, N: Integer;\nprocedure Count;\nbegin\n  for I := 1 to 999 do N := N + 1\n"
        "end;\nbegin\nend.")));
    // Each Count takes 999 loop steps plus its own call, 1000 in all; passing three times shows
    // the counter restarts on each entry while N keeps adding up.
    for (int round = 1; round <= 3; ++round) {
        context.call(QStringLiteral("Count"));
        EXPECT_EQ(context.variable(QStringLiteral("N")).toInt(), 999 * round);
    }
}

// A text that keeps doubling ends with an error at the '+' that would pass the limit.
TEST(ScriptErrorsTest, TextsStopGrowingAtTheirLimit) {
    // No step limit is set; only the text length stops this loop.
    ScriptContext context;
    context.setProgram(ScriptProgram::parse(
        QStringLiteral("var S: String; I: Integer;\nbegin\n  S := 'a';\n  for I := 1 to 40 do\n"
                       "    S := S + S;\nend.")));
    try {
        context.runMain();
        ADD_FAILURE() << "no error";
    } catch (const EScriptRuntimeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Zeichenkette zu lang: mehr als 64.000.000 Zeichen"));
        EXPECT_EQ(e.line(), 5);
        // Column 12 is the "+" in "    S := S + S;".
        EXPECT_EQ(e.column(), 12);
    }
    // The last text that fits: 2^25 characters.
    EXPECT_EQ(context.variable(QStringLiteral("S")).toString().size(), 1 << 25);
    EXPECT_EQ(context.variable(QStringLiteral("I")).toInt(), 26);
}

// EAbort from a callback reaches the caller as EAbort and is not turned into EScriptRuntimeError.
TEST(ScriptErrorsTest, SilentAbortPassesUnchanged) {
    static const char owner = 0;
    GlobalUnit().setOwner(&owner);
    GlobalUnit().addMethod(
        QStringLiteral("procedure Stop"),
        [](ScriptObject*, const QString&, const QString&, const Variant&) -> Variant { Abort(); });
    GlobalUnit().clearOwner();
    ScriptContext context;
    EXPECT_THROW(context.evaluate(QStringLiteral("Stop")), EAbort);
    GlobalUnit().removeItems(&owner);
}

} // namespace
