/*
 * Keeps the registry of script-callable global methods and classes that the report script engine
 * resolves names against. Each add call tags its item with m_owner and bumps m_generation. Global
 * methods are also indexed by upper-cased name, so a later method with the same name shadows an
 * earlier one. removeItems drops everything of one owner and rebuilds that index. GlobalUnit hands
 * out one lazily built instance with the builtins registered once.
 */
#include "platform/report/script/globalunit.h"

#include "platform/report/script/ast.h"

namespace quandor {

namespace script {
void registerBuiltins(ScriptGlobalUnit& unit); // builtins.cpp
}

// Counts every parameter without a default, wherever it stands: for (a, b = 1, c) this gives 2.
int ScriptDeclaration::requiredCount() const {
    int n = 0;
    for (const auto& p : parameters)
        if (!p.hasDefault) ++n;
    return n;
}

ScriptDeclaration ParseScriptDeclaration(const QString& text) {
    return script::parseDeclarationText(text);
}

namespace {
// True only between construction and destruction of a ScriptGlobalUnit, so GlobalUnitExists can be
// checked during shutdown, after the static unit in GlobalUnit may already be gone.
bool g_globalUnitAlive = false;
} // namespace

ScriptGlobalUnit::ScriptGlobalUnit() {
    g_globalUnitAlive = true;
}

ScriptGlobalUnit::~ScriptGlobalUnit() {
    g_globalUnitAlive = false;
}

const ScriptMethod& ScriptGlobalUnit::addMethod(const QString& declaration, ScriptMethodCall call,
                                                const QString& category,
                                                const QString& description) {
    auto m = std::make_shared<ScriptMethod>();
    m->declarationText = declaration;
    m->declaration = ParseScriptDeclaration(declaration);
    m->upperName = m->declaration.name.toUpper();
    m->call = std::move(call);
    m->category = category;
    m->description = description;
    m->owner = m_owner;
    m_methods.push_back(m);
    // Inserting under an existing upper-cased name makes this newest method the one findMethod
    // returns.
    m_methodIndex.insert(m->upperName, m.get());
    ++m_generation;
    // The object lives in a shared_ptr inside m_methods, so the reference stays valid until
    // removeItems erases it.
    return *m;
}

ScriptClass& ScriptGlobalUnit::addClass(const QString& name, const QString& ancestorName) {
    auto c = std::make_unique<ScriptClass>();
    c->name = name;
    c->ancestorName = ancestorName;
    c->owner = m_owner;
    m_classes.push_back(std::move(c));
    ++m_generation;
    return *m_classes.back();
}

const ScriptMethod& ScriptGlobalUnit::addClassMethod(const QString& className,
                                                     const QString& declaration,
                                                     ScriptMethodCall call,
                                                     const QString& description) {
    ScriptClass* target = nullptr;
    // Searches newest first, so with two classes of the same name the later one receives the
    // method.
    for (auto it = m_classes.rbegin(); it != m_classes.rend() && !target; ++it)
        if ((*it)->name.compare(className, Qt::CaseInsensitive) == 0) target = it->get();
    if (!target) throw Exception(QStringLiteral("Klasse '%1' ist nicht bekannt").arg(className));
    auto m = std::make_shared<ScriptMethod>();
    m->declarationText = declaration;
    m->declaration = ParseScriptDeclaration(declaration);
    m->upperName = m->declaration.name.toUpper();
    m->call = std::move(call);
    m->description = description;
    m->owner = m_owner;
    target->methods.push_back(std::move(m));
    ++m_generation;
    return *target->methods.back();
}

void ScriptGlobalUnit::removeItems(const void* owner) {
    // Erasing frees methods whose raw pointers are still in m_methodIndex, which is why
    // rebuildIndex must follow before any lookup.
    std::erase_if(m_methods, [owner](const auto& m) { return m->owner == owner; });
    std::erase_if(m_classes, [owner](const auto& c) { return c->owner == owner; });
    // A class kept for one owner can still carry methods added by the removed owner, so those are
    // pruned separately.
    for (auto& c : m_classes)
        std::erase_if(c->methods, [owner](const auto& m) { return m->owner == owner; });
    rebuildIndex();
    ++m_generation;
}

void ScriptGlobalUnit::rebuildIndex() {
    m_methodIndex.clear();
    for (const auto& m : m_methods)
        m_methodIndex.insert(m->upperName, m.get());
}

const ScriptMethod* ScriptGlobalUnit::findMethod(const QString& name) const {
    return m_methodIndex.value(name.toUpper(), nullptr);
}

const ScriptClass* ScriptGlobalUnit::findClass(const QString& name) const {
    for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it)
        if ((*it)->name.compare(name, Qt::CaseInsensitive) == 0) return it->get();
    return nullptr;
}

const ScriptMethod* ScriptGlobalUnit::findClassMethod(const QString& className,
                                                      const QString& methodName) const {
    const ScriptClass* c = findClass(className);
    // Walks the ancestor chain, at most 64 classes deep. If B names A as ancestor, B's methods are
    // searched newest first, then A's.
    for (int guard = 0; c && guard < 64; ++guard) { // guard: a class listed as its own ancestor
        for (auto it = c->methods.rbegin(); it != c->methods.rend(); ++it)
            if ((*it)->upperName.compare(methodName, Qt::CaseInsensitive) == 0) return it->get();
        // Ancestors are resolved by name at lookup time, so the newest class with that name is
        // used.
        c = c->ancestorName.isEmpty() ? nullptr : findClass(c->ancestorName);
    }
    return nullptr;
}

std::vector<const ScriptMethod*> ScriptGlobalUnit::methods() const {
    std::vector<const ScriptMethod*> list;
    list.reserve(m_methods.size());
    for (const auto& m : m_methods)
        list.push_back(m.get());
    return list;
}

QStringList ScriptGlobalUnit::categories() const {
    QStringList list;
    // Keeps first-seen order and skips empty categories.
    for (const auto& m : m_methods)
        if (!m->category.isEmpty() && !list.contains(m->category)) list.append(m->category);
    return list;
}

std::vector<const ScriptMethod*>
ScriptGlobalUnit::methodsOfCategory(const QString& category) const {
    std::vector<const ScriptMethod*> list;
    for (const auto& m : m_methods)
        if (m->category == category) list.push_back(m.get());
    return list;
}

ScriptGlobalUnit& GlobalUnit() {
    static ScriptGlobalUnit unit;
    // The lambda runs once, on the first call, after the unit is constructed, so registerBuiltins
    // can use the unit itself.
    static const bool builtins = [] {
        script::registerBuiltins(unit);
        return true;
    }();
    (void)builtins;
    return unit;
}

bool GlobalUnitExists() {
    return g_globalUnitAlive;
}

} // namespace quandor
