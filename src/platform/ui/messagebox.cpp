/*
 * Turns a short letter code into a Qt message box and answers it, either by a user, by an
 * installed responder or by a headless rule. BuildCodedMessageBox strips the icon character and
 * the underscore from the code, creates buttons in the fixed table order and tags each with its
 * modal result as a dynamic property, then picks the escape and default buttons. ButtonModalResult
 * reads that property back, so every other function works with modal results rather than Qt
 * buttons. ShowMessageBox asks the responder first, then the headless rule, and only then runs the
 * dialog. The responder, the headless flag and the recorded questions are function-local statics
 * shared by all callers.
 */
#include "platform/ui/messagebox.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <optional>

namespace quandor {

namespace {

// Dynamic property under which each built button carries its modal result; buttons added by other
// code lack it and report mrNone.
constexpr const char* kModalResultProperty = "quandorModalResult";

struct ButtonKind {
    QChar letter;
    QMessageBox::StandardButton standard;
    const char16_t* caption;
    int modalResult;
};

// The fixed order in which the buttons are created, whatever the order of the letters.
const std::array<ButtonKind, 7> kButtons = {{
    {u'J', QMessageBox::Yes, u"&Ja", mrYes},
    {u'N', QMessageBox::No, u"&Nein", mrNo},
    {u'O', QMessageBox::Ok, u"OK", mrOk},
    {u'A', QMessageBox::Cancel, u"Abbrechen", mrCancel},
    {u'W', QMessageBox::Retry, u"&Wiederholen", mrRetry},
    {u'I', QMessageBox::Ignore, u"&Ignorieren", mrIgnore},
    {u'L', QMessageBox::YesToAll, u"&Alle", mrAll},
}};

// A function-local static, so the responder exists on first use; an empty function means none is
// installed.
DialogResponder& responder() {
    static DialogResponder instance;
    return instance;
}

// Null, unassigned and unconvertible values give an empty string, so a bad caption or text never
// stops the box from being built.
QString looseText(const Variant& value) {
    if (value.isNullOrUnassigned()) return {};
    try {
        return value.toString();
    } catch (const EVariantError&) {
        return {};
    }
}

} // namespace

std::unique_ptr<QMessageBox> BuildCodedMessageBox(const QString& codeText, const Variant& caption,
                                                  const Variant& text,
                                                  const std::vector<Variant>& args) {
    // Upper-casing lets lower-case codes work too: "?jn" becomes "?JN", giving the Question icon
    // with Yes and No.
    QString code = codeText.isEmpty() ? QStringLiteral("*O") : codeText.toUpper();

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (code[0].unicode()) {
    case u'X':
        icon = QMessageBox::Critical;
        break;
    case u'*':
        icon = QMessageBox::Information;
        break;
    case u'?':
        icon = QMessageBox::Question;
        break;
    case u'!':
        icon = QMessageBox::Warning;
        break;
    default:
        break;
    }
    // Only a recognised icon character is removed; in "JN" the 'J' stays and names a button.
    if (icon != QMessageBox::NoIcon) code.remove(0, 1);

    int defaultPosition = 0; // 1-based; 0 = no "_"
    // The index is taken after the icon is removed, so "?J_N" becomes "J_N", p = 1,
    // defaultPosition 2 and code "JN". The position counts the created buttons in table order, not
    // the letters as written.
    if (const qsizetype p = code.indexOf(u'_'); p >= 0) {
        defaultPosition = static_cast<int>(p) + 1;
        code.remove(p, 1);
    }

    // The message is formatted first so that a format error shows nothing.
    const QString message = Format(looseText(text), args);

    auto box = std::make_unique<QMessageBox>();
    box->setIcon(icon);
    box->setText(message);
    box->setTextFormat(Qt::PlainText);

    std::vector<QPushButton*> buttons;
    bool any = false;
    // When no letter names a button, as in "*" or "?X", the box gets OK alone.
    for (const ButtonKind& kind : kButtons)
        any = any || code.contains(kind.letter);
    for (const ButtonKind& kind : kButtons) {
        if (any ? !code.contains(kind.letter) : kind.standard != QMessageBox::Ok) continue;
        QPushButton* button = box->addButton(kind.standard);
        button->setText(QString::fromUtf16(kind.caption));
        button->setProperty(kModalResultProperty, kind.modalResult);
        buttons.push_back(button);
    }

    auto find = [&](int modalResult) -> QPushButton* {
        for (QPushButton* b : buttons)
            if (ButtonModalResult(b) == modalResult) return b;
        return nullptr;
    };

    // Escape answers Cancel, else No, else OK, as the dialogs of the host platform do.
    for (int result : {mrCancel, mrNo, mrOk}) {
        if (QPushButton* b = find(result)) {
            box->setEscapeButton(b);
            break;
        }
    }

    if (defaultPosition > 0) {
        // "_" names the default explicitly; past the last button there is none at all.
        for (QPushButton* b : buttons) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
        // A position past the last button, such as "JN_" with defaultPosition 3 and two buttons,
        // leaves the box without a default.
        if (defaultPosition <= static_cast<int>(buttons.size())) {
            QPushButton* chosen = buttons[static_cast<size_t>(defaultPosition - 1)];
            chosen->setAutoDefault(true);
            box->setDefaultButton(chosen);
            // Focus goes to the chosen default so keyboard answers start there.
            chosen->setFocus();
        }
    } else {
        // Without "_", OK is the default, else Yes, else Retry; a box holding only Cancel gets
        // none.
        for (int result : {mrOk, mrYes, mrRetry}) {
            if (QPushButton* b = find(result)) {
                box->setDefaultButton(b);
                break;
            }
        }
    }

    box->setWindowTitle(looseText(caption));
    return box;
}

int ButtonModalResult(const QAbstractButton* button) {
    if (!button) return mrNone;
    const QVariant v = button->property(kModalResultProperty);
    return v.isValid() ? v.toInt() : mrNone;
}

QAbstractButton* ButtonForModalResult(const QMessageBox& box, int modalResult) {
    for (QAbstractButton* b : box.buttons())
        if (ButtonModalResult(b) == modalResult) return b;
    return nullptr;
}

int ShowMessageBox(QMessageBox& box) {
    // The responder is consulted before headless mode, so tests can answer boxes even when there
    // is no display.
    if (const DialogResponder r = responder()) return r(box);
    if (HeadlessMode()) return AnswerHeadless(box);
    box.exec();
    const int result = ButtonModalResult(box.clickedButton());
    // Closing the window without a button counts as Cancel.
    return result == mrNone ? mrCancel : result;
}

namespace {

std::optional<bool>& headlessSetting() {
    static std::optional<bool> setting;
    return setting;
}

std::vector<THeadlessQuestion>& headlessQuestions() {
    static std::vector<THeadlessQuestion> questions;
    return questions;
}

// Offscreen and minimal platforms count as having no display even if DISPLAY is set; otherwise
// both variables must be empty.
bool noDisplay() {
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal") return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

// The display check runs on the first call and is cached; SetHeadlessMode replaces the cached
// value for the rest of the process.
bool HeadlessMode() {
    std::optional<bool>& s = headlessSetting();
    if (!s) s = noDisplay();
    return *s;
}

void SetHeadlessMode(bool on) {
    headlessSetting() = on;
}

// Same order as the escape choice in BuildCodedMessageBox, so a headless answer equals pressing
// Escape. A box with no buttons answers mrCancel; one whose first button is foreign answers
// mrNone.
int SafeAnswer(const QMessageBox& box) {
    for (int result : {mrCancel, mrNo, mrOk})
        if (ButtonForModalResult(box, result)) return result;
    const auto buttons = box.buttons();
    return buttons.isEmpty() ? mrCancel : ButtonModalResult(buttons.first());
}

int AnswerHeadless(QMessageBox& box) {
    const int answer = SafeAnswer(box);
    headlessQuestions().push_back({box.windowTitle(), box.text(), answer});
    return answer;
}

const std::vector<THeadlessQuestion>& HeadlessQuestions() {
    return headlessQuestions();
}

void ClearHeadlessQuestions() {
    headlessQuestions().clear();
}

void SetDialogResponder(DialogResponder r) {
    responder() = std::move(r);
}

bool HasDialogResponder() {
    return static_cast<bool>(responder());
}

// The previous responder is copied before the new one is installed and moved back by the
// destructor, so nested scopes unwind in reverse order.
DialogResponderScope::DialogResponderScope(DialogResponder r) : m_saved(responder()) {
    responder() = std::move(r);
}

DialogResponderScope::~DialogResponderScope() {
    responder() = std::move(m_saved);
}

} // namespace quandor
