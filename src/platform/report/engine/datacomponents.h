#pragma once

// Data components of a report that read their own records (database, table and query
// components that other libraries register in the class registry), and what the designer
// offers them: the package object of a connection library, palette entries and the
// resource texts of their editors.

#include "platform/report/engine/datasets.h"

#include <QString>
#include <memory>
#include <vector>

namespace quandor {

class ScriptHost;
class ScriptObject;
class TfrxReport;

// Mixed into a report component class whose objects supply data themselves. The engine asks
// every object of the report for it when a run starts.
class ReportDataComponent {
  public:
    virtual ~ReportDataComponent() = default;
    // Before the report starts (loading has ended): choose the connection, take up the
    // stored properties, open what is stored open. Errors name the component.
    virtual void beforeStartReport() {}
    // The records bands and expressions read; nullptr for a component without records.
    virtual std::shared_ptr<ReportDataset> reportDataset() { return nullptr; }
    // What scripts reach under the component's name; nullptr when nothing.
    virtual ScriptObject* scriptObject() { return nullptr; }
    // Joins the run after every component's before-start step: `host` answers the report's
    // expressions (variables, functions, fields of the run's datasets), `datasets` are the
    // run's. Neither outlives the run: what the component keeps of them it gives to
    // `datasets.keep` and holds weakly.
    virtual void joinRun(ScriptHost& /*host*/, ReportDataSetList& /*datasets*/) {}
};

// Runs the before-start step of every data component of the report in file order and adds
// the records of those the report reads as data (named in its dataset list, by a band or a
// view, or the master of one of these) under user name and component name. Datasets the
// caller already supplied under a name keep it. With a host, the components then join the run.
void addReportDataComponents(TfrxReport& report, ReportDataSetList& datasets,
                             ScriptHost* host = nullptr);
// The data component of that name (case ignored), or nullptr.
ReportDataComponent* findReportDataComponent(const TfrxReport& report, const QString& name);

// The package object of one connection library: supplies what its components share (a
// default connection) while it exists.
class TfrxDBComponents {
  public:
    virtual ~TfrxDBComponents() = default;
    virtual QString description() const = 0;
};

// The designer's palette: categories and the object classes filed under them.
struct TfrxPaletteCategory {
    QString name;
    QString hintKey; // resource text key of the hint
    int imageIndex = -1;
};
struct TfrxPaletteObject {
    QString className;
    QString caption; // German name the designer lists it under; the class name is its tip
    int imageIndex = -1;
    QString category;
    int group = 0;
};
class TfrxObjectPalette {
  public:
    static TfrxObjectPalette& instance();
    // A second registration of the same name replaces the first.
    void registerCategory(const QString& name, const QString& hintKey, int imageIndex);
    void registerObject(const QString& className, const QString& caption, int imageIndex,
                        const QString& category, int group = 0);
    const std::vector<TfrxPaletteCategory>& categories() const { return m_categories; }
    const std::vector<TfrxPaletteObject>& objects() const { return m_objects; }

  private:
    std::vector<TfrxPaletteCategory> m_categories;
    std::vector<TfrxPaletteObject> m_objects;
};

// The engine's German resource texts by key ("obFIBComps", "obABSComps", "ftDB",
// "ftAllFiles", "prNotAssigned"); the key itself when there is no text for it.
QString frxResource(const QString& key);

} // namespace quandor
