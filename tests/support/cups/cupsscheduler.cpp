/*
 * Runs a private cupsd as a child process rooted in a temporary folder, and drives it only through
 * the command-line clients lpstat, lpadmin and pdfinfo. Each client is started by run with
 * CUPS_SERVER pointing at the private socket. The constructor builds the folder tree, links the
 * system helpers, installs the capture backend and both configuration files, then polls until the
 * scheduler reports that it runs; any failure leaves a reason in m_error and stops there. Queue
 * results are read back from the files the backend writes under out/<queue>, and pagesArrived
 * waits until no job is pending before counting them.
 */
#include "cupsscheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <unistd.h>

namespace quandor::testcups {

namespace {

// Raw queues hand the spooled file and the copy count to the backend, which sends each
// copy, as a network backend would; filtered jobs arrive on standard input.
const char* const kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Test capture"'; exit 0; fi
dir=${DEVICE_URI#capture:}
copies=1
if [ -n "$6" ]; then src=$6; copies=$4; else src=$dir/.job-$1.in; cat > "$src"; fi
printf '%s\n' "$5" > "$dir/.options" && mv "$dir/.options" "$dir/job-$1.options"
i=1
while [ "$i" -le "$copies" ]; do
  cp "$src" "$dir/.part" && mv "$dir/.part" "$dir/job-$1-$i.out" || exit 1
  i=$((i+1))
done
[ -z "$6" ] && rm -f "$src"
exit 0
)";

// A printer that offers duplex printing and takes PDF as it comes (no filter runs).
const char* const kDuplexPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "CAPTURE.PPD"
*Manufacturer: "Test"
*Product: "(Capture)"
*ModelName: "Capture Duplex"
*ShortNickName: "Capture Duplex"
*NickName: "Capture Duplex"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
*OpenUI *Duplex/Duplex: PickOne
*OrderDependency: 20 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
)ppd";

// Truncates or creates the file, writes all of text and only then sets perms; a failed open or a
// short write returns false before the permissions are touched.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions perms) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(perms);
}

} // namespace

CupsScheduler::CupsScheduler() {
    // Each check stops the constructor with only m_error set; m_cupsd is then never started, so
    // the destructor finds it NotRunning and leaves it alone.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        // Backends run as root only when the scheduler does; a user cannot start one.
        m_error = QStringLiteral("the test scheduler needs root");
        return;
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd"))) {
        m_error = QStringLiteral("cupsd is not installed");
        return;
    }
    const QString root = m_dir.path();
    QDir d(root);
    // ServerBin in cups-files.conf points at bin, so backends are looked up in bin/backend, where
    // only capture is installed; the other helper folders are symlinks to the system installation
    // so that they still resolve.
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "bin/backend"})
        d.mkpath(QString::fromLatin1(sub));
    for (const char* sub : {"filter", "cgi-bin", "daemon", "monitor", "notifier", "driver"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(sub),
                    root + QStringLiteral("/bin/") + QLatin1String(sub));
    // Executable by its owner only; the scheduler runs as root, as the check above requires.
    writeFile(root + QStringLiteral("/bin/backend/capture"), kCaptureBackend,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Listen on the socket path gives a local domain socket inside the temporary folder. MaxJobs 0
    // lifts the job limit, and PreserveJobHistory keeps finished jobs, which completedJobs counts.
    const QString conf =
        QStringLiteral("Listen %1\n"
                       "LogLevel info\n"
                       "Browsing No\n"
                       "WebInterface No\n"
                       "DefaultAuthType None\n"
                       "MaxJobs 0\n"
                       "PreserveJobHistory Yes\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                       "  </Limit>\n</Policy>\n")
            .arg(socketPath());
    // Every place the scheduler writes (spool, temp, cache, state, logs, printcap) lies under
    // root; only DataDir stays the system one.
    const QString files = QStringLiteral("FileDevice Yes\n"
                                         "ServerRoot %1/conf\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "ServerBin %1/bin\n"
                                         "DataDir /usr/share/cups\n"
                                         "Printcap %1/state/printcap\n"
                                         "AccessLog %1/log/access_log\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\n")
                              .arg(root);
    const auto rw = QFile::ReadOwner | QFile::WriteOwner;
    writeFile(root + QStringLiteral("/conf/cupsd.conf"), conf.toUtf8(), rw);
    writeFile(root + QStringLiteral("/conf/cups-files.conf"), files.toUtf8(), rw);

    // -f keeps cupsd in the foreground, so m_cupsd tracks the scheduler itself and its state shows
    // when it ends. -c and -s name the two configuration files. Merged channels let readAll below
    // return all of its messages in one stream.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"),
                   root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                   root + QStringLiteral("/conf/cups-files.conf")});
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return;
    }
    // Ready once the socket accepts a connection.
    QDeadlineTimer deadline(10000);
    // Polls every 50 ms for up to 10 s: the socket file must exist and lpstat -r must report the
    // scheduler running. A scheduler that exits meanwhile fails at once with its output.
    while (!deadline.hasExpired()) {
        QString out;
        if (QFile::exists(socketPath()) &&
            run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) &&
            out.contains(QStringLiteral("is running")))
            break;
        if (m_cupsd.state() != QProcess::Running) {
            m_error = QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_cupsd.readAll());
            return;
        }
        QThread::msleep(50);
    }
    if (deadline.hasExpired()) {
        m_error = QStringLiteral("cupsd socket did not open");
        return;
    }
    // Set only after a successful start, so libcups in this process, and with it Qt's printer
    // support, reaches the private scheduler; run sets the same value for its child processes
    // separately.
    qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
}

