#pragma once

#include "app/reportrun.h"
#include "platform/data/dataset.h"
#include "platform/data/memtable.h"
#include "platform/rtl/stringlist.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace quandor {

class TpFIBDatabase;

// More copies of one document would be a runaway line, not a wish.
constexpr int kMaxCopies = 999;

// The print-job table `TA_Belegdruck_intern`, one row per copy, and its data source.
class TBelegJobs {
  public:
    TBelegJobs();
    TkbmMemTable TA_Belegdruck_intern;
    TDataSource DS_Beleg;

    // Empties the table and appends the rows of the section's BELEG_ lines in order. Problems
    // of a line (missing fields, too many copies) go to `error`.
    void Fill(const QStringList& section, const std::function<void(const QString&)>& error);

    // A batch: rows [first, end) sharing printer and form.
    struct TBatch {
        int first = 0; // 1-based record number
        int end = 0;   // one past the last row
        QString Drucker;
        QString Formular;
    };
    // The batch starting at record `first`: it ends at the end of the table or where a row's
    // Drucker or Formular differs from the first row's.
    TBatch BatchAt(int first);
    int RowCount() const { return TA_Belegdruck_intern.RecordCount(); }
};

// How a section's output goes out (its `Ausgabe` line).
enum class TOutputMode { Print, Preview, PrinterDialog, Export };
TOutputMode OutputModeOf(const QStringList& section);

// Runs command lists: section by section, each batch of print jobs loaded, prepared and
// printed or written as PDF, documents marked as printed, every failure recorded under its
// section's heading. Needs no window.
class TCommandRunner {
  public:
    TCommandRunner(TkbmMemTable& errors, TReportRun& report, TBelegJobs& jobs);

    // ---- what the program around the runner provides
    // Opens the connection for a data path; true when a Firebird database is connected.
    std::function<bool(const QString& dataPath)> OpenDatabase;
    TpFIBDatabase* Database = nullptr;
    // Told the heading of the section being run, and an empty text at the end.
    std::function<void(const QString& heading)> OnSection;
    QString ExePath;      // ends with "/"
    QString ReportFolder; // the program's report folder, ends with "/"
    bool DialogsAllowed = false;
    QWidget* DialogParent = nullptr;

    // Runs the list and writes the error file; the result says where it went.
    struct TResult {
        QString errorFile;
        QString failedErrorFile; // asked for but not writable
        int blocks = 0;          // rows of the error table
    };
    TResult RunCommandList(const TStringList& commandList);
    void RunCommandSection(const QStringList& section);

    // Called between batches (progress; a signal can be handled there).
    std::function<void()> OnProgress;
    // Ends the run in progress after the current batch, without writing the error file (the
    // caller has written it).
    void Stop() { m_running = false; }
    bool Running() const { return m_running; }

  private:
    void runBatch(const QStringList& section, const TBelegJobs::TBatch& batch, TOutputMode mode,
                  const QString& errorFolder);
    void runReport(const QStringList& section, const QString& name, TOutputMode mode,
                   const QString& errorFolder);
    TResult writeErrors();

    TkbmMemTable& m_errors;
    TReportRun& m_report;
    TBelegJobs& m_jobs;
    QString m_heading;
    QString m_errorFile;
    bool m_running = false;
};

} // namespace quandor
