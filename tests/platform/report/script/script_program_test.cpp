// Programs: declarations, routines, statements, objects of the report.

#include "fakehost.h"
#include "platform/report/script/script.h"

#include <gtest/gtest.h>

using namespace quandor;
using quandor::fake::FakeHost;

namespace {

// name labels the case in the SCOPED_TRACE output.
struct ProgramCase {
    const char* name;
    const char16_t* program;
    const char16_t* expected; // text form of the global variable R after the main block
};

// Each program runs in a context built without a host. Typed globals start at 0, 0, False and '',
// which gives 00n25 in the first row. A for loop over an empty range never runs its body. A
// function sets its result through Result or through its own name. Exit(7) returns at once. try
// except catches 1 div 0 but keeps the assignments made before it. finally runs even after exit.
// Strings index from 1, so R[2] := 'X' turns abc into aXc. Text after end. is not parsed.
TEST(ScriptProgramTest, RunsTableOfPrograms) {
    const ProgramCase cases[] = {
        {"typed defaults and initialisers",
         u"var R: String; i: Integer; d: Double; b: Boolean; n: Integer = 25;\n"
         u"begin R := IntToStr(i) + FloatToStr(d) + IIF(b, 'j', 'n') + IntToStr(n); end.",
         u"00n25"},
        {"for to and downto",
         u"var R: String; i: Integer;\n"
         u"begin for i := 1 to 3 do R := R + IntToStr(i); for i := 3 downto 1 do R := R + "
         u"IntToStr(i) end.",
         u"123321"},
        {"empty for range", u"var R, i: Integer; begin R := 5; for i := 3 to 1 do R := 0; end.",
         u"5"},
        {"while with begin end",
         u"var R, i: Integer; begin i := 0; while i < 10 do begin i := i + 1; R := R + i end end.",
         u"55"},
        {"repeat until", u"var R: Integer; begin repeat R := R + 2 until R >= 7 end.", u"8"},
        {"if else chain",
         u"var R: String; x: Integer; begin x := 5;\n"
         u"if x < 3 then R := 'a' else if x < 6 then R := 'b' else R := 'c'; end.",
         u"b"},
        {"case with lists, ranges and else",
         u"var R: String; i: Integer;\nbegin for i := 1 to 6 do\n"
         u"case i of 1: R := R + 'a'; 2, 3: R := R + 'b'; 4..5: R := R + 'c' else R := R + 'x' end "
         u"end.",
         u"abbccx"},
        {"case on text",
         u"var R: String; begin case 'b' of 'a': R := '1'; 'b': R := '2'; end; end.", u"2"},
        {"function with result and name assignment",
         u"var R: Integer;\nfunction Sq(x: Integer): Integer; begin Result := x * x; end;\n"
         u"function Twice(x: Integer): Integer; begin Twice := 2 * x; end;\n"
         u"begin R := Sq(3) + Twice(4) end.",
         u"17"},
        {"recursion",
         u"var R: Integer;\nfunction F(n: Integer): Integer;\nbegin if n <= 1 then Result := 1 "
         u"else Result := n * F(n - 1) end;\nbegin R := F(10) end.",
         u"3628800"},
        {"procedure with locals and var parameter",
         u"var R: Integer;\nprocedure AddTo(var Target: Integer; Amount: Integer);\n"
         u"var tmp: Integer;\nbegin tmp := Amount * 2; Target := Target + tmp; end;\n"
         u"begin R := 1; AddTo(R, 5); AddTo(R, 1) end.",
         u"13"},
        {"exit leaves the routine",
         u"var R: String;\nprocedure P; begin R := 'a'; exit; R := 'b' end;\nbegin P end.", u"a"},
        {"exit with value",
         u"var R: Integer;\nfunction F: Integer; begin Exit(7); Result := 1 end;\nbegin R := F "
         u"end.",
         u"7"},
        {"break and continue",
         u"var R: String; i: Integer;\nbegin for i := 1 to 9 do begin if i = 2 then continue; if i "
         u"= 5 then break; R := R + IntToStr(i) end end.",
         u"134"},
        {"inc and dec", u"var R: Integer; begin Inc(R); Inc(R, 10); Dec(R, 3) end.", u"8"},
        {"try except catches a run-time error",
         u"var R: String; begin try R := 'x'; R := IntToStr(1 div 0); except R := R + 'caught' end "
         u"end.",
         u"xcaught"},
        {"try finally runs the final part",
         u"var R: String;\nprocedure P; begin try R := 'a'; exit finally R := R + 'f' end "
         u"end;\nbegin P end.",
         u"af"},
        {"string index", u"var R: String; begin R := 'abc'; R[2] := 'X'; R := R + R[3] end.",
         u"aXcc"},
        {"comments of three kinds",
         u"// line\nvar R: Integer; { block\n } (* old\nstyle *)\nbegin R := 1 { inline } + 1 // "
         u"tail\nend.",
         u"2"},
        {"text after the final end is ignored",
         u"var R: Integer; begin R := 3 end.\n//[FormatFloat(',0', 1)]\n{\n junk", u"3"},
        {"const section", u"const K = 4; var R: Integer; begin R := K * K end.", u"16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context per case keeps globals from leaking between programs. Some traces:
        // repeat adds 2 until R >= 7, so R goes 2, 4, 6, 8 and stops at 8; AddTo adds twice Amount
        // to Target, so 1 + 10 + 2 = 13; with continue at 2 and break at 5 the loop collects 1, 3,
        // 4.
        ScriptContext context;
        context.setProgram(ScriptProgram::parse(QString::fromUtf16(c.program)));
        context.runMain();
        // R is read back after runMain and compared as text, so Integer and String results share
        // one expected column.
        EXPECT_EQ(context.variable(QStringLiteral("R")).toString().toStdString(),
                  QString::fromUtf16(c.expected).toStdString());
    }
}

// The shape of real report scripts: event handlers with Sender, object properties,
// engine methods, references and script variables read from memo texts.
TEST(ScriptProgramTest, EventHandlersReachReportObjects) {
    // Objects are registered with the host by name and class. Engine records calls to the listed
    // methods, with an object argument recorded by its class name. Child1 only serves as that
    // argument. Memo1's FRAME child holds TYP, so memo1.Frame.Typ resolves through two levels.
    FakeHost host;
    auto& engine = host.addObject(QStringLiteral("Engine"), QStringLiteral("TfrxEngine"));
    engine.methods = {QStringLiteral("NEWPAGE"), QStringLiteral("SHOWBAND")};
    auto& child = host.addObject(QStringLiteral("Child1"), QStringLiteral("TfrxChild"));
    (void)child;
    auto& footer =
        host.addObject(QStringLiteral("GroupFooter2"), QStringLiteral("TfrxGroupFooter"));
    footer.properties.insert(QStringLiteral("VISIBLE"), Variant(true));
    auto& memo = host.addObject(QStringLiteral("Memo1"), QStringLiteral("TfrxMemoView"));
    memo.properties.insert(QStringLiteral("VISIBLE"), Variant(true));
    auto frame = std::make_unique<fake::FakeObject>(QStringLiteral("TfrxFrame"));
    frame->properties.insert(QStringLiteral("TYP"), Variant(0));
    memo.children[QStringLiteral("FRAME")] = std::move(frame);
    // haRight in the script reads this variable, keyed in upper case. Line# = 26 gives PageLine =
    // 26 mod 25 = 1, which triggers Engine.NewPage.
    host.variables.insert(QStringLiteral("HARIGHT"), Variant(1));
    host.system.insert(QStringLiteral("LINE#"), Variant(26));
    host.fields.insert(QStringLiteral("ds.KOD"), Variant(u"0"));

    ScriptContext context(&host);
    context.setProgram(ScriptProgram::parse(QStringLiteral(
        "var\n  PageLine: Integer;\n  PageMaxRow: Integer = 25;\n  NPP : Integer;\n"
        "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  PageLine := <Line#> mod PageMaxRow;\n"
        "  if (PageLine = 1) and (<Line#> > 1) then\n  Engine.NewPage;\n"
        "  Engine.ShowBand(Child1);\nend;\n"
        "procedure GroupFooter2OnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n  NPP := NPP + 1;\n"
        "  if NPP > 1 then GroupFooter2.Visible := true else GroupFooter2.Visible := false;\n"
        "  if <ds.\"KOD\">='0' then memo1.Frame.Typ := 5;\n"
        "  TfrxMemoView(Sender).Visible := GroupFooter2.Visible;\n"
        "  with Memo1 do Frame.Typ := Frame.Typ + haRight\nend;\n"
        "begin\n  NPP := 0;\nend.")));
    // The main block sets NPP to 0 before any handler is called.
    context.runMain();

    // The handler never reads Sender, and MasterData1 is not registered with the host.
    context.call(QStringLiteral("MasterData1OnBeforePrint"),
                 {ScriptValue::ofObject(host.findObject(QStringLiteral("MasterData1")))});
    EXPECT_EQ(context.variable(QStringLiteral("PageLine")).toInt(), 1);
    EXPECT_EQ(engine.calls,
              QStringList({QStringLiteral("NEWPAGE"), QStringLiteral("SHOWBAND TfrxChild")}));

    // Handler names match regardless of case. NPP goes from 0 to 1, so GroupFooter2.Visible
    // becomes false. The cast TfrxMemoView(Sender) reaches memo and copies that false. KOD is '0',
    // so Typ becomes 5, and the with block then adds haRight: 5 + 1 = 6.
    context.call(QStringLiteral("groupfooter2onbeforeprint"), {ScriptValue::ofObject(&memo)});
    EXPECT_EQ(footer.properties.value(QStringLiteral("VISIBLE")).toBool(), false);
    EXPECT_EQ(memo.properties.value(QStringLiteral("VISIBLE")).toBool(), false);
    EXPECT_EQ(
        memo.children[QStringLiteral("FRAME")]->properties.value(QStringLiteral("TYP")).toInt(), 6);

    // memo texts read the script's global variables
    EXPECT_EQ(context.evaluate(MemoText::parse(QStringLiteral("[NPP] / [<PageMaxRow>]"))),
              QStringLiteral("1 / 25"));
}

// Report.Variables['Name'] := value: an object's default indexed property, read and assigned,
// reached as a member or by its own name.
TEST(ScriptProgramTest, IndexedDefaultPropertyOfAnObject) {
    // The VARIABLES child, with hasIndexed set, answers Report.Variables[...]. Liste is a
    // top-level object with its own indexed property. Memo1 has none and serves the error rows
    // below.
    FakeHost host;
    auto& report = host.addObject(QStringLiteral("Report"), QStringLiteral("TfrxReport"));
    auto variables = std::make_unique<fake::FakeObject>(QStringLiteral("TfrxVariables"));
    variables->hasIndexed = true;
    variables->indexed.insert(QStringLiteral("Start"), Variant(40));
    // A reference is kept before the unique_ptr moves into report, so the test can inspect the
    // indexed values the script writes.
    fake::FakeObject& vars = *variables;
    report.children[QStringLiteral("VARIABLES")] = std::move(variables);
    auto& list = host.addObject(QStringLiteral("Liste"), QStringLiteral("TStrings"));
    list.hasIndexed = true;
    host.addObject(QStringLiteral("Memo1"), QStringLiteral("TfrxMemoView"));

    ScriptContext context(&host);
    context.setProgram(ScriptProgram::parse(
        QStringLiteral("var R: Integer; S: String;\n"
                       "begin\n  Report.Variables['Summe'] := Report.Variables['Start'] + 2;\n"
                       "  R := Report.Variables['Summe'];\n  Liste['k'] := 'v';\n"
                       "  S := 'abc'; S[2] := 'X';\nend.")));
    // Start (40) + 2 is written to Summe and read back into R, so both R and the object hold 42.
    // S[2] shows that plain string indexing still works beside indexed properties.
    context.runMain();
    EXPECT_EQ(context.variable(QStringLiteral("R")).toInt(), 42);
    EXPECT_EQ(vars.indexed.value(QStringLiteral("Summe")).toInt(), 42);
    EXPECT_EQ(list.indexed.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    EXPECT_EQ(context.variable(QStringLiteral("S")).toString(), QStringLiteral("aXc"));

    // an object without one, and an unknown name, stop with a message naming them
    const struct {
        const char16_t* statement;
        const char16_t* message;
    } errors[] = {
        {u"Memo1['x'] := 1", u"TfrxMemoView hat keine Eigenschaft mit Index"},
        {u"R := Memo1['x']", u"TfrxMemoView hat keine Eigenschaft mit Index"},
        {u"Nix['x'] := 1", u"Unbekannte Variable 'Nix'"},
    };
    // Each failing statement runs in its own context, so one error cannot affect the next. The
    // message must match exactly, including the class name and the quoted unknown name.
    for (const auto& e : errors) {
        ScriptContext failing(&host);
        failing.setProgram(ScriptProgram::parse(QStringLiteral("var R: Integer;\nbegin ") +
                                                QString::fromUtf16(e.statement) +
                                                QStringLiteral(" end.")));
        try {
            failing.runMain();
            ADD_FAILURE() << "no error: " << QString::fromUtf16(e.statement).toStdString();
        } catch (const EScriptRuntimeError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf16(e.message));
        }
    }
}

// What a second context over the same program can take over: the plain values of the globals,
// not the objects they hold.
TEST(ScriptProgramTest, GlobalValuesLeaveObjectsOut) {
    FakeHost host;
    host.addObject(QStringLiteral("Memo1"), QStringLiteral("TfrxMemoView"));
    const ScriptProgram program = ScriptProgram::parse(
        QStringLiteral("var Wahl: Integer; Ort: String; M: TfrxMemoView;\n"
                       "begin Wahl := 5; Ort := 'S\u00fcd'; M := Memo1; end."));
    ScriptContext first(&host);
    first.setProgram(program);
    first.runMain();
    // globalValues keys its entries in upper case and includes only plain values. M holds the
    // Memo1 object and is left out, so only ORT and WAHL come back.
    const QHash<QString, Variant> values = first.globalValues();
    QStringList names = values.keys();
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("ORT"), QStringLiteral("WAHL")}));

    // The second context shares the parsed program but not its state. Wahl reads 0 there even
    // though the first context ran the main block, until setVariable copies the saved values in.
    ScriptContext second(&host);
    second.setProgram(program);
    EXPECT_EQ(second.evaluate(QStringLiteral("Wahl")).toInt(), 0);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        second.setVariable(it.key(), it.value());
    EXPECT_EQ(second.evaluate(QStringLiteral("IntToStr(Wahl) + Ort")).toString(),
              QStringLiteral("5S\u00fcd"));
}

// P calls itself without end. The context must stop at some nesting depth with a run-time error
// whose message contains Verschachtelung and whose line is 1, where that call sits.
TEST(ScriptProgramTest, RunawayRecursionStopsWithAnError) {
    ScriptContext context;
    context.setProgram(
        ScriptProgram::parse(QStringLiteral("procedure P; begin P end;\nbegin P end.")));
    try {
        context.runMain();
        FAIL() << "no error";
    } catch (const EScriptRuntimeError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Verschachtelung"))) << e.what();
        EXPECT_EQ(e.line(), 1);
    }
}

// A script of routines alone parses. routineNames keeps declaration order and spelling, hasRoutine
// ignores case, and runMain with no main block must not throw.
TEST(ScriptProgramTest, ProgramWithoutMainBlockAndRoutineList) {
    const auto p = ScriptProgram::parse(QStringLiteral(
        "procedure A(Sender: TfrxComponent);\nbegin\nend;\nfunction B: Integer; begin end;"));
    EXPECT_EQ(p.routineNames(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(p.hasRoutine(QStringLiteral("b")));
    ScriptContext context;
    context.setProgram(p);
    EXPECT_NO_THROW(context.runMain());
}

} // namespace
