#pragma once

#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <array>

namespace quandor {

class ScriptObject;

// Every failure inside a report function reaches the script as this error, its message
// prefixed with "KELO-Funktion Fehler:".
class EParserError : public Exception {
  public:
    using Exception::Exception;
};

inline constexpr int ReportFunctionCount = 32;

struct ReportFunction {
    QString name;        // as the dispatcher compares it
    QString declaration; // function head handed to the script engine
    QString description; // shown in the designer's function list
    Variant (*run)(const Variant& args);
};

// The 32 functions in registration order; all of them in the category "KELO".
const std::array<ReportFunction, ReportFunctionCount>& ReportFunctions();
QString ReportFunctionCategory();

// Owner of the registrations in the script engine and their one call-back. The engine hands
// the name over in upper case; the first 29 rows are matched exactly, BgVal, StVal and StSum
// without regard to case. Unknown names give an unassigned result.
class TFunctions {
  public:
    Variant DispatchFunction(ScriptObject* instance, const QString& className, const QString& name,
                             const Variant& args) const;
};

// The same dispatch without an instance, for callers outside the script engine.
Variant DispatchFunction(const QString& name, const Variant& args);

} // namespace quandor
