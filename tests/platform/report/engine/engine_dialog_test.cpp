// Dialog pages run before any dataset opens: what the user enters there reaches the parameters
// of the report's queries, also when the report is prepared in two passes. Without a dialog
// runner (batch) the controls keep the values stored in the file.
#include "engine_test_util.h"

#include "customerdb.h"
#include "platform/firebird/database.h"
#include "platform/report/engine/dialogrunner.h"

#include <gtest/gtest.h>

namespace quandor::test {
namespace {

// Stands in for the user: types into Edit1 and presses OK (running its OnClick handler).
class TypingRunner : public DialogRunner {
  public:
    explicit TypingRunner(QString text) : m_text(std::move(text)) {}
    bool run(const TfrxDialogPage&, DialogSession& session) override {
        ++shown;
        for (DialogControlState& c : session.controls())
            if (c.name == u"Edit1") c.text = m_text;
        for (const DialogControlState& c : session.controls())
            if (c.modalResult == 1 && !c.onClick.isEmpty()) session.fireEvent(c.onClick, c.name);
        return true;
    }
    int shown = 0;

  private:
    QString m_text;
};

// Prepares the report, the dialog answered by a user typing `typed` (nullptr: run without a
// dialog runner, as a batch run does); a dialog shows once, also with two passes.
void prepareTyping(ReportEngine& engine, TfrxReport& report, ReportEngineOptions options,
                   const char* typed) {
    std::unique_ptr<TypingRunner> runner;
    if (typed) {
        runner = std::make_unique<TypingRunner>(QString::fromLatin1(typed));
        options.dialogRunner = runner.get();
    }
    engine.start(report, std::move(options));
    engine.prepareAll();
    ASSERT_FALSE(engine.cancelled());
    if (runner) {
        EXPECT_EQ(runner->shown, 1);
    }
}

struct Case {
    const char* name;
    bool scriptSets; // OK's handler sets AbNr, else AbNr reads the edit itself
    bool twoPasses;
    const char* typed; // nullptr: no runner, the stored "1" is taken
    QStringList expected;
};

class EngineDialog : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        s_file = new testdb::TempDatabase(testdb::TempDatabase::Content::Empty);
        fillCustomers(s_file->path());
    }
    static void TearDownTestSuite() {
        delete s_file;
        s_file = nullptr;
    }
    static testdb::TempDatabase* s_file;
};
testdb::TempDatabase* EngineDialog::s_file = nullptr;

