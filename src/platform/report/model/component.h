#pragma once

#include "platform/report/model/attributes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quandor {

class TfrxReport;

// A node of the report tree: the report, its pages, bands, views, dialog controls, data
// components and the small lists some of them carry (`Formats`, `Styles`). Every attribute
// read from the file is kept in its order and spelling; typed accessors in the subclasses
// read and write through them, so whatever we do not understand is written back unchanged.
class TfrxComponent {
  public:
    explicit TfrxComponent(QString className = QStringLiteral("TfrxComponent"));
    virtual ~TfrxComponent();
    TfrxComponent(const TfrxComponent&) = delete;
    TfrxComponent& operator=(const TfrxComponent&) = delete;

    const QString& className() const { return m_className; }
    void setClassName(const QString& className) { m_className = className; }
    QString name() const { return m_attributes.value(QStringLiteral("Name")); }
    void setName(const QString& name) { m_attributes.set(QStringLiteral("Name"), name); }

    TfrxComponent* parent() const { return m_parent; }
    TfrxReport* report() const; // the report at the top of the tree, or nullptr
    int childCount() const { return static_cast<int>(m_children.size()); }
    TfrxComponent* child(int i) const { return m_children[static_cast<size_t>(i)].get(); }
    std::vector<TfrxComponent*> children() const;
    int indexOf(const TfrxComponent* child) const;
    // Takes ownership; index -1 appends.
    TfrxComponent* insertChild(std::unique_ptr<TfrxComponent> child, int index = -1);
    std::unique_ptr<TfrxComponent> takeChild(TfrxComponent* child);
    void clearChildren();

    // Every descendant in file order (depth first).
    std::vector<TfrxComponent*> allObjects() const;
    // A descendant by name, ignoring case as component names do.
    TfrxComponent* findObject(const QString& name) const;

    // ---- properties
    TfrxXMLAttributes& attributes() { return m_attributes; }
    const TfrxXMLAttributes& attributes() const { return m_attributes; }
    bool hasProp(const QString& name) const { return m_attributes.has(name); }
    QString prop(const QString& name, const QString& fallback = QString()) const {
        return m_attributes.value(name, fallback);
    }
    void setProp(const QString& name, const QString& value) { m_attributes.set(name, value); }
    bool removeProp(const QString& name) { return m_attributes.remove(name); }
    // Numbers in the decimal separator of the author's machine: both "13,2" and "13.2".
    double floatProp(const QString& name, double fallback = 0) const;
    void setFloatProp(const QString& name, double value);
    int intProp(const QString& name, int fallback = 0) const;
    void setIntProp(const QString& name, int value) { setProp(name, QString::number(value)); }
    bool boolProp(const QString& name, bool fallback = false) const;
    // An enumeration written as identifier ("haRight", any case) or, in converted files, as
    // ordinal ("1"); the fallback when absent, unknown or out of range.
    int enumProp(const QString& name, const QStringList& identifiers, int fallback) const;
    void setBoolProp(const QString& name, bool value);
    // Character data of the element (report files normally have none).
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // Geometry in pixels at 96 dpi (1 cm = 37.7953).
    double left() const { return floatProp(QStringLiteral("Left")); }
    double top() const { return floatProp(QStringLiteral("Top")); }
    double width() const { return floatProp(QStringLiteral("Width")); }
    double height() const { return floatProp(QStringLiteral("Height")); }
    void setLeft(double v) { setFloatProp(QStringLiteral("Left"), v); }
    void setTop(double v) { setFloatProp(QStringLiteral("Top"), v); }
    void setWidth(double v) { setFloatProp(QStringLiteral("Width"), v); }
    void setHeight(double v) { setFloatProp(QStringLiteral("Height"), v); }
    bool visible() const { return boolProp(QStringLiteral("Visible"), true); }

    // A copy of this subtree, each node created through the class registry.
    std::unique_ptr<TfrxComponent> clone() const;

    // ---- inherited reports: the parent report's object this one overlays
    const TfrxComponent* ancestor() const { return m_ancestor; }
    void setAncestor(const TfrxComponent* ancestor) { m_ancestor = ancestor; }
    // Attribute names the child file itself wrote for this object (written again on save).
    const QStringList& ownAttributeNames() const { return m_ownNames; }
    void setOwnAttributeNames(const QStringList& names) { m_ownNames = names; }
    bool mentionedInFile() const { return m_mentioned; }
    void setMentionedInFile(bool mentioned) { m_mentioned = mentioned; }

  private:
    QString m_className;
    TfrxXMLAttributes m_attributes;
    QString m_text;
    TfrxComponent* m_parent = nullptr;
    std::vector<std::unique_ptr<TfrxComponent>> m_children;
    const TfrxComponent* m_ancestor = nullptr;
    QStringList m_ownNames;
    bool m_mentioned = false;
};

// Maps class names of report files to C++ classes. Classes it does not know load as plain
// TfrxComponent, which keeps everything they had. Other parts of the program register
// their own classes (report data components) at start.
class TfrxClassRegistry {
  public:
    using Factory = std::function<std::unique_ptr<TfrxComponent>()>;

    static TfrxClassRegistry& instance();

    void registerClass(const QString& className, Factory factory);
    template <typename T> void registerClass(const QString& className) {
        registerClass(className, [] { return std::make_unique<T>(); });
    }
    void unregisterClass(const QString& className);
    bool isRegistered(const QString& className) const;
    QStringList classNames() const;
    // A new component of that class (generic when unknown), its class name set as given.
    std::unique_ptr<TfrxComponent> create(const QString& className) const;

  private:
    TfrxClassRegistry();
    std::map<QString, Factory> m_factories; // keyed by lower-case name
    std::map<QString, QString> m_spellings;
};

// Parses a number written with either decimal separator; false when it is not one.
bool frxParseFloat(const QString& text, double& value);
// Writes a number the way report files do, with the given decimal separator.
QString frxFormatFloat(double value, QChar decimalSeparator);

} // namespace quandor
