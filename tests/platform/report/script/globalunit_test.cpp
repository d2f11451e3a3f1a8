// The process-wide global unit: declarations, owners, classes, the call-back contract.

#include "fakehost.h"
#include "platform/report/script/globalunit.h"
#include "platform/report/script/script.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

// One declaration text with the name, the comma-joined parameter names and the result type its
// parse must give.
struct DeclarationCase {
    const char16_t* declaration;
    const char16_t* name;
    const char16_t* parameters; // names joined by ","
    const char16_t* result;
};

// The 32 declarations of the report function library, exactly as it registers them.
const DeclarationCase kLibraryDeclarations[] = {
    {u"function Str (Value : Variant): String", u"Str", u"Value", u"String"},
    {u"function Runden (Value, NK : Variant): double", u"Runden", u"Value,NK", u"double"},
    {u"function FillChar(Anzahl : Variant, Code : Variant) : string", u"FillChar", u"Anzahl,Code",
     u"string"},
    {u"function InsertText (Teilstring, String, Position : variant) : string", u"InsertText",
     u"Teilstring,String,Position", u"string"},
    {u"function DeleteText(String, Position, Anzahl : variant) : string", u"DeleteText",
     u"String,Position,Anzahl", u"string"},
    {u"function StrReplace(String, AltString, NeuString : variant) : string", u"StrReplace",
     u"String,AltString,NeuString", u"string"},
    {u"function StrReplaceAll(String, AltString, NeuString : variant) : string", u"StrReplaceAll",
     u"String,AltString,NeuString", u"string"},
    {u"function RPos(Teilstring, String : variant) : integer", u"RPos", u"Teilstring,String",
     u"integer"},
    {u"function TrimLeft(String : string) : string", u"TrimLeft", u"String", u"string"},
    {u"function TrimRight(String : string) : string", u"TrimRight", u"String", u"string"},
    {u"function MaskText(Mask, String : variant) : string", u"MaskText", u"Mask,String", u"string"},
    {u"function StrToIntDef(String, DefaultWert : variant) : integer", u"StrToIntDef",
     u"String,DefaultWert", u"integer"},
    {u"function StrToFloatDef(String, DefaultWert : variant) : float", u"StrToFloatDef",
     u"String,DefaultWert", u"float"},
    {u"function IncDay(Datum, Anzahl : variant) : Date", u"IncDay", u"Datum,Anzahl", u"Date"},
    {u"function IncMonth(Datum, Anzahl : variant) : Date", u"IncMonth", u"Datum,Anzahl", u"Date"},
    {u"function IncYear(Datum, Anzahl : variant) : Date", u"IncYear", u"Datum,Anzahl", u"Date"},
    {u"function ReplaceTime(Datum, NewTime : TDateTime) : TDateTime", u"ReplaceTime",
     u"Datum,NewTime", u"TDateTime"},
    {u"function ReplaceDate(Datum, NewDate : TDateTime) : TDateTime", u"ReplaceDate",
     u"Datum,NewDate", u"TDateTime"},
    {u"function StrToDateTimeDef(String, DefaultDatum : variant) : Date", u"StrToDateTimeDef",
     u"String,DefaultDatum", u"Date"},
    {u"function ShortDayNames(Zahl : integer) : string", u"ShortDayNames", u"Zahl", u"string"},
    {u"function LongDayNames(Zahl : integer) : string", u"LongDayNames", u"Zahl", u"string"},
    {u"function ShortMonthNames(Zahl : integer) : string", u"ShortMonthNames", u"Zahl", u"string"},
    {u"function LongMonthNames(Zahl : integer) : string", u"LongMonthNames", u"Zahl", u"string"},
    {u"function System(VarName : variant) : string", u"System", u"VarName", u"string"},
    {u"function BoolToInt(b : boolean) : integer", u"BoolToInt", u"b", u"integer"},
    {u"function Space(S, N : variant) : string", u"Space", u"S,N", u"string"},
    {u"function ValToInt(Str : string) : integer", u"ValToInt", u"Str", u"integer"},
    {u"function ValToDouble(Str : string) : double", u"ValToDouble", u"Str", u"double"},
    {u"function ValToDateTime(Str : string) : TDateTime", u"ValToDateTime", u"Str", u"TDateTime"},
    {u"function BgVal(Wert : variant) : string", u"BgVal", u"Wert", u"string"},
    {u"function StVal(Wert : variant) : string", u"StVal", u"Wert", u"string"},
    {u"function StSum(Wert : variant) : string", u"StSum", u"Wert", u"string"},
};

