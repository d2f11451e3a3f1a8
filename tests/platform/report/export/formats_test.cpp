// Every export read back by a real reader: the texts in reading order; bad targets, a
// read-only folder among them, fail cleanly for every format.
#include "cupsscheduler.h"
#include "platform/report/export/formats.h"
#include "platform/report/export/savefile.h"
#include "platform/report/export/textexport.h"
#include "testpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quandor;
using namespace quandor::testpages;

namespace {

const QString kReadback =
    QStringLiteral(QUANDOR_SOURCE_DIR "/tests/platform/report/export/readback.py");

QString readBack(const QString& format, const QString& file) {
    // These formats go through readback.py, and its printed output stands for the file. The others
    // are read directly, dot-matrix as Latin-1 and the rest as UTF-8. A file that cannot be opened
    // gives an empty string, so the following expectInOrder fails on its first string.
    if (format == QLatin1String("rtf") || format == QLatin1String("csv") ||
        format == QLatin1String("xlsx") || format == QLatin1String("xml") ||
        format == QLatin1String("html"))
        return QString::fromUtf8(
            runTool(QStringLiteral("/usr/bin/python3"), {kReadback, format, file}));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return format.startsWith(QLatin1String("dotmatrix")) ? QString::fromLatin1(f.readAll())
                                                         : QString::fromUtf8(f.readAll());
}

// The position after `expected` found in order in `text`, or -1 with a failure.
void expectInOrder(const QString& text, const QStringList& expected, const QString& format) {
    // Each search starts where the previous match ended, so the strings must appear in this order
    // without overlapping. With text "b a b" and expected {"a","b"}, "a" is found at 2, at becomes
    // 3, and "b" is found at 4.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        // ASSERT_GE returns only from this function. The calling test goes on with the next
        // format.
        ASSERT_GE(found, 0) << format.toStdString() << ": \"" << e.toStdString()
                            << "\" not found after " << at << " in:\n"
                            << text.left(3000).toStdString();
        at = found + e.size();
    }
}

} // namespace

