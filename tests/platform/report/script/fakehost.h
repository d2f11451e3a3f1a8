/*
 * Fakes the report side of a script for the script tests. FakeHost answers field, variable and
 * system-variable lookups from its hash tables, hands out the FakeObject instances created with
 * addObject, and logs aggregate calls. FakeObject answers properties, indexed access, child
 * objects and methods from its public containers, which a test fills before a run and reads
 * afterwards. Most lookups upper-case the name first, so keys must be stored upper-case;
 * systemVariable and callMethod get names already upper-cased, and fields are keyed
 * "dataset.field" exactly as written. Method and aggregate calls are appended as text lines to
 * calls and aggregates, so a test can check what the script invoked and with which arguments.
 */
#pragma once

// A small report for the script tests: fields, variables, system variables and objects.

#include "platform/report/script/script.h"

#include <QHash>
#include <QStringList>
#include <memory>

namespace quandor::fake {

class FakeObject : public ScriptObject {
  public:
    explicit FakeObject(QString cls) : m_class(std::move(cls)) {}
    QString scriptClassName() const override { return m_class; }
    // Returns a non-owning pointer into children, or nullptr for an unknown name; the unique_ptr
    // in children keeps ownership.
    ScriptObject* child(const QString& name) override {
        auto it = children.find(name.toUpper());
        return it == children.end() ? nullptr : it->second.get();
    }
    bool getProperty(const QString& name, Variant& value) override {
        const auto it = properties.constFind(name.toUpper());
        if (it == properties.constEnd()) return false;
        value = *it;
        return true;
    }
    // Only overwrites a property that already exists; an unknown name returns false, so a script
    // cannot add new properties.
    bool setProperty(const QString& name, const Variant& value) override {
        if (!properties.contains(name.toUpper())) return false;
        properties.insert(name.toUpper(), value);
        return true;
    }
    // Logs "NAME arg arg", with an object argument shown by its class name, and returns the number
    // of calls so far: the first call gives 1, the second 2.
    bool callMethod(const QString& upperName, const std::vector<ScriptValue>& args,
                    ScriptValue& result) override {
        if (!methods.contains(upperName)) return false;
        QString entry = upperName;
        for (const auto& a : args)
            entry +=
                QLatin1Char(' ') + (a.object ? a.object->scriptClassName() : a.value.toString());
        calls.append(entry);
        result = Variant(static_cast<int>(calls.size()));
        return true;
    }

    // When hasIndexed is set, a missing key reads as Null instead of failing; keys go through
    // toString, so index 1 and '1' reach the same entry.
    bool getIndexed(const Variant& index, Variant& value) override {
        if (!hasIndexed) return false;
        value = indexed.value(index.toString(), Variant::Null());
        return true;
    }
    bool setIndexed(const Variant& index, const Variant& value) override {
        if (!hasIndexed) return false;
        indexed.insert(index.toString(), value);
        return true;
    }

    QHash<QString, Variant> properties; // upper-case names
    bool hasIndexed = false;            // answers Object['key']
    QHash<QString, Variant> indexed;
    std::map<QString, std::unique_ptr<FakeObject>> children;
    QStringList methods; // upper-case names it answers
    QStringList calls;

  private:
    QString m_class;
};

class FakeHost : public ScriptHost {
  public:
    // The key is dataset + "." + field and is case-sensitive, for example "ds.Nix".
    bool fieldValue(const QString& dataset, const QString& field, Variant& value) override {
        const QString key = dataset + QLatin1Char('.') + field;
        if (!fields.contains(key)) return false;
        value = fields.value(key);
        return true;
    }
    bool variable(const QString& name, Variant& value) override {
        if (!variables.contains(name.toUpper())) return false;
        value = variables.value(name.toUpper());
        return true;
    }
    bool systemVariable(const QString& upperName, Variant& value) override {
        if (!system.contains(upperName)) return false;
        value = system.value(upperName);
        return true;
    }
    ScriptObject* findObject(const QString& name) override {
        auto it = objects.find(name.toUpper());
        return it == objects.end() ? nullptr : it->second.get();
    }
    // Logs "function(arg|arg) band=bandName" from each argument's text and always answers 100.
    bool aggregate(const ScriptAggregate& call, Variant& value) override {
        QStringList args;
        for (const auto& a : call.arguments)
            args.append(a.text());
        aggregates.append(call.function + QLatin1Char('(') + args.join(QLatin1Char('|')) +
                          QStringLiteral(") band=") + call.bandName);
        value = Variant(100);
        return true;
    }
    // Replaces any object already filed under the same upper-cased name; the returned reference
    // lasts until that happens.
    FakeObject& addObject(const QString& name, const QString& cls) {
        auto& slot = objects[name.toUpper()];
        slot = std::make_unique<FakeObject>(cls);
        return *slot;
    }

    QHash<QString, Variant> fields;    // "ds.Field"
    QHash<QString, Variant> variables; // upper-case
    QHash<QString, Variant> system;    // upper-case
    std::map<QString, std::unique_ptr<FakeObject>> objects;
    QStringList aggregates;
};

} // namespace quandor::fake
