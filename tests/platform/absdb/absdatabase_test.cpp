/*
 * Tests the ABS database component: it creates a file with two tables, reopens it through a fresh
 * object that the static lookup finds by its default name, and refuses to open both a missing file
 * and files whose contents are something else.
 */
#include "platform/absdb/absdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

TEST(ABSDatabase, CreateCloseOpenAndFindByName) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Lager.abs"_s);
    {
        TABSDatabase db;
        db.setDatabaseFileName(file);
        db.CreateDatabase();
        db.ExecSQL(u"create table ARTIKEL (NR integer primary key, TEXT varchar(40))"_s);
        db.ExecSQL(u"create table LAGER (ORT text)"_s);
    }
    TABSDatabase db;
    // A new object carries the name "ABS", and FindDatabase finds it by "abs", so the lookup
    // ignores case.
    EXPECT_EQ(db.DatabaseName(), u"ABS"_s);
    EXPECT_EQ(TABSDatabase::FindDatabase(u"abs"_s), &db);
    EXPECT_FALSE(db.Connected());
    db.setDatabaseFileName(file);
    db.setConnected(true);
    EXPECT_TRUE(db.Connected());
    // Table names come back in creation order.
    EXPECT_EQ(db.GetTableNames(), QStringList({u"ARTIKEL"_s, u"LAGER"_s}));
    db.Close();
    EXPECT_FALSE(db.Connected());
}

TEST(ABSDatabase, RefusesWhatIsNotSuchADatabase) {
    QTemporaryDir dir;
    TABSDatabase db;
    db.setDatabaseFileName(dir.filePath(u"fehlt.abs"_s));
    try {
        db.Open();
        FAIL();
    } catch (const EABSError& e) {
        EXPECT_TRUE(e.message().contains(u"gibt es nicht"_s)) << e.what();
    }
    // Opening a missing file fails without creating it.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"fehlt.abs"_s))); // nothing created

    // An empty file, a semicolon-separated text and a file with another database's header are all
    // rejected with the same message.
    for (const QByteArray& content :
         {QByteArray(), QByteArray("Kunde;Ort\r\n1;Bonn\r\n"),
          QByteArray("SQLite format 3").append('\0').append(100, 'x')}) {
        const QString file = dir.filePath(u"text.abs"_s);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        db.setDatabaseFileName(file);
        try {
            db.Open();
            FAIL() << content.constData();
        } catch (const EABSError& e) {
            EXPECT_TRUE(e.message().contains(u"keine ABS-Datenbank"_s)) << e.what();
        }
        EXPECT_FALSE(db.Connected());
        // The name is cleared before the next content is written to the same path.
        db.setDatabaseFileName(QString());
    }
}