// A group such as "Value, NK : Variant" must give one parameter per name; none has a default, so
// all are required, and the result type is compared exactly as written ("double", "Date").
TEST(GlobalUnitTest, LibraryDeclarationsParseAsWritten) {
    // Pins the table length, so a dropped or added row shows up here.
    ASSERT_EQ(std::size(kLibraryDeclarations), 32u);
    for (const auto& c : kLibraryDeclarations) {
        SCOPED_TRACE(QString::fromUtf16(c.declaration).toStdString());
        const ScriptDeclaration d = ParseScriptDeclaration(QString::fromUtf16(c.declaration));
        EXPECT_TRUE(d.isFunction);
        EXPECT_EQ(d.name, QString::fromUtf16(c.name));
        QStringList names;
        for (const auto& p : d.parameters)
            names.append(p.name);
        EXPECT_EQ(names.join(u','), QString::fromUtf16(c.parameters));
        EXPECT_EQ(d.requiredCount(), static_cast<int>(d.parameters.size()));
        EXPECT_EQ(d.resultType, QString::fromUtf16(c.result));
    }
}

TEST(GlobalUnitTest, OtherDeclarationForms) {
    // A procedure without parentheses has no parameters and is not a function.
    const ScriptDeclaration proc = ParseScriptDeclaration(QStringLiteral("procedure ExecSQL"));
    EXPECT_FALSE(proc.isFunction);
    EXPECT_TRUE(proc.parameters.empty());
    // var sets byReference, defaults are parsed into values (a string and a negative double), and
    // requiredCount is 1 because only A has no default.
    const ScriptDeclaration d = ParseScriptDeclaration(QStringLiteral(
        "function F(var A: Integer; const B: string = 'x'; C: Double = -1.5): Boolean;"));
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_TRUE(d.parameters[0].byReference);
    EXPECT_EQ(d.parameters[1].defaultValue.toString(), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(d.parameters[2].defaultValue.toDouble(), -1.5);
    EXPECT_EQ(d.requiredCount(), 1);
    // Each must throw: a bare keyword, an unclosed list, a function with parameters but no result
    // type, no keyword, an empty name after a comma, text after the result type.
    for (const char16_t* bad : {u"function", u"function F(A", u"function F(A: Integer)", u"F(A)",
                                u"procedure P(A,)", u"function F: Integer extra"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(ParseScriptDeclaration(QString::fromUtf16(bad)), EScriptSyntaxError);
    }
}

// A fixture library registering like the report function library: one call-back for
// several declarations, filed under an owner.
class GlobalUnitOwnerTest : public ::testing::Test {
  protected:
    // Runs even after a failed check, so items a test filed under either owner do not stay in the
    // process-wide unit for later tests.
    void TearDown() override {
        GlobalUnit().removeItems(&ownerA);
        GlobalUnit().removeItems(&ownerB);
    }
    // Only the addresses matter: two distinct chars give two distinct owner keys, and their values
    // are never read.
    const char ownerA = 0;
    const char ownerB = 0;
};

TEST_F(GlobalUnitOwnerTest, CallBackGetsUpperCaseNameAndArgumentArray) {
    struct Seen {
        ScriptObject* instance = nullptr;
        QString cls, name;
        Variant args;
    } seen;
    // Keeps the instance, class, name and argument array of its latest call and returns "ok", so
    // each evaluate can be checked afterwards.
    auto dispatch = [&seen](ScriptObject* instance, const QString& cls, const QString& name,
                            const Variant& args) -> Variant {
        seen = {instance, cls, name, args};
        return Variant(QStringLiteral("ok"));
    };
    ScriptGlobalUnit& unit = GlobalUnit();
    // Everything added until clearOwner is filed under ownerA and goes away with
    // removeItems(&ownerA).
    unit.setOwner(&ownerA);
    // All 32 declarations share one callback; the upper-case name it receives tells them apart.
    for (const auto& c : kLibraryDeclarations)
        unit.addMethod(QString::fromUtf16(c.declaration), dispatch, QStringLiteral("KELO"),
                       QStringLiteral("Beschreibung"));
    unit.clearOwner();

    ScriptContext context;
    context.setVariable(QStringLiteral("X"), Variant(2));
    // Arguments are evaluated before the call: '1' + 'x' gives "1x" and X * 3 with X = 2 gives 6;
    // the lower-case call still reaches STRTOINTDEF.
    EXPECT_EQ(context.evaluate(QStringLiteral("strtointdef('1' + 'x', X * 3)")).toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(seen.name, QStringLiteral("STRTOINTDEF"));
    // A global function gets no instance and an empty class name.
    EXPECT_EQ(seen.instance, nullptr);
    EXPECT_TRUE(seen.cls.isEmpty());
    ASSERT_TRUE(seen.args.isArray());
    ASSERT_EQ(seen.args.count(), 2);
    EXPECT_EQ(seen.args[0].toString(), QStringLiteral("1x"));
    EXPECT_EQ(seen.args[1].toInt(), 6);

    context.evaluate(QStringLiteral("bgval(1)"));
    EXPECT_EQ(seen.name, QStringLiteral("BGVAL"));
    // the comma-separated groups of FillChar declare two parameters
    EXPECT_THROW(context.evaluate(QStringLiteral("FillChar(3)")), EScriptRuntimeError);
    // With both arguments the call goes through, and the callback again gets an array of two.
    context.evaluate(QStringLiteral("FillChar(3, '*')"));
    EXPECT_EQ(seen.args.count(), 2);

    // The category lists the 32 in registration order: the first keeps its declaration text as
    // written, the last carries the upper-cased name STSUM.
    const auto kelo = unit.methodsOfCategory(QStringLiteral("KELO"));
    ASSERT_EQ(kelo.size(), 32u);
    EXPECT_EQ(kelo.front()->declarationText,
              QStringLiteral("function Str (Value : Variant): String"));
    EXPECT_EQ(kelo.back()->upperName, QStringLiteral("STSUM"));
    EXPECT_EQ(kelo.back()->description, QStringLiteral("Beschreibung"));
    EXPECT_TRUE(unit.categories().contains(QStringLiteral("KELO")));
}

TEST_F(GlobalUnitOwnerTest, RemovingAnOwnerRemovesOnlyItsItems) {
    ScriptGlobalUnit& unit = GlobalUnit();
    // constant(n) makes a callback that returns n whatever its arguments.
    auto constant = [](int n) {
        return [n](ScriptObject*, const QString&, const QString&, const Variant&) -> Variant {
            return Variant(n);
        };
    };
    // The built-ins are already counted here, so the later counts are relative to this one.
    const auto before = unit.methods().size();
    unit.setOwner(&ownerA);
    unit.addMethod(QStringLiteral("function Eins: Integer"), constant(1), QStringLiteral("A"));
    // a later addition hides the built-in of the same name
    unit.addMethod(QStringLiteral("function Trim(S: Variant): string"), constant(7),
                   QStringLiteral("A"));
    // The class is filed under ownerA too and is removed with its methods.
    unit.addClass(QStringLiteral("TfrxTestQuery"), QStringLiteral("TfrxComponent"));
    unit.clearOwner();
    unit.setOwner(&ownerB);
    unit.addMethod(QStringLiteral("function Zwei: Integer"), constant(2), QStringLiteral("B"));
    unit.clearOwner();
    // With no owner set, this can only be removed by removeItems(nullptr).
    unit.addMethod(QStringLiteral("function Drei: Integer"), constant(3)); // no owner mark
    // Four more methods, Eins, Trim, Zwei and Drei; the class does not count among methods.
    EXPECT_EQ(unit.methods().size(), before + 4);

    ScriptContext context;
    // 1 + 2 + 3 = 6; functions without parameters are called without parentheses.
    EXPECT_EQ(context.evaluate(QStringLiteral("Eins + Zwei + Drei")).toInt(), 6);
    // The added Trim answers 7 instead of the built-in result.
    EXPECT_EQ(context.evaluate(QStringLiteral("Trim(' a ')")).toInt(), 7);

    unit.removeItems(&ownerA);
    EXPECT_EQ(unit.findMethod(QStringLiteral("Eins")), nullptr);
    EXPECT_EQ(unit.findClass(QStringLiteral("TfrxTestQuery")), nullptr);
    EXPECT_NE(unit.findMethod(QStringLiteral("Zwei")), nullptr);
    // Once the added Trim is gone, the built-in answers again, so hiding it did not replace it.
    EXPECT_EQ(context.evaluate(QStringLiteral("Trim(' a ')")).toString(), QStringLiteral("a"));
    EXPECT_THROW(context.evaluate(QStringLiteral("Eins")), EScriptRuntimeError);
    // nullptr removes the items added without an owner, here Drei.
    unit.removeItems(nullptr);
    EXPECT_EQ(unit.findMethod(QStringLiteral("Drei")), nullptr);
    EXPECT_NE(unit.findMethod(QStringLiteral("Copy")), nullptr); // built-ins stay
    // Only Zwei is left above the starting count.
    EXPECT_EQ(unit.methods().size(), before + 1);
}

TEST_F(GlobalUnitOwnerTest, ClassMethodsReachTheirInstances) {
    ScriptGlobalUnit& unit = GlobalUnit();
    unit.setOwner(&ownerA);
    // TfrxSQuery derives from TfrxCustomQuery, so a method declared on the base class reaches a
    // TfrxSQuery instance.
    unit.addClass(QStringLiteral("TfrxCustomQuery"), QStringLiteral("TfrxDataSet"));
    unit.addClass(QStringLiteral("TfrxSQuery"), QStringLiteral("TfrxCustomQuery"));
    QString seen;
    unit.addClassMethod(QStringLiteral("TfrxCustomQuery"), QStringLiteral("procedure ExecSQL"),
                        [&seen](ScriptObject* instance, const QString& cls, const QString& name,
                                const Variant& args) -> Variant {
                            // The expected "TfrxSQuery TfrxSQuery EXECSQL 0" shows that cls is the
                            // instance's class, not the class the method was declared on.
                            seen = instance->scriptClassName() + QLatin1Char(' ') + cls +
                                   QLatin1Char(' ') + name + QLatin1Char(' ') +
                                   QString::number(args.count());
                            return {};
                        });
    unit.clearOwner();
    // A method for an unregistered class throws Exception.
    EXPECT_THROW(
        unit.addClassMethod(QStringLiteral("TGibtsNicht"), QStringLiteral("procedure X"), {}),
        Exception);

    fake::FakeHost host;
    host.addObject(QStringLiteral("Q1"), QStringLiteral("TfrxSQuery"));
    // With the host, the name Q1 resolves through findObject, which upper-cases it.
    ScriptContext context(&host);
    // Both calls reach the method, whatever the case and with or without empty parentheses.
    context.setProgram(ScriptProgram::parse(QStringLiteral("begin Q1.ExecSQL; q1.execsql() end.")));
    context.runMain();
    EXPECT_EQ(seen, QStringLiteral("TfrxSQuery TfrxSQuery EXECSQL 0"));

    unit.removeItems(&ownerA);
    seen.clear();
    // With the classes and method removed, the same program now fails at its first call.
    EXPECT_THROW(context.runMain(), EScriptRuntimeError);
}

// Every method listed at this point, built-in or added, must have a description; GlobalUnitExists
// is true once GlobalUnit() has been called.
TEST(GlobalUnitTest, BuiltInsAreListedWithCategories) {
    const QStringList categories = GlobalUnit().categories();
    for (const char16_t* c : {u"Zeichenketten", u"Mathematik", u"Datum und Zeit", u"Umwandlung"})
        EXPECT_TRUE(categories.contains(QString::fromUtf16(c)))
            << QString::fromUtf16(c).toStdString();
    for (const ScriptMethod* m : GlobalUnit().methods())
        EXPECT_FALSE(m->description.isEmpty());
    EXPECT_TRUE(GlobalUnitExists());
}

} // namespace
