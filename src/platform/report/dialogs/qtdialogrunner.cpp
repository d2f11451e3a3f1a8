#include "platform/report/dialogs/qtdialogrunner.h"

#include "platform/report/dialogs/dialogwidgets.h"
#include "platform/report/engine/memoformat.h"
#include "platform/report/model/objects.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <exception>

namespace quandor {

namespace {
constexpr int mrOk = 1, mrCancel = 2;

bool onPage(const TfrxComponent* c, const TfrxDialogPage& page) {
    for (const TfrxComponent* p = c; p; p = p->parent())
        if (p == &page) return true;
    return false;
}
} // namespace

bool QtDialogRunner::run(const TfrxDialogPage& page, DialogSession& session) {
    QDialog dialog;
    dialog.setObjectName(page.name());
    dialog.setWindowTitle(page.caption());
    dialog.setFont(qfontOf(page.font())); // the controls take it as their parent font
    dialog.setFixedSize(qRound(page.clientWidth()), qRound(page.clientHeight()));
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
