/*
 * Runs the same call tables through the report script engine: each row becomes expression text, is
 * evaluated in a new ScriptContext and is checked with ExpectResult from functions_test.cpp. The
 * fixture registers the report functions and fixes the clock before each test, and undoes both
 * afterwards. Registering also attaches the environment's value list to SystemValues, which the
 * expression test detaches for its rows and puts back. Rows with array arguments are left out of
 * both table tests.
 */
#include "cases.h"

#include "basis/basisdef.h"
#include "platform/report/script/globalunit.h"
#include "platform/report/script/script.h"
#include "platform/rtl/format.h"
#include "reportlib/datefunctions.h"
#include "reportlib/registration.h"

#include <gtest/gtest.h>

namespace quandor::testing {

void ExpectResult(const Variant& got, const Variant& want); // functions_test.cpp

namespace {

// The call as a report expression: names in lower case (the engine upper-cases them), date
// values through StrToDateTime so that they stay dates.
QString ScriptCall(const Call& c) {
    std::vector<Variant> args;
    QStringList dates;
    for (const Variant& v : c.args) {
        if (v.type() == VarType::DateTime)
            dates << u"StrToDateTime('"_qs + DateTimeToStr(v.toDateTime()) + u"')"_qs;
        // A DateTime argument becomes a one-character placeholder string, while its StrToDateTime
        // text is kept in argument order.
        args.push_back(v.type() == VarType::DateTime ? Variant(u"\x01"_qs) : v);
    }
    QString text = CallExpression(c.name.toLower(), args);
    // The code expects CallExpression to write that placeholder as #1; each #1 found from the left
    // is replaced by the next date text in order.
    for (const QString& d : dates)
        text.replace(text.indexOf(u"#1"), 2, d);
    return text;
}

bool HasArray(const std::vector<Variant>& args) {
    for (const Variant& v : args)
        if (v.isArray()) return true;
    return false;
}

} // namespace

class ReportFunctionsInScripts : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterReportFunctions();
        SetClockForTesting(FixedNow());
    }
    void TearDown() override {
        SetClockForTesting({});
        // Unregistering also sets SystemValues back to nullptr, as the registration test checks.
        UnregisterReportFunctions();
    }
};

TEST_F(ReportFunctionsInScripts, ExpressionsGiveTheSameResultsAsDirectCalls) {
    // The attached list is saved and put back after the loop, because the table's System rows
    // expect no list.
    const TStringList* attached = SystemValues;
    SystemValues = nullptr; // the table expects System() without a list
    int run = 0;
    for (const Call& c : FunctionCalls()) {
        if (HasArray(c.args)) continue;
        FormatSettingsScope scope(Settings(c.loc));
        const QString expression = ScriptCall(c);
        SCOPED_TRACE((expression + (c.loc == Loc::US ? u" [US]"_qs : u""_qs)).toStdString());
        try {
            ScriptContext context;
            ExpectResult(context.evaluate(expression), c.expected);
            ++run;
        } catch (const Exception& e) {
            ADD_FAILURE() << "raised " << e.what();
        }
    }
    SystemValues = attached;
    // More than 200 rows must have run, so skipping the array rows cannot empty the test
    // unnoticed.
    EXPECT_GT(run, 200);
}

TEST_F(ReportFunctionsInScripts, FailuresStopTheExpressionWithTheirMessage) {
    for (const FailingCall& c : FailingCalls()) {
        if (HasArray(c.args)) continue;
        FormatSettingsScope scope(Settings(c.loc));
        // Dates are not turned into StrToDateTime here; the message must arrive unchanged inside
        // EScriptRuntimeError.
        const QString expression = CallExpression(c.name.toLower(), c.args);
        SCOPED_TRACE(expression.toStdString());
        try {
            ScriptContext context;
            context.evaluate(expression);
            ADD_FAILURE() << "no error";
        } catch (const EScriptRuntimeError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
    }
}

// Unlike direct dispatch, any letter case works in an expression. 2.345 rounded to 2 places gives
// 2.35, and bgVAL(1234567.5) gives whole units grouped with dots: 1.234.568.
TEST_F(ReportFunctionsInScripts, AnyLetterCaseReachesTheFunction) {
    ScriptContext context;
    for (const char16_t* text : {u"runden(2.345, 2)", u"RUNDEN(2.345, 2)", u"Runden(2.345, 2)"})
        EXPECT_DOUBLE_EQ(context.evaluate(QString::fromUtf16(text)).toDouble(), 2.35);
    EXPECT_EQ(context.evaluate(u"bgVAL(1234567.5) + '|' + STSUM(0)"_qs).toString(),
              u"1.234.568|0   00"_qs);
    // 1000 * 1.19 is first rounded to 1190; mask N010.2 then gives ten characters, zero-filled,
    // with a comma decimal.
    EXPECT_EQ(context.evaluate(u"MaskText('N010.2', Runden(1000 * 1.19, 2))"_qs).toString(),
              u"0001190,00"_qs);
}

// The KELO methods come back in table order, each owned by Functions().
TEST_F(ReportFunctionsInScripts, RegisteredUnderOneOwnerInTheCategoryKelo) {
    const auto kelo = GlobalUnit().methodsOfCategory(u"KELO"_qs);
    ASSERT_EQ(kelo.size(), 32u);
    const auto& table = quandor::ReportFunctions();
    for (size_t i = 0; i < kelo.size(); ++i) {
        EXPECT_EQ(kelo[i]->declarationText, table[i].declaration);
        EXPECT_EQ(kelo[i]->description, table[i].description);
        EXPECT_EQ(kelo[i]->upperName, table[i].name.toUpper());
        EXPECT_EQ(kelo[i]->owner, &Functions());
    }
    const ScriptMethod* fill = GlobalUnit().findMethod(u"FILLCHAR"_qs);
    ASSERT_NE(fill, nullptr);
    ASSERT_EQ(fill->declaration.parameters.size(), 2u);
    EXPECT_EQ(fill->declaration.parameters[0].name, u"Anzahl"_qs);
    EXPECT_EQ(fill->declaration.parameters[1].name, u"Code"_qs);

    UnregisterReportFunctions();
    EXPECT_TRUE(GlobalUnit().methodsOfCategory(u"KELO"_qs).empty());
    EXPECT_EQ(GlobalUnit().findMethod(u"RUNDEN"_qs), nullptr);
    EXPECT_EQ(SystemValues, nullptr);
    // Registering again restores all 32, so TearDown can unregister once more.
    RegisterReportFunctions();
    EXPECT_EQ(GlobalUnit().methodsOfCategory(u"KELO"_qs).size(), 32u);
}

// Relies on registration having attached BasisDef's value list; an unknown name gives an empty
// string.
TEST_F(ReportFunctionsInScripts, SystemAnswersTheValuesOfTheEnvironment) {
    ASSERT_EQ(SystemValues, &BasisDef().ValueList);
    const QString exePath = BasisDef().GetValue(u"ExePath"_qs);
    ASSERT_FALSE(exePath.isEmpty());
    ScriptContext context;
    EXPECT_EQ(context.evaluate(u"System('ExePath')"_qs).toString(), exePath);
    EXPECT_EQ(context.evaluate(u"System('exepath')"_qs).toString(), exePath);
    EXPECT_EQ(context.evaluate(u"System('gibt es nicht')"_qs).toString(), u""_qs);
}

} // namespace quandor::testing
