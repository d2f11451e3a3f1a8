#pragma once

#include "platform/report/script/scripthost.h"

#include <QString>

namespace quandor {

class TfrxComponent;

// Published properties of a report data component by name, as scripts and the designer
// reach them. Names are compared without regard to case.
class TfrxSPublished {
  public:
    virtual ~TfrxSPublished() = default;
    virtual bool getPublished(const QString& name, Variant& value) const = 0;
    virtual bool setPublished(const QString& name, const Variant& value) = 0;
};

// A report data component as report scripts see it.
class TfrxSScriptObject : public ScriptObject {
  public:
    TfrxSScriptObject(TfrxComponent& component, TfrxSPublished& published)
        : m_component(component), m_published(published) {}
    QString scriptClassName() const override;
    bool getProperty(const QString& name, Variant& value) override {
        return m_published.getPublished(name, value);
    }
    bool setProperty(const QString& name, const Variant& value) override {
        return m_published.setPublished(name, value);
    }
    TfrxComponent& component() const { return m_component; }

  private:
    TfrxComponent& m_component;
    TfrxSPublished& m_published;
};

// Property names are compared without regard to case.
inline bool nameIs(const QString& name, QStringView propertyName) {
    return name.compare(propertyName, Qt::CaseInsensitive) == 0;
}

// "Name: message", unless the message already starts with the name.
QString messageNaming(const QString& componentName, const QString& message);

} // namespace quandor
