#pragma once

#include "platform/data/memtable.h"
#include "platform/report/dialogs/qtdialogrunner.h"
#include "platform/report/engine/reportengine.h"
#include "platform/report/model/report.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace quandor {

// The program's one report object with the settings it runs every report with, and the steps
// of a run: load, apply a command list's lines, prepare, print, write PDF. No window needed.
class TReportRun {
  public:
    // Failures of loading are recorded in `errors` (the run's error table).
    explicit TReportRun(TkbmMemTable& errors);
    ~TReportRun();

    TfrxReport Report;
    // The business database the report's queries read (the connection the run opened).
    TDbConnection* Connection = nullptr;
    // The program's settings file: the preview keeps its window size and last folder there.
    QString SettingsFile;

    // ---- settings of the report object
    static constexpr double kMaxMemorySize = 10000000; // prepared-page cache, capped by the engine
    static constexpr double kPreviewZoom = 1.0;
    static inline const QString kPrinter = QStringLiteral("Default");

    // Lines whose VAR_/SQL_ entries every load applies (the section being run); none outside
    // a run. The list must outlive the run.
    void setRunLines(const QStringList* lines) { m_runLines = lines; }

    // Clears the report and loads the file; false (recorded under "[Report laden]") when it is
    // missing. A file that is not a report raises the reader's error, the report stays empty.
    bool LoadFormular(const QString& fileName);
    // "VAR_name=value" sets an existing variable to the text constant 'value'; "SQL_name=text"
    // gives the query of that name on the first page its SQL text.
    void ApplyReportParams(const QStringList& lines);

    // Interactive runs show the report's dialog pages (modal) before preparing; batch runs
    // take the values the controls have in the file.
    enum TDialogMode { StoredValues, ShowDialogs };
    // Prepares the loaded report over the given datasets; raises the engine's error. False
    // when the user cancelled a dialog page: nothing is prepared and nothing is wrong.
    bool Prepare(ReportDataSetList datasets, TDialogMode dialogs = StoredValues);
    bool Prepared() const;
    const pages::PreparedReport& PreparedReport() const;
    // Drops the prepared pages.
    void ClearPrepared();

    struct TPrintRequest {
        QString printer = kPrinter; // "Default" or empty: the system's default printer
        bool dialog = false;        // ask first (printer, copies, range)
        QWidget* parent = nullptr;
    };
    // Prints the prepared report. False when the user cancelled (error empty) or the printer
    // refused (error says why).
    bool PrintPrepared(const TPrintRequest& request, QString* error = nullptr);
    // Writes the prepared report as PDF (through a temporary file); raises on failure.
    void ExportPdf(const QString& fileName);
    // Shows the prepared report in the preview window (modal) and drops it afterwards.
    // Editable: the preview's edit button opens the designer on the report and its page setup
    // changes the report's paper; either shows the report prepared again afterwards.
    void ShowPreview(QWidget* parent, bool editable = false);
    // The one-shot preview of a file: a prepared-report file (known by its header) is shown
    // as it is; a report file is loaded and prepared first (a missing one shows an empty
    // preview). Raises the reader's or the engine's error.
    void PreviewFile(const QString& fileName, QWidget* parent);

  private:
    TkbmMemTable& m_errors;
    const QStringList* m_runLines = nullptr;
    std::unique_ptr<ReportEngine> m_engine;
    QtDialogRunner m_dialogs;

    void showPages(pages::PreparedReport& shown, QWidget* parent, bool editable);
    // The designer on the report (modal).
    void design(QWidget* parent);
    // The report prepared again over its own datasets into `shown`.
    void prepareAgain(pages::PreparedReport& shown);
};

} // namespace quandor
