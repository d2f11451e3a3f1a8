/*
 * Ties the function table to the script engine: Functions() holds the single TFunctions instance,
 * and registration adds every table row to the global unit with a callback forwarding to it.
 * g_registered makes registering and unregistering take effect once each in turn; the shutdown
 * hook removes the items again.
 */
#include "reportlib/registration.h"

#include "basis/basisdef.h"
#include "platform/report/script/globalunit.h"
#include "platform/rtl/shutdown.h"
#include "reportlib/datefunctions.h"

namespace quandor {

namespace {
bool g_registered = false;
} // namespace

const TFunctions& Functions() {
    static const TFunctions functions;
    return functions;
}

Variant DispatchFunction(const QString& name, const Variant& args) {
    return Functions().DispatchFunction(nullptr, {}, name, args);
}

void RegisterReportFunctions() {
    if (g_registered) return;
    StartBasis();
    SystemValues = &BasisDef().ValueList;

    const TFunctions* owner = &Functions();
    ScriptGlobalUnit& unit = GlobalUnit();
    // Methods added while the owner is set are filed under the instance, which removeItems later
    // uses to find them; the owner is cleared once every row is added.
    unit.setOwner(owner);
    const auto call = [owner](ScriptObject* instance, const QString& className,
                              const QString& upperName, const Variant& args) {
        return owner->DispatchFunction(instance, className, upperName, args);
    };
    for (const ReportFunction& row : ReportFunctions())
        unit.addMethod(row.declaration, call, ReportFunctionCategory(), row.description);
    unit.clearOwner();
    g_registered = true;
    registerShutdownHook([] { UnregisterReportFunctions(); });
}

void UnregisterReportFunctions() {
    if (!g_registered) return;
    if (GlobalUnitExists()) GlobalUnit().removeItems(&Functions());
    SystemValues = nullptr;
    g_registered = false;
}

bool ReportFunctionsRegistered() {
    return g_registered;
}

} // namespace quandor