TEST_P(EngineDialog, TheQueryReadsWhatTheDialogSet) {
    const Case& c = GetParam();
    ReportBuilder r;
    // the query of the file: customers from number <AbNr> on
    ASSERT_TRUE(r.report.LoadFromFile(
        QStringLiteral(QUANDOR_SOURCE_DIR "/tests/platform/report/engine/ibxquery.fr3")));
    auto* dialog = r.add(&r.report, "TfrxDialogPage", QStringLiteral("Auswahl"));
    r.add(dialog, "TfrxEditControl", QStringLiteral("Edit1"), {{"Text", "1"}});
    r.add(dialog, "TfrxButtonControl", QStringLiteral("Ok"),
          {{"ModalResult", "1"}, {"OnClick", c.scriptSets ? "OkClick" : ""}});
    r.report.setScriptText(QStringLiteral("procedure OkClick(Sender: TfrxComponent);\r\nbegin\r\n"
                                          "  Set('AbNr', StrToInt(Edit1.Text));\r\nend;\r\n\r\n"
                                          "begin\r\nend."));
    r.report.Variables().SetValue(QStringLiteral("AbNr"),
                                  c.scriptSets ? QStringLiteral("0")
                                               : QStringLiteral("StrToInt(Edit1.Text)"));
    if (c.twoPasses) {
        TfrxComponent* page = nullptr;
        for (TfrxPage* p : r.report.pages())
            if (p->name() == u"Page1") page = p;
        ASSERT_NE(page, nullptr);
        auto* pageFooter = r.band(page, "TfrxPageFooter", QStringLiteral("PageFooter1"), 250, 20);
        r.memo(pageFooter, QStringLiteral("Seiten"), 0, 0, 200, 20,
               QStringLiteral("[TotalPages# + 0]"));
    }
    auto db = s_file->connect();
    ReportEngineOptions options;
    options.connection = db.get();
    ReportEngine engine;
    prepareTyping(engine, r.report, options, c.typed);
    if (HasFatalFailure()) return;
    QStringList names, pageCounts;
    for (const QString& row : printedRows(engine)) {
        if (row.contains(u"KundeName")) names << row.section(u'\'', 1, 1);
        if (row.contains(u"Seiten")) pageCounts << row.section(u'\'', 1, 1);
    }
    EXPECT_EQ(names.join(u',').toStdString(), c.expected.join(u',').toStdString());
    EXPECT_EQ(pageCounts, c.twoPasses ? QStringList{QStringLiteral("1")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    , EngineDialog,
    ::testing::Values(
        Case{"ParameterReadsTheEdit", false, false, "3", {"Clara"}},
        Case{"ParameterReadsTheEditInTwoPasses", false, true, "3", {"Clara"}},
        Case{"HandlerSetsTheVariable", true, false, "2", {"Bernd", "Clara"}},
        Case{"HandlerSetsTheVariableInTwoPasses", true, true, "2", {"Bernd", "Clara"}},
        Case{"BatchTakesTheStoredValue", false, false, nullptr, {"Anna", "Bernd", "Clara"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A script global that OK's handler sets is what the pages print, also when the report runs
// twice to count its pages; what the counting pass's handlers did to the globals is undone,
// and a global the main block takes from the page count has the count in the second pass.
struct GlobalCase {
    const char* name;
    bool twoPasses;
    const char* typed; // nullptr: no runner, OK is never pressed
    const char* title;
};

void PrintTo(const GlobalCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineDialogGlobal : public ::testing::TestWithParam<GlobalCase> {};

TEST_P(EngineDialogGlobal, TheHandlersGlobalReachesThePages) {
    const GlobalCase& c = GetParam();
    ReportBuilder r;
    auto* dialog = r.add(&r.report, "TfrxDialogPage", QStringLiteral("Auswahl"));
    r.add(dialog, "TfrxEditControl", QStringLiteral("Edit1"), {{"Text", "9"}});
    r.add(dialog, "TfrxButtonControl", QStringLiteral("Ok"),
          {{"ModalResult", "1"}, {"OnClick", "OkClick"}});
    r.report.setScriptText(
        QStringLiteral("var\r\n  Wahl, Zeilen, Seiten: Integer;\r\n\r\n"
                       "procedure OkClick(Sender: TfrxComponent);\r\nbegin\r\n"
                       "  Wahl := StrToInt(Edit1.Text);\r\nend;\r\n\r\n"
                       "procedure DatenOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                       "  Zeilen := Zeilen + 1;\r\nend;\r\n\r\n"
                       "begin\r\n  Wahl := 1;\r\n") +
        (c.twoPasses ? QStringLiteral("  Seiten := <TotalPages#>;\r\n") : QString()) +
        QStringLiteral("end."));
    auto* page = r.page(400, 300);
    r.memo(r.band(page, "TfrxReportTitle", QStringLiteral("Titel"), 0, 20), QStringLiteral("Wahl"),
           0, 0, 200, 20, QStringLiteral("[Wahl] [Seiten]"));
    r.band(page, "TfrxMasterData", QStringLiteral("Daten"), 40, 20,
           {{"RowCount", "3"}, {"OnBeforePrint", "DatenOnBeforePrint"}});
    r.memo(r.band(page, "TfrxReportSummary", QStringLiteral("Summe"), 80, 20),
           QStringLiteral("Zeilen"), 0, 0, 200, 20, QStringLiteral("[Zeilen]"));
    ReportEngineOptions options;
    ReportEngine engine;
    prepareTyping(engine, r.report, options, c.typed);
    if (HasFatalFailure()) return;
    const QStringList expected = {
        row(1, QStringLiteral("Titel"), QStringLiteral("Wahl"), 0, QString::fromLatin1(c.title)),
        row(1, QStringLiteral("Summe"), QStringLiteral("Zeilen"), 80, QStringLiteral("3"))};
    EXPECT_EQ(printedRows(engine).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(, EngineDialogGlobal,
                         ::testing::Values(GlobalCase{"OnePass", false, "5", "5 0"},
                                           GlobalCase{"TwoPasses", true, "5", "5 1"},
                                           GlobalCase{"BatchTwoPasses", true, nullptr, "1 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quandor::test
