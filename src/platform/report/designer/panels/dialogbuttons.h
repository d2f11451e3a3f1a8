/*
 * Shared helper that gives a dialog its OK and Cancel buttons with German captions, connected to
 * accept and reject.
 */
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quandor {

// "OK" and "Abbrechen", wired to the dialog's accept and reject.
inline QDialogButtonBox* okCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Captions are set explicitly, so they read the same whatever Qt translation is loaded.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace quandor
