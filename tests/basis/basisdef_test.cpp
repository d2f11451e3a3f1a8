/*
 * Tests TBasisDef, its named values and its focus highlighting, along with helpers declared beside
 * it. The value tests clear remote-session variables through EnvScope, so the values TBasisDef
 * sets at creation do not depend on how the test was started. FocusTest shows a real window with
 * edit fields, a plain QLineEdit, a tree view and an embedded context-help dialog. It creates a
 * TBasisDef once focus is set up and records each OnFocusControl call; the tests then move focus
 * and check the Base colour and the highlighted control. TsEditKunde shows that subclasses of
 * TsEdit are highlighted too.
 */
#include "basis/basisdef.h"
#include "basis/controls.h"
#include "basis/helpers.h"
#include "platform/rtl/format.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace quandor {

// An edit field of the program, one class below the highlighted base class.
class TsEditKunde : public TsEdit {
    Q_OBJECT
  public:
    using TsEdit::TsEdit;
};

} // namespace quandor

using namespace quandor;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvScope {
  public:
    // The old value is recorded before the change, so the destructor can put it back.
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    // Variables that were set get their old value back; those that were not set are removed again.
    ~EnvScope() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

  private:
    // Only the first change of a name is recorded, so repeated set or unset calls still restore
    // the value from before the scope.
    void remember(const char* name) {
        if (m_saved.count(name)) return;
        m_saved[name] =
            qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// Removes every variable these tests treat as a sign of a remote session, DISPLAY included, so
// TerminalName starts empty.
void clearRemoteSession(EnvScope& env) {
    for (const char* name :
         {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION", "X2GO_SESSION", "DISPLAY"})
        env.unset(name);
}

// Without a remote session, TerminalName is empty and ClientName is just the host name. ProgName
// is the executable's name without its extension, and system names are looked up regardless of
// letter case.
TEST(TBasisDef, SystemValuesAtCreation) {
    EnvScope env;
    clearRemoteSession(env);
    TBasisDef basis;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    EXPECT_EQ(basis.GetValue(QStringLiteral("StdHighColor")), QStringLiteral("clLime"));
    EXPECT_EQ(basis.GetValue(QStringLiteral("ExeName")), exe.fileName());
    EXPECT_EQ(basis.GetValue(QStringLiteral("ProgName")), QStringLiteral("test_basis"));
    EXPECT_EQ(basis.GetValue(QStringLiteral("ExePath")), exe.absolutePath() + u'/');
    EXPECT_EQ(basis.GetValue(QStringLiteral("rechnername")), QSysInfo::machineHostName());
    EXPECT_FALSE(basis.GetValue(QStringLiteral("RechnerName")).isEmpty());
    EXPECT_EQ(basis.GetValue(QStringLiteral("TerminalName")), QString());
    EXPECT_EQ(basis.GetValue(QStringLiteral("ClientName")), QSysInfo::machineHostName());
    EXPECT_TRUE(basis.HighlightOn);
    EXPECT_EQ(basis.BasisDatabase, nullptr);
    EXPECT_EQ(basis.GetValue(QStringLiteral("Bedname")), QString());
}

// TerminalName is the first space-separated field of SSH_CONNECTION, and ClientName joins it with
// @ to the host name.
TEST(TBasisDef, RemoteLoginCountsAsTerminalSession) {
    EnvScope env;
    clearRemoteSession(env);
    env.set("SSH_CONNECTION", "10.1.2.3 50022 10.0.0.9 22");
    TBasisDef basis;
    EXPECT_EQ(basis.GetValue(QStringLiteral("TerminalName")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(basis.GetValue(QStringLiteral("ClientName")),
              QStringLiteral("10.1.2.3@") + QSysInfo::machineHostName());
}

// Setting an empty value removes its line from ValueList, so the count drops by one; it does not
// keep a line with an empty value.
TEST(TBasisDef, ValuesByNameWithoutRegardToCase) {
    TBasisDef basis;
    basis.SetValue(QStringLiteral("Bed_Prog"), QStringLiteral("K1"));
    EXPECT_EQ(basis.GetValue(QStringLiteral("BED_PROG")), QStringLiteral("K1"));
    basis.SetValue(QStringLiteral("bed_prog"), QStringLiteral("K2"));
    EXPECT_EQ(basis.GetValue(QStringLiteral("Bed_Prog")), QStringLiteral("K2"));
    const int lines = basis.ValueList.Count();
    basis.SetValue(QStringLiteral("BED_PROG"), QString());
    EXPECT_EQ(basis.ValueList.Count(), lines - 1);
    EXPECT_EQ(basis.GetValue(QStringLiteral("Bed_Prog")), QString());
    EXPECT_EQ(basis.GetValue(QStringLiteral("NieGesetzt")), QString());
}

// Under German formats a date is written dd.mm.yyyy, with the time added only when it is not
// midnight. Text that is not a date reads back as 0.
TEST(TBasisDef, DateTimeValues) {
    FormatSettingsScope german(TFormatSettings::German());
    TBasisDef basis;
    EXPECT_EQ(basis.GetDateTime(QStringLiteral("StartDatum")), 0);
    const TDateTime start = EncodeDate(2026, 3, 9) + EncodeTime(14, 5, 7, 0);
    basis.SetDateTime(QStringLiteral("StartDatum"), start);
    EXPECT_EQ(basis.GetValue(QStringLiteral("STARTDATUM")), QStringLiteral("09.03.2026 14:05:07"));
    EXPECT_DOUBLE_EQ(basis.GetDateTime(QStringLiteral("startdatum")), start);
    basis.SetDateTime(QStringLiteral("Tag"), EncodeDate(2026, 3, 9));
    EXPECT_EQ(basis.GetValue(QStringLiteral("Tag")), QStringLiteral("09.03.2026"));
    basis.SetValue(QStringLiteral("Kaputt"), QStringLiteral("kein Datum"));
    EXPECT_EQ(basis.GetDateTime(QStringLiteral("Kaputt")), 0);
}

// Names match regardless of case (tsedit), classes up to QWidget match but QObject itself does
// not, and a namespace name is not a class. A null control or an empty name gives false.
TEST(InheritsFromClassName, WalksTheClassChainBelowQObject) {
    TsEditKunde edit;
    TsTreeView tree;
    const struct {
        const QObject* control;
        const char* name;
        bool expected;
    } cases[] = {
        {&edit, "TsEditKunde", true}, {&edit, "tsedit", true},     {&edit, "QLineEdit", true},
        {&edit, "QWidget", true},     {&edit, "QObject", false},   {&edit, "TsTreeView", false},
        {&edit, "quandor", false},    {&tree, "TsTreeView", true}, {&tree, "QTreeWidget", true},
        {&tree, "TsEdit", false},     {nullptr, "TsEdit", false},  {&edit, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InheritsFromClassName(c.control, QLatin1String(c.name)), c.expected) << c.name;
}

// Expected names for several spellings of the extension. Paths and names without it, and the empty
// name, come back unchanged.
TEST(ProgNameOf, RemovesEveryOccurrenceOfTheExtension) {
    const struct {
        const char* file;
        const char* prog;
    } cases[] = {
        {"Report.Exe.Exe", "Report"},
        {"Tool.EXE", "Tool"},
        {"Quandor.exe", "Quandor"},
        {"x.exe.EXE", "x.exe"},
        {"quandor", "quandor"},
        {"/opt/a.b/quandor", "/opt/a.b/quandor"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgNameOf(QLatin1String(c.file)), QLatin1String(c.prog)) << c.file;
}

// The four formats overwrite the US defaults. The long date format carries the time as well.
TEST(StartFormats, SetTheProcessWideDateAndTimeFormats) {
    TFormatSettings fs = TFormatSettings::US();
    ApplyStartFormats(fs);
    EXPECT_EQ(fs.ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(fs.ShortTimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(fs.LongDateFormat, QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    EXPECT_EQ(fs.LongTimeFormat, QStringLiteral("hh:mm:ss"));
}

// StopBasis runs first so that an environment left by an earlier test cannot hide its creation. A
// second StartBasis keeps the same object, and StartBasis also applies the start formats to the
// global settings.
TEST(StartBasis, CreatesTheSingleEnvironmentOnce) {
    StopBasis();
    FormatSettingsScope us(TFormatSettings::US());
    StartBasis();
    ASSERT_TRUE(BasisDefExists());
    TBasisDef* first = &BasisDef();
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    StartBasis();
    EXPECT_EQ(&BasisDef(), first);
    StopBasis();
    EXPECT_FALSE(BasisDefExists());
}

// A form with a highlighted edit field, a plain edit, a tree view and an embedded context
// help form.
class FocusTest : public ::testing::Test {
  protected:
    // StopBasis removes any global environment that would also react to focus. The dialog gets
    // Qt::Widget so it sits inside the form, and the window must be active before setFocus
    // produces focus changes. plain takes focus before TBasisDef exists, so kunde starts
    // uncoloured, and every listener call must carry empty text.
    void SetUp() override {
        StopBasis();
        auto* layout = new QVBoxLayout(&form);
        kunde = new TsEditKunde(&form);
        plain = new QLineEdit(&form);
        second = new TsEdit(&form);
        tree = new TsTreeView(&form);
        help = new QDialog(&form);
        help->setWindowFlags(Qt::Widget);
        help->setObjectName(QStringLiteral("fcontexthelp"));
        helpEdit = new QLineEdit(help);
        (new QVBoxLayout(help))->addWidget(helpEdit);
        for (QWidget* w : {static_cast<QWidget*>(kunde), static_cast<QWidget*>(plain),
                           static_cast<QWidget*>(second), static_cast<QWidget*>(tree),
                           static_cast<QWidget*>(help)})
            layout->addWidget(w);
        // kunde gets a known colour that is not the default, so that restoring it can be checked.
        QPalette p = kunde->palette();
        p.setColor(QPalette::Base, original);
        kunde->setPalette(p);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        plain->setFocus();
        basis = std::make_unique<TBasisDef>();
        basis->OnFocusControl = [this](QWidget* f, QWidget* c, const QString& text) {
            events.push_back({f, c});
            EXPECT_EQ(text, QString());
        };
    }
    void TearDown() override { basis.reset(); }

    static QColor base(const QWidget* w) { return w->palette().color(QPalette::Base); }

    const QColor original{10, 20, 30};
    // The colour the tests expect under the default StdHighColor, clLime.
    const QColor lime{0, 255, 0};
    QWidget form;
    TsEditKunde* kunde = nullptr;
    QLineEdit* plain = nullptr;
    TsEdit* second = nullptr;
    TsTreeView* tree = nullptr;
    QDialog* help = nullptr;
    QLineEdit* helpEdit = nullptr;
    std::unique_ptr<TBasisDef> basis;
    std::vector<std::pair<QWidget*, QWidget*>> events;
};

// Only TsEdit and its subclasses are coloured. Focus on a plain QLineEdit restores the colour and
// clears HighlightedControl, and moving between two coloured edits restores the first one.
TEST_F(FocusTest, EditFieldsAreColouredWhileFocused) {
    const QColor plainBase = base(plain);
    kunde->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), kunde);
    EXPECT_EQ(base(kunde), lime);
    EXPECT_EQ(basis->HighlightedControl, kunde);
    EXPECT_EQ(basis->HighlightedForm, &form);

    plain->setFocus();
    EXPECT_EQ(base(kunde), original);
    EXPECT_EQ(base(plain), plainBase);
    EXPECT_EQ(basis->HighlightedControl, nullptr);

    second->setFocus();
    EXPECT_EQ(base(second), lime);
    kunde->setFocus();
    EXPECT_EQ(base(second), plainBase);
    EXPECT_EQ(base(kunde), lime);
}

// A TBasisDef created while an edit field already has focus colours that field at once.
TEST_F(FocusTest, CreatedWhileAnEditFieldHasFocusColoursIt) {
    basis.reset();
    kunde->setFocus();
    ASSERT_EQ(base(kunde), original);
    basis = std::make_unique<TBasisDef>();
    EXPECT_EQ(base(kunde), lime);
    plain->setFocus();
    EXPECT_EQ(base(kunde), original);
}

// SetHighlight(false) restores the colour at once and keeps later focus from colouring. true
// colours the field that has focus again.
TEST_F(FocusTest, SwitchingHighlightOffRestoresAtOnce) {
    kunde->setFocus();
    ASSERT_EQ(base(kunde), lime);
    basis->SetHighlight(false);
    EXPECT_EQ(base(kunde), original);
    second->setFocus();
    kunde->setFocus();
    EXPECT_EQ(base(kunde), original);
    basis->SetHighlight(true);
    EXPECT_EQ(base(kunde), lime);
}

// Four focus changes but only two events: focus on the tree view and on the edit inside
// fcontexthelp is not reported.
TEST_F(FocusTest, ListenerHearsOfFocusChangesExceptTreeViewsAndContextHelp) {
    kunde->setFocus();
    tree->setFocus();
    helpEdit->setFocus();
    plain->setFocus();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0],
              std::make_pair(static_cast<QWidget*>(&form), static_cast<QWidget*>(kunde)));
    EXPECT_EQ(events[1],
              std::make_pair(static_cast<QWidget*>(&form), static_cast<QWidget*>(plain)));
}

// An unknown colour name brings up a warning titled FOCUSControl that contains the name exactly as
// written, with only an OK button, and the field keeps its colour. DialogResponderScope answers
// the box, so the test does not block.
TEST_F(FocusTest, UnknownHighlightColourIsReportedAndLeavesTheColour) {
    basis->SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clNichtDa %s"));
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<int> buttons;
    DialogResponderScope answer([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        icon = box.icon();
        for (QAbstractButton* b : box.buttons())
            buttons.push_back(ButtonModalResult(b));
        return mrOk;
    });
    kunde->setFocus();
    EXPECT_EQ(base(kunde), original);
    EXPECT_EQ(caption, QStringLiteral("FOCUSControl"));
    EXPECT_TRUE(text.contains(QStringLiteral("clNichtDa %s"))) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, std::vector<int>{mrOk});
}

// Deleting the coloured field clears HighlightedControl, the next edit is still coloured, and
// closing the form while a field is coloured clears it too.
TEST_F(FocusTest, DestroyingTheColouredFieldOrItsFormIsSafe) {
    kunde->setFocus();
    ASSERT_EQ(base(kunde), lime);
    delete kunde;
    kunde = nullptr;
    EXPECT_EQ(basis->HighlightedControl, nullptr);
    second->setFocus();
    EXPECT_EQ(base(second), lime);
    plain->setFocus();
    second->setFocus();
    form.close();
    EXPECT_EQ(basis->HighlightedControl, nullptr);
}

// The newest TBasisDef takes over focus handling, so the fixture's listener hears nothing. Once
// the replacement is gone, the earlier environment does not take it back.
TEST_F(FocusTest, ANewEnvironmentReplacesTheHandler) {
    auto replacement = std::make_unique<TBasisDef>();
    int heard = 0;
    replacement->OnFocusControl = [&](QWidget*, QWidget*, const QString&) { ++heard; };
    kunde->setFocus();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(heard, 1);
    replacement.reset();
    plain->setFocus();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(base(kunde), original); // restored when its environment went away
    kunde->setFocus();
    EXPECT_EQ(base(kunde), original); // and nobody is listening any more
}

} // namespace

#include "basisdef_test.moc"
