// A writer killed (SIGKILL) at seeded moments leaves every file as the old or the new version,
// readable, its temporary file at most (removed by the next save), and the database with
// complete posts only. QUANDOR_KILL_POINTS sets the number
// of kills per writer (scripts/killtest runs more); each writer prints its counts.

#include "writers.h"

#include "platform/rtl/atomicfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

namespace quandor::killtest {

namespace {

int killPoints() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUANDOR_KILL_POINTS", &ok);
    return ok && n > 0 ? n : 20;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Starts the child and waits until its first version is in place.
std::unique_ptr<QProcess> startWriter(const QString& name, const QString& folder) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(KILL_WRITER), {name, folder});
    QByteArray out;
    while (!out.contains("ready") && child->waitForReadyRead(60000))
        out += child->readAllStandardOutput();
    if (!out.contains("ready")) {
        ADD_FAILURE() << name.toStdString() << ": the writer did not start";
        return nullptr;
    }
    return child;
}

void killNow(QProcess& child) {
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(30000);
}

QString nameOf(Writer writer) {
    return WriterNames()[static_cast<int>(writer)];
}

class KilledWriter : public ::testing::TestWithParam<Writer> {};

TEST_P(KilledWriter, LeavesTheOldOrTheNewFile) {
    const Writer writer = GetParam();
    const QString name = nameOf(writer);
    std::mt19937 rng(4711u + static_cast<unsigned>(writer));
    // Both versions as the writer makes them, and how long one write takes.
    QByteArray versions[2];
    QElapsedTimer clock;
    clock.start();
    for (int v = 0; v < 2; ++v) {
        QTemporaryDir ref;
        Prepare(writer, ref.path());
        WriteVersion(writer, ref.path(), v);
        versions[v] = Fingerprint(writer, TargetFile(writer, ref.path()));
        ASSERT_FALSE(versions[v].isEmpty());
    }
    const int writeMs = std::max<int>(1, static_cast<int>(clock.elapsed() / 2));
    ASSERT_NE(versions[0], versions[1]);

    QTemporaryDir folder;
    Prepare(writer, folder.path());
    const QString target = TargetFile(writer, folder.path());
    QStringList before = filesIn(folder.path());
    before << QFileInfo(target).fileName();
    int found[2] = {0, 0}, temporaries = 0;
    const int points = killPoints();
    for (int point = 0; point < points; ++point) {
        const auto child = startWriter(name, folder.path());
        ASSERT_TRUE(child);
        QThread::msleep(std::uniform_int_distribution<int>(0, 2 * writeMs)(rng));
        killNow(*child);
        const QByteArray print = Fingerprint(writer, target);
        const int version = print == versions[0] ? 0 : print == versions[1] ? 1 : -1;
        ASSERT_NE(version, -1) << name.toStdString() << ": kill " << point
                               << " left a file that is neither version";
        ++found[version];
        EXPECT_EQ(ReadBack(writer, target), QString()) << "kill " << point;
        // A kill while writing leaves the temporary file beside the target: the writer's own,
        // known as left by a dead writer, and nothing else.
        QStringList left = filesIn(folder.path());
        for (const QString& f : before)
            left.removeAll(f);
        const QStringList pending = AtomicFile::staleTemporaries(target);
        temporaries += static_cast<int>(pending.size());
        for (const QString& f : pending)
            left.removeAll(QFileInfo(f).fileName());
        EXPECT_TRUE(left.isEmpty())
            << "kill " << point << " left " << left.join(u' ').toStdString();
        // The next save (a real change) removes what the dead writer left.
        if (!pending.isEmpty()) {
            WriteVersion(writer, folder.path(), 1 - version);
            for (const QString& f : pending)
                EXPECT_FALSE(QFile::exists(f)) << "kill " << point << " left " << f.toStdString()
                                               << ", not removed by the next save";
        }
    }
    std::printf("%s: %d kills, old version %d, new version %d, other 0; temporary files left "
                "by a kill %d, each removed by the next save\n",
                qPrintable(name), points, found[0], found[1], temporaries);
}

INSTANTIATE_TEST_SUITE_P(Files, KilledWriter,
                         ::testing::Values(Writer::Report, Writer::Settings, Writer::Pages,
                                           Writer::ErrorFile, Writer::Run),
                         [](const auto& info) { return nameOf(info.param).toStdString(); });

TEST(KilledPost, LeavesCompletePostsOnly) {
    const QString name = nameOf(Writer::Post);
    std::mt19937 rng(4711u);
    QTemporaryDir folder;
    Prepare(Writer::Post, folder.path());
    const QString database = TargetFile(Writer::Post, folder.path());
    int lastRows = 0, grew = 0, pageWarnings = 0;
    const int points = killPoints();
    for (int point = 0; point < points; ++point) {
        const auto child = startWriter(name, folder.path());
        ASSERT_TRUE(child);
        QThread::msleep(std::uniform_int_distribution<int>(0, 100)(rng));
        killNow(*child);

        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"),
                   {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                    QStringLiteral("SYSDBA"), database});
        ASSERT_TRUE(gfix.waitForFinished(60000));
        const QString report = QString::fromLocal8Bit(gfix.readAll());
        EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
        // Pages a killed process had taken and not yet used are orphans: warnings, harmless
        // (space only). Every kind of error must be absent.
        static const QRegularExpression errors(QStringLiteral("errors?\\s*:\\s*[1-9]"));
        EXPECT_FALSE(errors.match(report).hasMatch())
            << "kill " << point << ": " << report.toStdString();
        static const QRegularExpression warnings(QStringLiteral("warnings?\\s*:\\s*(\\d+)"));
        for (auto m = warnings.globalMatch(report); m.hasNext();)
            pageWarnings += m.next().captured(1).toInt();

        const PostCounts counts = CountPosts(database);
        EXPECT_EQ(counts.incomplete, 0) << "kill " << point;
        EXPECT_EQ(counts.rows, counts.posts * kRowsPerPost) << "kill " << point;
        EXPECT_GE(counts.rows, lastRows) << "a committed post was lost at kill " << point;
        if (counts.rows > lastRows) ++grew;
        lastRows = counts.rows;
    }
    std::printf("post: %d kills, gfix -v -full after each: no errors, %d orphan-page warnings; "
                "%d posts complete (%d rows), none partial; rows grew after %d kills\n",
                points, pageWarnings, lastRows / kRowsPerPost, lastRows, grew);
}

} // namespace

} // namespace quandor::killtest
