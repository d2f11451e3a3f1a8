/*
 * Checks BuildCodedMessageBox, which turns a short code into a QMessageBox. The first character
 * picks the icon and letters pick buttons. An underscore picks the default button by how many
 * button letters precede it, counted in the dialog's fixed button order. ShowMessageBox returns a
 * modal result: an installed DialogResponderScope answers first; in headless mode a safe answer is
 * returned and the question recorded; otherwise the dialog runs modally. Text may hold %s and %d
 * placeholders filled from Variant arguments.
 */
#include "platform/rtl/exception.h"
#include "platform/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

using namespace quandor;

namespace {

// Sorting lets button sets compare regardless of the order the dialog holds them in.
std::vector<int> resultsOf(const QMessageBox& box) {
    std::vector<int> out;
    for (QAbstractButton* b : box.buttons())
        out.push_back(ButtonModalResult(b));
    std::sort(out.begin(), out.end());
    return out;
}

struct CodeCase {
    const char* code;
    QMessageBox::Icon icon;
    std::vector<int> buttons; // modal results in any order
    int defaultResult;        // mrNone: no default button
};

class CodedBox : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodedBox, KindButtonsAndDefault) {
    const CodeCase& c = GetParam();
    auto box = BuildCodedMessageBox(QString::fromLatin1(c.code), u"Titel", u"Text");
    EXPECT_EQ(box->icon(), c.icon);
    std::vector<int> expected = c.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(resultsOf(*box), expected);
    // A box without a default button must map to mrNone, as the cases without a default expect.
    EXPECT_EQ(ButtonModalResult(box->defaultButton()), c.defaultResult);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Titel"));
    EXPECT_EQ(box->text(), QStringLiteral("Text"));
}

