#pragma once

// The widget for each dialog control of a report, and the way values go between the
// widgets and the controls' state the report reads.

#include "platform/report/engine/dialogrunner.h"

#include <QWidget>

namespace quandor {

// A widget for the control, placed at its geometry inside `parent`; its object name is the
// control's name. nullptr for classes that have no widget.
QWidget* createDialogWidget(const DialogControlState& state, QWidget* parent);
void widgetToState(const QWidget& widget, DialogControlState& state);
void stateToWidget(const DialogControlState& state, QWidget& widget);
// A Delphi edit mask ("!99/99/0000;1;_") as a Qt input mask ("99/99/9999;_").
QString qtInputMask(const QString& editMask);

} // namespace quandor
