/*
 * Implements the report tree node and the registry that creates nodes by class name. Each node
 * owns its children through unique_ptr and keeps a raw back pointer to its parent. insertChild
 * sets that pointer and takeChild clears it, and report() follows these pointers to the root.
 * Typed getters parse the stored attribute strings on every call, and setters format values back
 * into them, with floats written in the owning report's decimal separator. clone builds each copy
 * through the registry singleton, which registers the standard classes on first use.
 */
#include "platform/report/model/component.h"

#include "platform/report/model/report.h"

#include <cmath>

namespace quandor {

// The registry constructor calls this to fill itself before first use.
void registerStandardReportClasses(TfrxClassRegistry& registry); // objects.cpp

TfrxComponent::TfrxComponent(QString className) : m_className(std::move(className)) {}
TfrxComponent::~TfrxComponent() = default;

TfrxReport* TfrxComponent::report() const {
    const TfrxComponent* c = this;
    while (c->m_parent)
        c = c->m_parent;
    // nullptr when the root is not a TfrxReport, for instance a subtree not yet inserted anywhere;
    // setFloatProp relies on that.
    return dynamic_cast<TfrxReport*>(const_cast<TfrxComponent*>(c));
}

std::vector<TfrxComponent*> TfrxComponent::children() const {
    std::vector<TfrxComponent*> out;
    out.reserve(m_children.size());
    for (const auto& c : m_children)
        out.push_back(c.get());
    return out;
}

int TfrxComponent::indexOf(const TfrxComponent* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

TfrxComponent* TfrxComponent::insertChild(std::unique_ptr<TfrxComponent> child, int index) {
    child->m_parent = this;
    TfrxComponent* raw = child.get();
    // Any index outside 0..childCount()-1, not just -1, appends.
    if (index < 0 || index >= childCount())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<TfrxComponent> TfrxComponent::takeChild(TfrxComponent* child) {
    const int i = indexOf(child);
    // Only direct children are found; for anything else ownership stays put and nullptr comes
    // back.
    if (i < 0) return nullptr;
    auto out = std::move(m_children[static_cast<size_t>(i)]);
    m_children.erase(m_children.begin() + i);
    out->m_parent = nullptr;
    return out;
}

void TfrxComponent::clearChildren() {
    m_children.clear();
}

std::vector<TfrxComponent*> TfrxComponent::allObjects() const {
    std::vector<TfrxComponent*> out;
    // depth first, in file order
    std::function<void(const TfrxComponent*)> walk = [&](const TfrxComponent* c) {
        // Pre-order: each child comes before its own descendants, and the node itself is not
        // included.
        for (const auto& ch : c->m_children) {
            out.push_back(ch.get());
            walk(ch.get());
        }
    };
    walk(this);
    return out;
}

TfrxComponent* TfrxComponent::findObject(const QString& name) const {
    // The first match in depth-first order wins when names repeat. The "item" class check is
    // case-sensitive.
    if (name.isEmpty()) return nullptr;
    // entries of lists (styles, formats) are not objects
    for (TfrxComponent* c : allObjects())
        if (c->className() != QLatin1String("item") &&
            c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

bool frxParseFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    // Either separator works by turning ',' into '.': "13,2" gives 13.2, while "1.234,5" becomes
    // "1.234.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString frxFormatFloat(double value, QChar decimalSeparator) {
    // Whole numbers below 1e15 in magnitude print without decimals (37.0 gives "37"); the bound
    // keeps the value inside qint64.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Other values get eight decimals, then trailing zeros and a bare point are trimmed. 13.25
    // becomes "13.25000000", then "13.25", then "13,25" with ','. A value such as 1e-9 ends as
    // "0".
    QString s = QString::number(value, 'f', 8);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

double TfrxComponent::floatProp(const QString& name, double fallback) const {
    const int i = m_attributes.indexOf(name);
    double v;
    return i >= 0 && frxParseFloat(m_attributes.at(i).value, v) ? v : fallback;
}

void TfrxComponent::setFloatProp(const QString& name, double value) {
    const TfrxReport* r = report();
    // Without an owning report the separator is ','.
    setProp(name, frxFormatFloat(value, r ? r->decimalSeparator() : QLatin1Char(',')));
}

int TfrxComponent::intProp(const QString& name, int fallback) const {
    double v;
    const int i = m_attributes.indexOf(name);
    // The fraction is cut toward zero: "12,7" gives 12 and "-3.9" gives -3.
    return i >= 0 && frxParseFloat(m_attributes.at(i).value, v) ? static_cast<int>(v) : fallback;
}

bool TfrxComponent::boolProp(const QString& name, bool fallback) const {
    const int i = m_attributes.indexOf(name);
    if (i < 0) return fallback;
    const QString& v = m_attributes.at(i).value;
    // Only True or False in any case, or exactly "1" or "0", count; text such as "yes" gives the
    // fallback.
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
        return false;
    return fallback;
}

int TfrxComponent::enumProp(const QString& name, const QStringList& identifiers,
                            int fallback) const {
    const QString v = prop(name);
    // An empty value counts as absent.
    if (v.isEmpty()) return fallback;
    bool ok = false;
    const int ordinal = v.toInt(&ok);
    // A number is taken only as an ordinal, never matched against names. With four identifiers,
    // "1" gives 1 and "5" gives the fallback.
    if (ok) return ordinal >= 0 && ordinal < identifiers.size() ? ordinal : fallback;
    for (int k = 0; k < identifiers.size(); ++k)
        if (identifiers[k].compare(v, Qt::CaseInsensitive) == 0) return k;
    return fallback;
}

void TfrxComponent::setBoolProp(const QString& name, bool value) {
    setProp(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

std::unique_ptr<TfrxComponent> TfrxComponent::clone() const {
    // The registry gives the copy the subclass registered for this class name. m_ancestor is
    // copied as a pointer, so the copy overlays the same object. The root copy has no parent.
    auto copy = TfrxClassRegistry::instance().create(m_className);
    copy->m_attributes = m_attributes;
    copy->m_text = m_text;
    copy->m_ancestor = m_ancestor;
    copy->m_ownNames = m_ownNames;
    copy->m_mentioned = m_mentioned;
    for (const auto& c : m_children)
        copy->insertChild(c->clone());
    return copy;
}

// ---------------------------------------------------------------- registry

TfrxClassRegistry::TfrxClassRegistry() {
    registerStandardReportClasses(*this);
}

TfrxClassRegistry& TfrxClassRegistry::instance() {
    // A function-local static is initialised once, on the first call, even across threads.
    static TfrxClassRegistry registry;
    return registry;
}

void TfrxClassRegistry::registerClass(const QString& className, Factory factory) {
    // Keys are lower-cased, so a name differing only in case replaces the earlier factory, and
    // classNames reports the last spelling given.
    m_factories[className.toLower()] = std::move(factory);
    m_spellings[className.toLower()] = className;
}

void TfrxClassRegistry::unregisterClass(const QString& className) {
    m_factories.erase(className.toLower());
    m_spellings.erase(className.toLower());
}

bool TfrxClassRegistry::isRegistered(const QString& className) const {
    return m_factories.count(className.toLower()) > 0;
}

QStringList TfrxClassRegistry::classNames() const {
    QStringList out;
    // Order follows the lower-case keys, while the names keep their registered spelling.
    for (const auto& [key, spelling] : m_spellings)
        out.append(spelling);
    return out;
}

std::unique_ptr<TfrxComponent> TfrxClassRegistry::create(const QString& className) const {
    const auto it = m_factories.find(className.toLower());
    // Unknown names give a plain TfrxComponent. Either way the class name becomes the spelling
    // requested rather than the registered one, so a file's spelling survives.
    auto c = it != m_factories.end() ? it->second() : std::make_unique<TfrxComponent>();
    c->setClassName(className);
    return c;
}

} // namespace quandor
