#pragma once

#include "platform/report/script/scripthost.h"
#include "platform/rtl/variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace quandor {

// Call-back of an added method: the object (nullptr for plain functions), its class name
// (empty for plain functions), the method name in upper case and the evaluated arguments
// as one variant array (element 0 is the first parameter). Returns the result; procedures
// return an unassigned variant.
using ScriptMethodCall = std::function<Variant(ScriptObject* instance, const QString& className,
                                               const QString& upperName, const Variant& args)>;

struct ScriptParameter {
    QString name;
    QString typeName;         // as written; empty when the declaration gives none
    bool byReference = false; // var / out
    bool hasDefault = false;  // callers may leave it out
    Variant defaultValue;
};

// A function or procedure head as written in the script language, for example
// "function Runden (Value, NK : Variant): double". Parameter groups may be separated by
// ";" or ",".
struct ScriptDeclaration {
    QString name;
    bool isFunction = false;
    std::vector<ScriptParameter> parameters;
    QString resultType; // empty for procedures
    int requiredCount() const;
};

// Raises EScriptSyntaxError (with line and column) for a text that is no method head.
ScriptDeclaration ParseScriptDeclaration(const QString& text);

struct ScriptMethod {
    QString declarationText;
    ScriptDeclaration declaration;
    QString upperName;
    ScriptMethodCall call;
    QString category;
    QString description;
    const void* owner = nullptr;
};

struct ScriptClass {
    QString name;
    QString ancestorName;
    const void* owner = nullptr;
    std::vector<std::shared_ptr<const ScriptMethod>> methods;
};

// The process-wide table of functions and classes that every script sees. Items are filed
// under the owner mark current when they are added, so a library removes all of its items
// in one step. Later additions hide earlier ones of the same name (compared without case).
class ScriptGlobalUnit {
  public:
    ScriptGlobalUnit();
    ~ScriptGlobalUnit();
    ScriptGlobalUnit(const ScriptGlobalUnit&) = delete;
    ScriptGlobalUnit& operator=(const ScriptGlobalUnit&) = delete;

    void setOwner(const void* owner) { m_owner = owner; }
    void clearOwner() { m_owner = nullptr; }
    const void* owner() const { return m_owner; }

    // Parses the declaration (EScriptSyntaxError when it does not parse).
    const ScriptMethod& addMethod(const QString& declaration, ScriptMethodCall call,
                                  const QString& category = {}, const QString& description = {});
    ScriptClass& addClass(const QString& name, const QString& ancestorName);
    const ScriptMethod& addClassMethod(const QString& className, const QString& declaration,
                                       ScriptMethodCall call, const QString& description = {});
    // Removes every method, class and class method filed under the owner.
    void removeItems(const void* owner);

    const ScriptMethod* findMethod(const QString& name) const;
    const ScriptClass* findClass(const QString& name) const;
    // A method of the class or of one of its ancestors.
    const ScriptMethod* findClassMethod(const QString& className, const QString& methodName) const;

    // Added methods in the order they were added (the built-ins of the language first):
    // what the designer lists with category and description.
    std::vector<const ScriptMethod*> methods() const;
    QStringList categories() const;
    std::vector<const ScriptMethod*> methodsOfCategory(const QString& category) const;

    // Changes whenever an item is added or removed; evaluators use it to keep lookups.
    quint64 generation() const { return m_generation; }

  private:
    void rebuildIndex();

    const void* m_owner = nullptr;
    std::vector<std::shared_ptr<const ScriptMethod>> m_methods;
    std::vector<std::unique_ptr<ScriptClass>> m_classes;
    QHash<QString, const ScriptMethod*> m_methodIndex; // upper-case name -> latest
    quint64 m_generation = 1;
};

// The global unit, created with the built-in functions on first use.
ScriptGlobalUnit& GlobalUnit();
// False once the global unit has been destroyed at process end (owners removing their items
// from a static destructor check this first).
bool GlobalUnitExists();

} // namespace quandor
