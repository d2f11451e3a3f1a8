/*
 * Registers the report data components once: five classes in the class registry, two palette
 * categories with their entries, and the script classes with the query's ExecSQL. The script part
 * is handled by a function-local static TFunctions. Its constructor tags everything it adds to the
 * global unit with itself as owner, so its destructor at program end removes exactly those items.
 */
#include "reportdata/registration.h"

#include "platform/report/engine/datacomponents.h"
#include "platform/report/model/component.h"
#include "platform/report/script/globalunit.h"
#include "reportdata/absdatasets.h"
#include "reportdata/sdatabase.h"
#include "reportdata/sdataset.h"

namespace quandor {

namespace {

// Owner of the script registrations; removes them at program end while the global unit
// still exists.
class TFunctions {
  public:
    TFunctions() {
        ScriptGlobalUnit& unit = GlobalUnit();
        // Items added between setOwner and clearOwner carry this object as owner, which lets
        // removeItems(this) find them. Items added by others afterwards are not tagged.
        unit.setOwner(this);
        unit.addClass(QStringLiteral("TfrxSDatabase"), QStringLiteral("TfrxCustomDatabase"));
        unit.addClass(QStringLiteral("TfrxSTable"), QStringLiteral("TfrxCustomDataset"));
        unit.addClass(QStringLiteral("TfrxSQuery"), QStringLiteral("TfrxCustomQuery"));
        // The call argument is ignored; the lambda forwards the instance, class name and
        // upper-case method name.
        unit.addClassMethod(
            QStringLiteral("TfrxSQuery"), QStringLiteral("procedure ExecSQL"),
            [this](ScriptObject* instance, const QString& className, const QString& upperName,
                   const Variant&) { return CallMethod(instance, className, upperName); });
        unit.clearOwner();
    }
    ~TFunctions() {
        // Static objects are destroyed at exit in an order this object does not control, so the
        // unit may already be gone.
        if (GlobalUnitExists()) GlobalUnit().removeItems(this);
    }
    TFunctions(const TFunctions&) = delete;
    TFunctions& operator=(const TFunctions&) = delete;

  private:
    Variant CallMethod(ScriptObject* instance, const QString& className, const QString& upperName) {
        const Variant result(0);
        // The result is always 0. Any class or method other than TfrxSQuery.EXECSQL is ignored.
        if (className != u"TfrxSQuery" || upperName != u"EXECSQL") return result;
        auto* object = dynamic_cast<TfrxSScriptObject*>(instance);
        // Two casts must succeed, the instance to TfrxSScriptObject and its component to
        // TfrxSQuery; otherwise nothing runs.
        if (auto* query = object ? dynamic_cast<TfrxSQuery*>(&object->component()) : nullptr)
            query->ExecSQL();
        return result;
    }
};

} // namespace

void RegisterReportDataComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    TfrxClassRegistry& classes = TfrxClassRegistry::instance();
    classes.registerClass<TfrxSDatabase>(QStringLiteral("TfrxSDatabase"));
    classes.registerClass<TfrxSTable>(QStringLiteral("TfrxSTable"));
    classes.registerClass<TfrxSQuery>(QStringLiteral("TfrxSQuery"));
    classes.registerClass<TfrxABSTable>(QStringLiteral("TfrxABSTable"));
    classes.registerClass<TfrxABSQuery>(QStringLiteral("TfrxABSQuery"));

    // The captions name the database kind too: the designer's object bar lists the entries
    // of both categories side by side.
    TfrxObjectPalette& palette = TfrxObjectPalette::instance();
    // Both categories share the number 54, and the table and query entries use 38 and 39 in each
    // category.
    palette.registerCategory(QStringLiteral("SIB"), QStringLiteral("obFIBComps"), 54);
    palette.registerObject(QStringLiteral("TfrxSDatabase"), QStringLiteral("Firebird-Datenbank"),
                           37, QStringLiteral("SIB"));
    palette.registerObject(QStringLiteral("TfrxSTable"), QStringLiteral("Firebird-Tabelle"), 38,
                           QStringLiteral("SIB"));
    palette.registerObject(QStringLiteral("TfrxSQuery"), QStringLiteral("Firebird-Abfrage"), 39,
                           QStringLiteral("SIB"));
    palette.registerCategory(QStringLiteral("ABS"), QStringLiteral("obABSComps"), 54);
    palette.registerObject(QStringLiteral("TfrxABSTable"), QStringLiteral("ABS-Tabelle"), 38,
                           QStringLiteral("ABS"));
    palette.registerObject(QStringLiteral("TfrxABSQuery"), QStringLiteral("ABS-Abfrage"), 39,
                           QStringLiteral("ABS"));

    // It is constructed on the first call only, after the classes are registered, and destroyed at
    // program exit.
    static TFunctions functions;
}

} // namespace quandor