TEST(Formats, ReadBackInOrder) {
    // If either tool is absent, the whole test is skipped rather than failed.
    for (const char* tool : {"/usr/bin/python3", "unrtf"})
        if (!haveTool(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " missing";
    QTemporaryDir dir;
    // The order list shows rows 0 to 39 on page 1 and 40 to 59 on page 2, each page opening with
    // its own heading.
    const pages::PreparedReport list = listReport(60); // two pages
    // These are checked in every format, in this sequence.
    const QStringList order = {QStringLiteral("Kundenliste Seite 1"),
                               QStringLiteral("10000"),
                               QStringLiteral("Kunde 0"),
                               QStringLiteral("Ort 0"),
                               QStringLiteral("10039"),
                               QStringLiteral("Kunde 39"),
                               QStringLiteral("Kundenliste Seite 2"),
                               QStringLiteral("10040"),
                               QStringLiteral("Kunde 40"),
                               QStringLiteral("Kunde 59"),
                               QStringLiteral("Ort 59")};
    struct Case {
        const char* id;
        QStringList more; // format-specific facts, in order
    } cases[] = {
        {"txt",
         {QStringLiteral("Kunde 39"), QStringLiteral("\f"), QStringLiteral("Kundenliste Seite 2")}},
        {"csv", {QStringLiteral("10001|Kunde 1|Ort 1|7,01")}},
        {"xlsx", {QStringLiteral("10001|Kunde 1|Ort 1|7.01"), QStringLiteral("breaks:41")}},
        {"xml", {QStringLiteral("10001|Kunde 1|Ort 1|7.01")}},
        {"html", {QStringLiteral("Kunde 1\n"), QStringLiteral("7,01\n")}},
        {"rtf", {QStringLiteral("Kunde 1"), QStringLiteral("7,01")}},
        {"dotmatrix10",
         {QStringLiteral("Kunde 39"), QStringLiteral("\f"), QStringLiteral("Kundenliste Seite 2")}},
        {"dotmatrix12", {QStringLiteral("Kunde 59")}},
    };
    for (const Case& c : cases) {
        const exporting::Format* format = exporting::findFormat(QString::fromLatin1(c.id));
        ASSERT_TRUE(format) << c.id;
        const QString file = dir.filePath(QStringLiteral("liste.") + format->extension);
        int steps = 0;
        // The callback counts its calls and always returns true, so the export runs to the end.
        // steps > 0 proves that progress was reported.
        format->run(list, file, {}, [&](int, int) { return ++steps > 0; });
        EXPECT_GT(steps, 0) << c.id;
        const QString text = readBack(format->id, file);
        expectInOrder(text, order, format->id);
        expectInOrder(text, c.more, format->id);
    }
    // Escaping and tagged texts in the positioned formats.
    for (const char* id : {"html", "rtf", "txt"}) {
        const exporting::Format* format = exporting::findFormat(QString::fromLatin1(id));
        const QString file = dir.filePath(QStringLiteral("rechnung.") + format->extension);
        format->run(sampleReport(), file, {}, {});
        expectInOrder(readBack(format->id, file),
                      {QStringLiteral("Rechnung Nr. 4711"), QStringLiteral("Müller & Söhne GmbH"),
                       QStringLiteral("Schraube M2"), QStringLiteral("Summe: 40,50 € inkl. MwSt"),
                       QStringLiteral("Кириллица Счёт"), QStringLiteral("Zweite Seite quer")},
                      format->id);
    }
}

TEST(Formats, TextLayoutInCharacters) {
    pages::Page page;
    // Rectangles are in pixels. The expectations imply 9.6 px per column and 16 px per row:
    // "rechts", right-aligned in 96..192, ends in column 19, after the five letters of "links" and
    // nine spaces.
    pages::Text left = text({0, 0, 96, 16}, {QStringLiteral("links")});
    pages::Text right = text({96, 0, 96, 16}, {QStringLiteral("rechts")});
    right.hAlign = pages::HAlign::Right;
    // x 9.6 is one column, which gives one leading space. y 32 is row 2, and each line of the text
    // gets its own row.
    pages::Text two = text({9.6, 32, 96, 32}, {QStringLiteral("eins"), QStringLiteral("zwei")});
    pages::Line rule;
    // y 80 is row 5. The span 0..192 covers columns 0 to 20, hence 21 dashes.
    rule.line = QLineF(0, 80, 192, 80);
    page.items = {left, right, two, rule};
    const QStringList lines = exporting::pageAsText(page, exporting::CharGrid{});
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("links         rechts"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral(" eins"));
    EXPECT_EQ(lines[3], QStringLiteral(" zwei"));
    EXPECT_EQ(lines[5], QString(21, QLatin1Char('-')));
}

TEST(Formats, BadTargetsFailForEveryFormatAndLeaveNothing) {
    QTemporaryDir dir;
    // A regular file, later used as if it were a folder.
    const QString regular = dir.filePath(QStringLiteral("datei"));
    QFile f(regular);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const pages::PreparedReport onePage = listReport(10);
    for (const exporting::Format& format : exporting::formats()) {
        for (const QString& target :
             {regular + QStringLiteral("/x.") + format.extension, QStringLiteral("/dev/full")}) {
            try {
                format.run(onePage, target, {}, {});
                ADD_FAILURE() << format.id.toStdString() << ": no error for "
                              << target.toStdString();
            } catch (const exporting::ExportError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht geschrieben werden")))
                    << e.message().toStdString();
            }
        }
        // Cancelled on the first step: no file under the target name, no temporary left.
        const QString target = dir.filePath(QStringLiteral("abbruch.") + format.extension);
        // The callback returns false on its first call, so each format must throw EAbort.
        EXPECT_THROW(format.run(listReport(100), target, {}, [](int, int) { return false; }),
                     EAbort)
            << format.id.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << format.id.toStdString();
    }
    // Hidden files are listed too, so a leftover temporary file would show. After every format has
    // run, only the plain file may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("datei")});
}

// Root writes into any folder, so as root this test starts itself again as an unprivileged
// user (runuser), which finds the read-only folder in its environment.
TEST(Formats, ReadOnlyFolderFailsForEveryFormat) {
    // Read and execute for owner, group and others, with no write bit anywhere.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    const QString given = qEnvironmentVariable("QUANDOR_READONLY_DIR");
    QTemporaryDir dir;
    // The variable is set only in the re-run child. The child then uses the parent's folder and
    // leaves permissions to the parent.
    const QString folder = given.isEmpty() ? dir.path() : given;
    if (given.isEmpty()) {
        ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
    }
    if (given.isEmpty() && ::geteuid() == 0) {
        QString runuser;
        for (const char* path : {"/usr/sbin/runuser", "/sbin/runuser"})
            if (QFile::exists(QString::fromLatin1(path))) runuser = QString::fromLatin1(path);
        if (runuser.isEmpty())
            GTEST_SKIP() << "runuser missing: as root a read-only folder takes files";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // In the child, given is not empty, so it skips both the chmod and this root branch and
        // runs the format loop below.
        env.insert(QStringLiteral("QUANDOR_READONLY_DIR"), folder);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(runuser,
                    {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=Formats.ReadOnlyFolderFailsForEveryFormat")});
        // Waits up to 180000 ms, that is three minutes, for the child run.
        ASSERT_TRUE(child.waitForFinished(180000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // Besides exit code 0, the test checks that the one selected test ran and passed in the
        // child.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
    } else {
        const pages::PreparedReport report = listReport(50);
        for (const exporting::Format& format : exporting::formats()) {
            const QString target = folder + QStringLiteral("/bericht.") + format.extension;
            try {
                // Each format must fail, and the message must name the folder in native
                // separators.
                format.run(report, target, {}, {});
                ADD_FAILURE() << format.id.toStdString() << ": written into a read-only folder";
            } catch (const exporting::ExportError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht geschrieben werden")))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(folder)))
                    << e.message().toStdString();
            }
        }
    }
    // Both branches end here: nothing may have been written into the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    // Only the process that created the folder gives write permission back to the owner before
    // QTemporaryDir removes it.
    if (given.isEmpty()) QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
}

TEST(Formats, DotMatrixToARawQueue) {
    testcups::CupsScheduler cups;
    // The test scheduler reports a setup problem as a non-empty error, and the test is then
    // skipped.
    if (!cups.error().isEmpty()) GTEST_SKIP() << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue(QStringLiteral("Nadel")));
    const QByteArray bytes = exporting::dotMatrixBytes(listReport(60), 10);
    // Sixty rows make two pages, and each page gives one form feed.
    EXPECT_EQ(bytes.count('\f'), 2);
    // printRaw returns an empty string on success and an error text otherwise, as the last line
    // checks with a queue that does not exist.
    EXPECT_EQ(exporting::printRaw(QStringLiteral("Nadel"), bytes, QStringLiteral("Liste")),
              QString());
    EXPECT_EQ(cups.pagesArrived(QStringLiteral("Nadel")),
              -1); // no PDF: the bytes as they were sent
    const QStringList files = cups.arrivedFiles(QStringLiteral("Nadel"));
    ASSERT_EQ(files.size(), 1);
    QFile arrived(files[0]);
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    // The spooled file must hold exactly the bytes that were sent.
    EXPECT_EQ(arrived.readAll(), bytes);
    EXPECT_FALSE(exporting::printRaw(QStringLiteral("Gibtsnicht"), bytes, QString()).isEmpty());
}
