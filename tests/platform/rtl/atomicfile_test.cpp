/*
 * Checks AtomicFile, which writes new contents into a temporary file beside the target and
 * replaces the target only on commit. The fixture gives each test a fresh temporary directory. Its
 * helpers write and read files directly, list every file including hidden ones, and save through
 * AtomicFile in one open, write and commit sequence. The tests cover four cases: replacement on
 * commit with the permissions kept; an untouched target when no commit happens or the directory is
 * missing; removal of dead writers' temporaries on the next save; and writing through a symbolic
 * link.
 */
#include "platform/rtl/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        // A missing or unreadable file reads as <fehlt>, so a failed comparison shows a
        // recognisable value instead of an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }
    QStringList files() const {
        // Hidden is needed because the temporaries start with a dot. Sorting makes the comparison
        // independent of directory order.
        QStringList names =
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    bool save(const QString& name, const QByteArray& bytes) const {
        AtomicFile file(path(name));
        // Returns false at the first failing step. A short write also counts as a failure and
        // skips the commit.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.commit();
    }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetKeepingItsPermissions) {
    put(u"Kunden.fr3"_qs, "alt");
    ASSERT_TRUE(QFile::setPermissions(path(u"Kunden.fr3"_qs),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        AtomicFile file(path(u"Kunden.fr3"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("neu");
        // Until the commit the target holds the old contents; the new ones lie beside it.
        EXPECT_EQ(read(u"Kunden.fr3"_qs), "alt");
        // The temporary sits in the same directory and is named after the target with a leading
        // dot plus a suffix. The staleness test below relies on that shape.
        EXPECT_TRUE(QFileInfo(file.fileName()).fileName().startsWith(u".Kunden.fr3."_qs));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(read(u"Kunden.fr3"_qs), "neu");
    EXPECT_EQ(QFile::permissions(path(u"Kunden.fr3"_qs)) & 0x7077, // owner, group, others
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(files(), QStringList{u"Kunden.fr3"_qs});
}

TEST_F(AtomicFileTest, AFileNotCommittedLeavesTheTargetAsItWas) {
    put(u"a.txt"_qs, "alt");
    {
        AtomicFile file(path(u"a.txt"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("halb");
    }
    {
        // cancelWriting discards what was written, so the commit that follows must fail. The block
        // above shows that leaving scope without a commit also leaves the target alone.
        AtomicFile file(path(u"a.txt"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("halb");
        file.cancelWriting();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(read(u"a.txt"_qs), "alt");
    EXPECT_EQ(files(), QStringList{u"a.txt"_qs});

    // A target in a missing directory already fails at open, and the error text is set.
    AtomicFile missing(path(u"fehlt/a.txt"_qs));
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
    EXPECT_FALSE(missing.errorString().isEmpty());
}

// Leftovers of writers that died are removed by the next save of the same target; files of
// other names, other targets and of a writer still at work stay.
TEST_F(AtomicFileTest, ASaveRemovesTheLeftoversOfDeadWritersOnly) {
    // Each name differs from a stale temporary in one respect: the leading dot, the .tmp ending,
    // the target name, or the middle part, which has five characters in one name and a hyphen in
    // another. All must survive the cleanup, while the two names below, each with six letters or
    // digits in the middle, count as stale.
    const QStringList others = {
        u".Kunden.fr3.backup"_qs,     u"Kunden.fr3.SPaJWl"_qs,     u".Kunden.fr3.abc12.tmp"_qs,
        u".Kunden.fr3.abc-12.tmp"_qs, u".Liste.fr3.abc123.tmp"_qs, u".Kunden.fr3.abc123.tmp.x"_qs,
    };
    for (const QString& name : others)
        put(name, "fremd");
    put(u".Kunden.fr3.Ab3xYz.tmp"_qs, "halb");
    put(u".Kunden.fr3.000000.tmp"_qs, "ganz");
    AtomicFile working(path(u"Kunden.fr3"_qs));
    ASSERT_TRUE(working.open(QIODevice::WriteOnly));
    working.write("spaeter");
    // The open writer's own temporary must survive the save beside the target, so the expected
    // list includes it.
    const QString workingName = QFileInfo(working.fileName()).fileName();

    QStringList stale = AtomicFile::staleTemporaries(path(u"Kunden.fr3"_qs));
    stale.sort();
    EXPECT_EQ(stale, (QStringList{path(u".Kunden.fr3.000000.tmp"_qs),
                                  path(u".Kunden.fr3.Ab3xYz.tmp"_qs)}));
    ASSERT_TRUE(save(u"Kunden.fr3"_qs, "erst"));
    QStringList expected = others;
    expected << u"Kunden.fr3"_qs << workingName;
    expected.sort();
    EXPECT_EQ(files(), expected);

    // The writer at work finishes undisturbed.
    ASSERT_TRUE(working.commit());
    // The later commit replaces the earlier save's contents, and afterwards no temporaries remain.
    EXPECT_EQ(read(u"Kunden.fr3"_qs), "spaeter");
    EXPECT_TRUE(AtomicFile::staleTemporaries(path(u"Kunden.fr3"_qs)).isEmpty());
}

// Saving through link.ini must update ziel.ini and leave link.ini a symbolic link rather than
// turning it into a regular file.
TEST_F(AtomicFileTest, ALinkIsWrittenThrough) {
    put(u"ziel.ini"_qs, "alt");
    ASSERT_TRUE(QFile::link(path(u"ziel.ini"_qs), path(u"link.ini"_qs)));
    ASSERT_TRUE(save(u"link.ini"_qs, "neu"));
    EXPECT_TRUE(QFileInfo(path(u"link.ini"_qs)).isSymLink());
    EXPECT_EQ(read(u"ziel.ini"_qs), "neu");
}

} // namespace
