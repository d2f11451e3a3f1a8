#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quandor::testcups {

// A CUPS scheduler of the test's own: configuration, spool, logs and socket in a temporary
// folder, never the system service. Queues land on a capture backend that writes one file
// per copy of every job, and the job's options, into the queue's output folder.
// The scheduler is reached through CUPS_SERVER, which the constructor sets for the process
// (libcups reads it once, so start the scheduler before the first printer query).
class CupsScheduler {
  public:
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Empty when the scheduler runs; else why it could not start (the test skips).
    const QString& error() const { return m_error; }
    QString socketPath() const;

    // Adds a raw queue, or with `duplex` a queue whose printer offers duplex printing and
    // takes PDF unfiltered; true on success. The first queue added becomes the default.
    bool addQueue(const QString& name, bool duplex = false);
    // The options the backend got with each job on the queue ("copies=2 sides=..."), in job
    // order; complete once pagesArrived has waited for the scheduler.
    QStringList jobOptions(const QString& queue) const;
    // Waits until the scheduler holds no pending job, then counts the pages of every file
    // that arrived on the queue (pdfinfo). -1 when a file is no PDF or the wait timed out.
    int pagesArrived(const QString& queue, int timeoutMs = 20000) const;
    // The files that arrived on the queue, in name order.
    QStringList arrivedFiles(const QString& queue) const;
    // Number of jobs the scheduler finished on all queues (completed list).
    int completedJobs() const;

  private:
    bool run(const QString& program, const QStringList& args, QString* out = nullptr) const;
    bool waitIdle(int timeoutMs) const;
    QString outputDir(const QString& queue) const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_error;
    bool m_hasDefault = false;
};

} // namespace quandor::testcups