// The cases read the codes as follows: '?' question, '!' warning, 'X' critical, '*' or empty
// information; J Yes, N No, O Ok, A Cancel, L All, W Retry, I Ignore. In "?LA_JN" two letters
// precede '_', and the third button in the order Yes, No, Cancel, All is Cancel. Without any '_',
// the first button is the default.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodedBox,
    ::testing::Values(
        // "_" before No in the order Yes, No: No is the default.
        CodeCase{"?J_N", QMessageBox::Question, {mrYes, mrNo}, mrNo},
        // "_" behind the last button: no default at all.
        CodeCase{"?JN_", QMessageBox::Question, {mrYes, mrNo}, mrNone},
        CodeCase{"", QMessageBox::Information, {mrOk}, mrOk},
        // Letters in any order, lower case; position counts in the fixed order.
        CodeCase{"!n_j", QMessageBox::Warning, {mrYes, mrNo}, mrNo},
        CodeCase{"X_AWI", QMessageBox::Critical, {mrCancel, mrRetry, mrIgnore}, mrCancel},
        // The position counts in the dialog's order Yes, No, Cancel, All, not the letters'.
        CodeCase{"?LA_JN", QMessageBox::Question, {mrCancel, mrYes, mrNo, mrAll}, mrCancel},
        // Unknown first character: plain box, character kept (and ignored as a letter).
        CodeCase{"QJN", QMessageBox::NoIcon, {mrYes, mrNo}, mrYes},
        // No button letter at all means OK.
        CodeCase{"!", QMessageBox::Warning, {mrOk}, mrOk},
        CodeCase{"*zz", QMessageBox::Information, {mrOk}, mrOk},
        CodeCase{"?J_", QMessageBox::Question, {mrYes}, mrNone},
        CodeCase{"?_JNOAWIL",
                 QMessageBox::Question,
                 {mrOk, mrCancel, mrRetry, mrIgnore, mrYes, mrNo, mrAll},
                 mrYes}),
    [](const ::testing::TestParamInfo<CodeCase>& info) {
        // Test names may hold only letters, digits and underscores, so other characters become
        // '_'. The index prefix keeps names apart: case 0 "?J_N" becomes n0__J_N, and the empty
        // code becomes n2_.
        std::string name = "n" + std::to_string(info.index) + "_";
        for (const char* p = info.param.code; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Lets gtest print a failing parameter as its code instead of raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << '"' << c.code << '"';
}

TEST(CodedBoxText, FormatsArgumentsIntoMessage) {
    // %s takes the string, %d the integer, and %% gives a single percent sign.
    auto box = BuildCodedMessageBox(QStringLiteral("*O"), u"K", u"Datei %s hat %d Zeilen (100%%)",
                                    {Variant(u"a.fr3"), Variant(12)});
    EXPECT_EQ(box->text(), QStringLiteral("Datei a.fr3 hat 12 Zeilen (100%)"));
}

TEST(CodedBoxText, PlaceholderMismatchRaisesBeforeAnythingIsShown) {
    int shown = 0;
    // The responder counts every dialog shown; the comma expression returns mrOk after counting.
    DialogResponderScope scope([&](QMessageBox&) { return ++shown, mrOk; });
    // Too few arguments, or a string for %d, raise EFormatError while building, so shown stays 0.
    EXPECT_THROW(BuildCodedMessageBox(QStringLiteral("*O"), u"K", u"%s und %s", {Variant(u"a")}),
                 EFormatError);
    EXPECT_THROW(BuildCodedMessageBox(QStringLiteral("*O"), u"K", u"%d", {Variant(u"a")}),
                 EFormatError);
    EXPECT_EQ(shown, 0);
}

TEST(CodedBoxText, NullCaptionAndTextReadAsEmpty) {
    // A Null caption and an empty Variant text both give empty strings, instead of raising as
    // Null's toString does.
    auto box = BuildCodedMessageBox(QString(), Variant::Null(), Variant());
    EXPECT_EQ(box->windowTitle(), QString());
    EXPECT_EQ(box->text(), QString());
}

TEST(ShowMessageBox, ResponderAnswersInsteadOfUser) {
    auto box = BuildCodedMessageBox(QStringLiteral("?J_N"), u"Frage", u"Sicher?");
    QString seenCaption;
    DialogResponderScope scope([&](QMessageBox& b) {
        seenCaption = b.windowTitle();
        return mrYes;
    });
    EXPECT_TRUE(HasDialogResponder());
    // The responder receives the built box, so it can read the box's caption.
    EXPECT_EQ(ShowMessageBox(*box), mrYes);
    EXPECT_EQ(seenCaption, QStringLiteral("Frage"));
}

TEST(ShowMessageBox, ResponderScopeRestoresPrevious) {
    ASSERT_FALSE(HasDialogResponder());
    {
        DialogResponderScope outer([](QMessageBox&) { return mrNo; });
        {
            // The inner scope ends at once and must put the outer responder back, which then
            // answers mrNo.
            DialogResponderScope inner([](QMessageBox&) { return mrYes; });
        }
        auto box = BuildCodedMessageBox(QStringLiteral("?JN"), u"", u"");
        EXPECT_EQ(ShowMessageBox(*box), mrNo);
    }
    // Leaving the outer scope leaves no responder at all.
    EXPECT_FALSE(HasDialogResponder());
}

// Restores the headless mode at scope end.
class HeadlessScope {
  public:
    // Saves the current mode before switching, so the destructor restores it even when an ASSERT
    // ends the test early.
    explicit HeadlessScope(bool on) : m_saved(HeadlessMode()) { SetHeadlessMode(on); }
    ~HeadlessScope() { SetHeadlessMode(m_saved); }

  private:
    bool m_saved;
};

TEST(ShowMessageBox, WithoutDisplayTheSafeAnswerIsGivenAndTheQuestionRecorded) {
    // these tests run on the offscreen platform: nobody could answer
    EXPECT_TRUE(HeadlessMode());
    ASSERT_FALSE(HasDialogResponder());
    // Recorded questions persist across tests, so the list is cleared before counting.
    ClearHeadlessQuestions();
    // In these cases Cancel is chosen where present, No in a yes/no box, and otherwise the first
    // button.
    const std::vector<std::pair<QString, int>> cases = {
        {QStringLiteral("?J_N"), mrNo}, {QStringLiteral("?JNA"), mrCancel},
        {QStringLiteral("!O"), mrOk},   {QStringLiteral("XW"), mrRetry},
        {QStringLiteral("?JL"), mrYes},
    };
    for (const auto& [code, safe] : cases) {
        // The code is also the %s argument, so each recorded text is distinct.
        auto box =
            BuildCodedMessageBox(code, u"Titel", QStringLiteral("Frage %s?"), {Variant(code)});
        EXPECT_EQ(ShowMessageBox(*box), safe) << code.toStdString();
    }
    const auto& asked = HeadlessQuestions();
    ASSERT_EQ(asked.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(asked[i].title, QStringLiteral("Titel"));
        // The recorded text is the formatted message, not the template.
        EXPECT_EQ(asked[i].text, QStringLiteral("Frage %1?").arg(cases[i].first));
        EXPECT_EQ(asked[i].answer, cases[i].second);
    }
    ClearHeadlessQuestions();
    EXPECT_TRUE(HeadlessQuestions().empty());
    // an installed responder still answers first
    DialogResponderScope scope([](QMessageBox&) { return mrYes; });
    auto box = BuildCodedMessageBox(QStringLiteral("?J_N"), u"", u"");
    EXPECT_EQ(ShowMessageBox(*box), mrYes);
    // A question answered by the responder is not recorded.
    EXPECT_TRUE(HeadlessQuestions().empty());
}

TEST(ShowMessageBox, ModalRunReturnsClickedButtonsResult) {
    // Turns headless mode off for this test so the box really runs modally; the scope switches it
    // back.
    HeadlessScope interactive(false);
    auto box = BuildCodedMessageBox(QStringLiteral("?J_NA"), u"", u"");
    // The zero-delay timer fires only once the modal loop runs, then clicks Cancel. With the box
    // as context object, the timer is dropped if the box is gone.
    QTimer::singleShot(0, box.get(), [&] { ButtonForModalResult(*box, mrCancel)->click(); });
    EXPECT_EQ(ShowMessageBox(*box), mrCancel);

    auto retry = BuildCodedMessageBox(QStringLiteral("XW"), u"", u"");
    QTimer::singleShot(0, retry.get(), [&] { ButtonForModalResult(*retry, mrRetry)->click(); });
    EXPECT_EQ(ShowMessageBox(*retry), mrRetry);
}

TEST(ShowMessageBox, EscapeAnswersCancelThenNo) {
    auto withCancel = BuildCodedMessageBox(QStringLiteral("?JNA"), u"", u"");
    // Escape answers Cancel where the box has it, otherwise No.
    EXPECT_EQ(ButtonModalResult(withCancel->escapeButton()), mrCancel);
    auto yesNo = BuildCodedMessageBox(QStringLiteral("?JN"), u"", u"");
    EXPECT_EQ(ButtonModalResult(yesNo->escapeButton()), mrNo);
}

} // namespace
