#pragma once

#include "reportlib/functions.h"

#include <QObject>

namespace quandor {

// Stands for the function library on the main window; it has no behaviour of its own.
class TsReportLib : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
};

// The one TFunctions instance of the process.
const TFunctions& Functions();

// Program start: adds the 32 functions to the script engine's global unit under the
// TFunctions instance (category "KELO") and lets System() read the system values of the
// environment object. Removal is left to the shutdown hooks. Idempotent.
void RegisterReportFunctions();
// Removes every item filed under the instance (if the global unit still exists) and
// detaches the system values.
void UnregisterReportFunctions();
bool ReportFunctionsRegistered();

} // namespace quandor
