#pragma once

// Prepares a report into pages. Preparing runs on the caller's thread and can resume: each
// prepareNextPage() call produces the next finished page and returns, so a preview or a batch
// run drives it page by page.
//
//   ReportEngine engine;
//   ReportEngineOptions options;
//   options.datasets.addDBDataset("FR_BELEGdruck_intern", table);
//   engine.start(report, options);          // dialogs, OnStartReport
//   while (engine.prepareNextPage()) show(engine.preparedReport());
//   // or engine.prepareAll();
//
// Errors (an expression, a script, a dataset) are exceptions with a message naming the object;
// the pages prepared so far are discarded and the report can be prepared again.

#include "platform/report/engine/datasets.h"
#include "platform/report/pages/preparedreport.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace quandor {

class DialogRunner;
class TDbConnection;
class TfrxReport;

struct ReportEngineOptions {
    ReportDataSetList datasets;
    // Prepared pages kept in memory; the rest goes to a spill file. Capped at 64 MB.
    double maxMemoryMb = 10;
    DialogRunner* dialogRunner = nullptr; // none: dialog pages take their stored values
    // The business database the report's own queries read (the IBX query class).
    TDbConnection* connection = nullptr;
    QString copyName; // CopyName#
    // Values the host supplies for names the report does not know (its variables, datasets
    // and objects come first); false when the host does not know the name either.
    std::function<bool(const QString& name, Variant& value)> hostVariable;
};

class ReportRun;

class ReportEngine {
  public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Compiles the run copy, shows the dialog pages, runs OnStartReport. A cancelled dialog
    // ends the run at once, without pages (cancelled() tells).
    void start(TfrxReport& report, ReportEngineOptions options);
    // Prepares until one more page is finished; false when the report is complete.
    bool prepareNextPage();
    void prepareAll();
    bool finished() const;
    bool cancelled() const;
    // Pages finished so far (all of them once finished()), with the outline; pages beyond
    // the memory limit live in the spill file and are read back on demand.
    int pageCount() const;
    const pages::PreparedReport& preparedReport() const;
    // Problems that did not stop the run (a data band without data, C++Script events).
    QStringList warnings() const;

  private:
    void fail();
    std::unique_ptr<ReportRun> m_run;
};

} // namespace quandor
