// Exports reach their file whole or not at all.
#include "platform/report/export/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor::exporting;

namespace {

// An unreadable file gives the text <missing>, so a failed comparison prints a clear value instead
// of an empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper only returns from this helper. The calling test goes on.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(SaveFile, ReplacesTheTargetOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    // The target starts with other content, so the test can tell a replacement from a new file.
    writeText(target, "alt");
    saveFile(target, [](QIODevice& out) { writeAll(out, "neu"); });
    EXPECT_EQ(readFile(target), QByteArray("neu"));

    // An error in the middle of writing keeps the old content and leaves no temporary file.
    EXPECT_THROW(saveFile(target,
                          [](QIODevice& out) {
                              writeAll(out, "halb");
                              throw ExportError(QStringLiteral("Testfehler"));
                          }),
                 ExportError);
    EXPECT_EQ(readFile(target), QByteArray("neu"));
    // Hidden files are counted too, so a temporary file left behind would be seen. Only out.txt
    // may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A cancel (any other exception) does the same and passes on unchanged.
    const QString fresh = dir.filePath(QStringLiteral("neu.txt"));
    EXPECT_THROW(saveFile(fresh,
                          [](QIODevice& out) {
                              writeAll(out, "x");
                              throw quandor::EAbort();
                          }),
                 quandor::EAbort);
    // The target did not exist before, so a cancelled export must not create it.
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SaveFile, BadTargetsGiveAClearError) {
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("datei"));
    writeText(regular, "x");
    // expected is a fragment that the error message must contain.
    struct Case {
        QString target;
        const char* expected;
    } cases[] = {
        {regular + QStringLiteral("/out.pdf"), "ist kein Ordner"},
        {dir.filePath(QStringLiteral("fehlt/out.pdf")), "existiert nicht"},
        {dir.path(), "ist ein Ordner"},
        {QStringLiteral("/dev/full"), "kann nicht geschrieben werden"},
    };
    for (const Case& c : cases) {
        // Each bad target is tried through both entry points: saveFile with a device and
        // saveFileByName with a temporary path.
        for (int byName = 0; byName < 2; ++byName) {
            try {
                if (byName)
                    saveFileByName(c.target, [](const QString& temp) {
                        QFile f(temp);
                        // The byte count is compared, so a short write raises ExportError from
                        // inside the callback.
                        if (!f.open(QIODevice::WriteOnly) ||
                            f.write(QByteArray(70000, 'x')) != 70000)
                            throw ExportError(f.errorString());
                    });
                else
                    saveFile(c.target,
                             [](QIODevice& out) { writeAll(out, QByteArray(70000, 'x')); });
                // This line is reached only when the save returned normally for a target that must
                // fail.
                ADD_FAILURE() << "no error for " << c.target.toStdString();
            } catch (const ExportError& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                    << e.message().toStdString();
                // Besides its own cause, every message also carries the common phrase that the
                // file cannot be written.
                EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht geschrieben werden")));
            }
        }
    }
    // After all eight attempts (four targets, two entry points), only the regular file made at the
    // start may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SaveFile, RemovesWhatAKilledExportLeft) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Liste.pdf"));
    // What an export killed while writing leaves: its temporary file, held by nobody.
    const QString left = dir.filePath(QStringLiteral(".Liste.pdf.Ab3xYz.tmp"));
    for (int byName = 0; byName < 2; ++byName) {
        // The file is rewritten on each pass, because the pass before must have removed it.
        writeText(left, "halb");
        if (byName)
            saveFileByName(target, [](const QString& temp) { writeText(temp, "neu"); });
        else
            saveFile(target, [](QIODevice& out) { writeAll(out, "neu"); });
        EXPECT_EQ(readFile(target), QByteArray("neu"));
        // byName is printed with a failure to show which entry point left the file.
        EXPECT_FALSE(QFile::exists(left)) << byName;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}
