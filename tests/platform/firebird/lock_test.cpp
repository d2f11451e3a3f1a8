// The lock procedure of the demo database, called exactly as the table view calls it.
#include "platform/firebird/query.h"
#include "testdb.h"

#include <gtest/gtest.h>

using namespace quandor;
using namespace quandor::testdb;
using namespace Qt::StringLiterals;

namespace {

struct Answer {
    int code = -1;
    QString bediener;
    QString rechner;
    TDateTime datum = 0;
};

struct Operator {
    Connection c;
    QString bediener;
    QString rechner;
    TDateTime start = 0; // the session's start once logged in

    Answer call(const QString& datei, const QString& referenz, bool lock) {
        TFIBQuery q(c.db.get(), c.tr.get());
        q.setSQL(
            lock
                ? u"Select * from KELO_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") "_s
                : u"Select * from KELO_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"0\") "_s);
        if (!c.tr->Active()) c.tr->StartTransaction();
        q.ParamByName(u"Datei"_s).setAsString(datei);
        q.ParamByName(u"Referenz"_s).setAsString(referenz);
        q.ParamByName(u"Bediener"_s).setAsString(bediener);
        q.ParamByName(u"Rechner"_s).setAsString(rechner);
        q.ParamByName(u"Datum"_s).setAsDateTime(start);
        q.ExecQuery();
        Answer a;
        a.code = q.Eof() ? 0 : q.FieldByName(u"ErrCode"_s).AsInteger();
        a.bediener = q.FieldByName(u"ABediener"_s).AsString();
        a.rechner = q.FieldByName(u"ARechner"_s).AsString();
        a.datum = q.FieldByName(u"ADatum"_s).AsDateTime();
        q.Close();
        c.tr->Commit();
        return a;
    }
    Answer login() {
        Answer a = call(u"$BEDIENER$"_s, bediener, true);
        if (a.code == 0) start = a.datum;
        return a;
    }
};

class LockProcedure : public ::testing::Test {
  protected:
    TempDatabase file{TempDatabase::Content::Demo, 5};
    Operator mh{Connection(file.path()), u"MH"_s, u"PC1"_s};
    Operator ks{Connection(file.path()), u"KS"_s, u"PC2"_s};
};

} // namespace

TEST_F(LockProcedure, Code0GrantsAndReleases) {
    ASSERT_EQ(mh.login().code, 0);
    EXPECT_GT(mh.start, EncodeDate(2020, 1, 1)); // the session row's start time
    const Answer a = mh.call(u"KUNDEN"_s, u"1"_s, true);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, true).code, 0); // the holder may ask again
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, false).code, 0);
    EXPECT_EQ(ks.call(u"KUNDEN"_s, u"1"_s, true).code, 0); // free for the other operator now
}

TEST_F(LockProcedure, Code3NamesTheHolder) {
    mh.login();
    ks.login();
    ASSERT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, true).code, 0);
    const Answer a = ks.call(u"KUNDEN"_s, u"1"_s, true);
    EXPECT_EQ(a.code, 3);
    EXPECT_EQ(a.bediener, u"MH"_s);
    EXPECT_EQ(a.rechner, u"PC1"_s);
    EXPECT_GT(a.datum, EncodeDate(2020, 1, 1));
    EXPECT_EQ(ks.call(u"KUNDEN"_s, u"2"_s, true).code, 0); // another record is free
}

TEST_F(LockProcedure, Code1WhenTheOperatorIsActiveOnAnotherComputer) {
    ASSERT_EQ(mh.login().code, 0);
    Operator mhElsewhere{Connection(file.path()), u"MH"_s, u"PC2"_s};
    const Answer a = mhElsewhere.login();
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.bediener, u"MH"_s);
    EXPECT_EQ(a.rechner, u"PC1"_s);
    EXPECT_DOUBLE_EQ(a.datum, mh.start);
    EXPECT_EQ(ks.login().code, 0); // other operators are not affected
}

TEST_F(LockProcedure, Code2AfterTheSessionWasLoggedOffElsewhere) {
    ASSERT_EQ(mh.login().code, 0);
    ASSERT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, true).code, 0);
    // MH starts on PC2, gets 1 and logs the old session off, as the program does
    Operator mhElsewhere{Connection(file.path()), u"MH"_s, u"PC2"_s};
    ASSERT_EQ(mhElsewhere.login().code, 1);
    mhElsewhere.c.exec(u"Delete from Locking where Bediener = :Bediener "_s,
                       {{u"Bediener"_s, u"MH"_s}});
    mhElsewhere.c.tr->Commit();
    ASSERT_EQ(mhElsewhere.login().code, 0);
    // the old session learns it is gone, on lock and on release
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"2"_s, true).code, 2);
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, false).code, 2);
    EXPECT_EQ(mhElsewhere.call(u"KUNDEN"_s, u"2"_s, true).code, 0);
}

TEST_F(LockProcedure, NoSessionIsNeverCode2) {
    Operator nobody{Connection(file.path()), QString(), u"PC3"_s};
    EXPECT_EQ(nobody.call(u"KUNDEN"_s, u"4"_s, true).code, 0); // no operator, date zero
    EXPECT_EQ(nobody.call(u"KUNDEN"_s, u"4"_s, false).code, 0);
    EXPECT_EQ(ks.call(u"KUNDEN"_s, u"4"_s, true).code, 0); // KS without a session
}

TEST_F(LockProcedure, Code4WhenReleasingALockThatIsNotThere) {
    mh.login();
    ks.login();
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, false).code, 4); // never taken
    ASSERT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, true).code, 0);
    EXPECT_EQ(ks.call(u"KUNDEN"_s, u"1"_s, false).code, 4); // held by the other operator
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, false).code, 0);
    EXPECT_EQ(mh.call(u"KUNDEN"_s, u"1"_s, false).code, 4); // already given back
}
