#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <vector>

namespace quandor {

class ScriptObject;

// What a script expression yields: a plain value, or an object the host exposes
// (a memo, a band, the engine) whose properties and methods the script reaches by name.
struct ScriptValue {
    Variant value;
    ScriptObject* object = nullptr; // not owned

    ScriptValue() = default;
    ScriptValue(Variant v) : value(std::move(v)) {}
    static ScriptValue ofObject(ScriptObject* o) {
        ScriptValue v;
        v.object = o;
        return v;
    }
};

// An object of the report as scripts see it. Names arrive as written in the script;
// compare them without regard to case. Method names arrive in upper case.
class ScriptObject {
  public:
    virtual ~ScriptObject() = default;
    virtual QString scriptClassName() const = 0;
    // A property that is itself an object (Font, Frame, Memo); nullptr when there is none.
    virtual ScriptObject* child(const QString& /*name*/) { return nullptr; }
    virtual bool getProperty(const QString& /*name*/, Variant& /*value*/) { return false; }
    virtual bool setProperty(const QString& /*name*/, const Variant& /*value*/) { return false; }
    virtual bool callMethod(const QString& /*upperName*/, const std::vector<ScriptValue>& /*args*/,
                            ScriptValue& /*result*/) {
        return false;
    }
    // The object's default indexed property (Report.Variables['Name']); false when it has none.
    virtual bool getIndexed(const Variant& /*index*/, Variant& /*value*/) { return false; }
    virtual bool setIndexed(const Variant& /*index*/, const Variant& /*value*/) { return false; }
};

class ScriptExpression;

// An aggregate written in an expression: SUM(expr, Band[, flags]), COUNT(Band[, flags]),
// MIN, MAX, AVG. The arguments are handed over unevaluated; the band engine evaluates the
// first one per row. bandName is set when an argument after the first is a plain name.
struct ScriptAggregate {
    QString function; // upper case
    std::vector<ScriptExpression> arguments;
    QString bandName;
};

// What the report (the band engine) answers for a running script. Every hook has a default
// that knows nothing, so a host overrides only what it provides.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    // <Dataset."Field"> and Dataset."Field".
    virtual bool fieldValue(const QString& /*dataset*/, const QString& /*field*/,
                            Variant& /*value*/) {
        return false;
    }
    // Report variables (<Name> or a bare Name) and named constants such as haRight.
    virtual bool variable(const QString& /*name*/, Variant& /*value*/) { return false; }
    // Page#, TotalPages#, Line#, Page, TotalPages, Line, Date, Time (name in upper case).
    // Date and Time fall back to the clock when the host does not answer.
    virtual bool systemVariable(const QString& /*upperName*/, Variant& /*value*/) { return false; }
    // Objects of the report by name (Memo1, MasterData1, Engine).
    virtual ScriptObject* findObject(const QString& /*name*/) { return nullptr; }
    virtual bool aggregate(const ScriptAggregate& /*call*/, Variant& /*value*/) { return false; }
    // Functions the host adds beyond the script, the global unit and the built-ins.
    virtual bool callFunction(const QString& /*upperName*/,
                              const std::vector<ScriptValue>& /*args*/, ScriptValue& /*result*/) {
        return false;
    }
};

} // namespace quandor
