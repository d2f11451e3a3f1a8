#include "platform/report/dialogs/qtdialogrunner.h"

#include "platform/report/dialogs/dialogwidgets.h"
#include "platform/report/engine/memoformat.h"
#include "platform/report/model/objects.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <exception>

namespace quandor {

namespace {
constexpr int mrOk = 1, mrCancel = 2;

bool onPage(const TfrxComponent* c, const TfrxDialogPage& page) {
    for (const TfrxComponent* p = c; p; p = p->parent())
        if (p == &page) return true;
    return false;
}

// The window that asks for the report: the modal one at that moment (the designer, a
// preview), else the active one (the catalogue).
QWidget* askingWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// The window the asking one belongs to in the end (the catalogue under a designer).
QWidget* mainWindowOf(QWidget* window) {
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// Where the page appears, by its Position: as designed (Left/Top on the screen), centred on
// the screen, or centred on a window; pages that leave it to the system (the default) come
// up over the window that asked, as users expect. Always whole on that window's screen.
// `size` includes the window frame, as the positions do.
QPoint placement(const TfrxDialogPage& page, QSize size, QWidget* owner) {
    enum {
        poDesigned,
        poDefault,
        poDefaultPosOnly,
        poDefaultSizeOnly,
        poScreenCenter,
        poDesktopCenter,
        poMainFormCenter,
        poOwnerFormCenter
    };
    const int position =
        page.enumProp(QStringLiteral("Position"),
                      {QStringLiteral("poDesigned"), QStringLiteral("poDefault"),
                       QStringLiteral("poDefaultPosOnly"), QStringLiteral("poDefaultSizeOnly"),
                       QStringLiteral("poScreenCenter"), QStringLiteral("poDesktopCenter"),
                       QStringLiteral("poMainFormCenter"), QStringLiteral("poOwnerFormCenter")},
                      poOwnerFormCenter);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    QRect centreOn = available;
    if (position == poMainFormCenter && owner)
        centreOn = mainWindowOf(owner)->frameGeometry();
    else if (position != poScreenCenter && position != poDesktopCenter && owner)
        centreOn = owner->frameGeometry();
    QPoint at = centreOn.topLeft() + QPoint((centreOn.width() - size.width()) / 2,
                                            (centreOn.height() - size.height()) / 2);
    if (position == poDesigned) at = QPoint(qRound(page.left()), qRound(page.top()));
    // a page larger than the screen shows its top left corner
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return at;
}
} // namespace

bool QtDialogRunner::run(const TfrxDialogPage& page, DialogSession& session) {
    QWidget* owner = askingWindow();
    QDialog dialog(owner); // stays above the window that asked
    dialog.setObjectName(page.name());
    dialog.setWindowTitle(page.caption());
    dialog.setFont(qfontOf(page.font())); // the controls take it as their parent font
    dialog.setFixedSize(qRound(page.clientWidth()), qRound(page.clientHeight()));
    // the frame where the platform knows it before the window shows
    dialog.winId();
    const QMargins frame = dialog.windowHandle()->frameMargins();
    dialog.move(placement(page, dialog.size().grownBy(frame), owner));
    std::vector<DialogControlState>& controls = session.controls();
    QHash<const TfrxComponent*, QWidget*> widgets;
    std::vector<std::pair<QWidget*, size_t>> bound;
    // controls in file order: containers come before what they hold
    for (size_t i = 0; i < controls.size(); ++i) {
        const DialogControlState& s = controls[i];
        if (!onPage(s.source, page)) continue;
        QWidget* parent = widgets.value(s.source->parent(), &dialog);
        QWidget* w = createDialogWidget(s, parent);
        if (!w) continue;
        widgets.insert(s.source, w);
        bound.emplace_back(w, i);
    }
    auto collect = [&] {
        for (auto& [w, i] : bound)
            widgetToState(*w, controls[i]);
    };
    auto refresh = [&] {
        for (auto& [w, i] : bound)
            stateToWidget(controls[i], *w);
    };
    std::exception_ptr failure; // a script error ends the dialog and reaches the caller
    for (auto& [w, i] : bound) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button) continue;
        const size_t index = i;
        QObject::connect(button, &QAbstractButton::clicked, &dialog, [&, index] {
            const DialogControlState& s = controls[index];
            if (!s.onClick.isEmpty()) {
                collect();
                try {
                    session.fireEvent(s.onClick, s.name);
                } catch (...) {
                    failure = std::current_exception();
                    dialog.reject();
                    return;
                }
                refresh();
            }
            if (s.modalResult == mrOk)
                dialog.accept();
            else if (s.modalResult == mrCancel)
                dialog.reject();
            else if (s.modalResult != 0)
                dialog.done(s.modalResult);
        });
    }
    const int result = dialog.exec();
    if (failure) std::rethrow_exception(failure);
    collect();
    return result != QDialog::Rejected && result != mrCancel;
}

} // namespace quandor