// Sends SIGTERM first and gives cupsd 5 s to finish, then kills it and waits up to 2 s more.
CupsScheduler::~CupsScheduler() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
}

// The socket lives inside m_dir, so it is removed together with the temporary folder.
QString CupsScheduler::socketPath() const {
    return m_dir.path() + QStringLiteral("/cups.sock");
}

// One output folder per queue; for example, queue Testdrucker gives <tmp>/out/Testdrucker.
// addQueue creates it and passes it in the capture: device URI, and the backend strips that prefix
// to find it.
QString CupsScheduler::outputDir(const QString& queue) const {
    return m_dir.path() + QStringLiteral("/out/") + queue;
}

// Waits up to 20 s and succeeds only on a normal exit with code 0. out receives stdout and stderr
// merged even when the exit code is non-zero, but is left unchanged on a timeout.
bool CupsScheduler::run(const QString& program, const QStringList& args, QString* out) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) return false;
    if (out) *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Works only on a running scheduler. -E enables the queue, and the capture: URI routes its jobs to
// the backend. A raw queue hands the backend the spooled file and copy count as arguments; a
// duplex queue rewrites the shared duplex.ppd on each call.
bool CupsScheduler::addQueue(const QString& name, bool duplex) {
    if (!m_error.isEmpty()) return false;
    QDir().mkpath(outputDir(name));
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("capture:") + outputDir(name)};
    if (duplex) {
        const QString ppd = m_dir.path() + QStringLiteral("/duplex.ppd");
        if (!writeFile(ppd, kDuplexPpd, QFile::ReadOwner | QFile::WriteOwner)) return false;
        args << QStringLiteral("-P") << ppd;
    } else {
        args << QStringLiteral("-m") << QStringLiteral("raw");
    }
    if (!run(QStringLiteral("lpadmin"), args)) return false;
    // Only the first queue added successfully becomes the default. If lpadmin -d fails,
    // m_hasDefault stays false and the next addQueue tries again.
    if (!m_hasDefault) {
        if (!run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name})) return false;
        m_hasDefault = true;
    }
    return true;
}

// Polls lpstat -o every 100 ms, and an empty listing means no job is pending. A failing lpstat
// counts as not idle, so a broken scheduler waits out the whole timeout and then returns false.
bool CupsScheduler::waitIdle(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString out;
        if (run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &out) && out.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Only job-*.out files count; the backend creates each one by renaming a finished .part file, so a
// copy still being written never shows up. The result holds full paths.
QStringList CupsScheduler::arrivedFiles(const QString& queue) const {
    QStringList names =
        QDir(outputDir(queue)).entryList({QStringLiteral("job-*.out")}, QDir::Files, QDir::Name);
    for (QString& n : names)
        n = outputDir(queue) + QLatin1Char('/') + n;
    return names;
}

// One trimmed entry per job-*.options file in name order; an unreadable file still keeps its place
// in the list as an empty string.
QStringList CupsScheduler::jobOptions(const QString& queue) const {
    QStringList out;
    const QDir dir(outputDir(queue));
    for (const QString& name :
         dir.entryList({QStringLiteral("job-*.options")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        out << (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString());
    }
    return out;
}

// Returns -1 on a timeout, on a failed pdfinfo run or on output without a Pages: line. Otherwise
// it returns the sum over every arrived file, so two copies of a 2-page job give 4; no file at all
// gives 0.
int CupsScheduler::pagesArrived(const QString& queue, int timeoutMs) const {
    if (!waitIdle(timeoutMs)) return -1;
    int pages = 0;
    // Compiled once. The multiline option lets ^ match the start of the Pages: line inside
    // pdfinfo's full report.
    static const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"),
                                              QRegularExpression::MultilineOption);
    for (const QString& file : arrivedFiles(queue)) {
        QString out;
        if (!run(QStringLiteral("pdfinfo"), {file}, &out)) return -1;
        const auto m = pagesLine.match(out);
        if (!m.hasMatch()) return -1;
        pages += m.captured(1).toInt();
    }
    return pages;
}

// lpstat -W completed -o prints one line per finished job, so non-empty lines are counted; for
// example, two completed jobs give 2. Returns -1 when lpstat fails.
int CupsScheduler::completedJobs() const {
    QString out;
    if (!run(QStringLiteral("lpstat"),
             {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")}, &out))
        return -1;
    return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

} // namespace quandor::testcups
