// Record locks through the database's lock procedure, with two operators.
#include "platform/rtl/format.h"
#include "writefixture.h"

#include <QCoreApplication>
#include <QTimer>

using namespace quandor;
using namespace quandor::tabletest;

namespace {

const QString kWarnLocked =
    u"Der Datensatz %1/%2 wird von Bediener %3 \n\n\rauf dem Rechner %4 \n\n\rseit %5 gesperrt"_s;

class Locks : public WriteTest {
  protected:
    Locks() {
        for (TsTable* t : {&table, &second}) {
            t->SetTablename(u"KUNDEN"_s);
            t->SetKeyFields(u"NR"_s);
        }
        second.SetDatabase(secondDb.get());
    }
    ~Locks() override { second.Close(); }

    // Logs the operator in on a computer as the program does at start.
    void login(const QString& bediener, const QString& rechner) {
        setOperator(bediener, rechner);
        ASSERT_TRUE(table.LockRecord(u"$BEDIENER$"_s, QString()));
        ASSERT_NE(BasisDef().GetDateTime(u"StartDatum"_s), 0);
    }
    int lockRows(const QString& where = u"1 = 1"_s) {
        return count(u"select count(*) from LOCKING where "_s + where);
    }
    int lockCalls() const {
        int n = 0;
        for (const auto& e : db->StatementLog().Entries())
            if (e.sql.contains(u"KELO_LOCK20"_s)) ++n;
        return n;
    }

    std::unique_ptr<TpFIBDatabase> secondDb = file.connect();
    TsTable second;
};

TEST_F(Locks, SecondOperatorIsRefusedWhileTheFirstEdits) {
    login(u"MH"_s, u"PC1"_s);
    const TDateTime mhStart = BasisDef().GetDateTime(u"StartDatum"_s);
    table.Open();
    ASSERT_TRUE(table.Locate(u"NR"_s, 5, 0));
    clearLog();
    table.Edit();
    EXPECT_EQ(table.LockReference(), u"5"_s);
    const TLoggedStatement lock = lastLogged(u"Select * from KELO_LOCK20"_s);
    EXPECT_EQ(lock.sql,
              u"Select * from KELO_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") "_s);
    EXPECT_EQ(param(lock, u"Datei"_s).toString(), u"KUNDEN"_s);
    EXPECT_EQ(param(lock, u"Bediener"_s).toString(), u"MH"_s);
    EXPECT_EQ(param(lock, u"Rechner"_s).toString(), u"PC1"_s);
    EXPECT_EQ(lockRows(u"DATEI = 'KUNDEN' and REFERENZ = '5' and BEDIENER = 'MH'"_s), 1);
    const TDateTime since =
        check(u"select DATUM from LOCKING where DATEI = 'KUNDEN'"_s).at(0).toDateTime();

    // The second operator on another computer and attachment.
    login(u"KS"_s, u"PC2"_s);
    second.Open();
    ASSERT_TRUE(second.Locate(u"NR"_s, 5, 0));
    EXPECT_THROW(second.Edit(), EAbort);
    EXPECT_EQ(second.State(), dsBrowse);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, u"KELO Test"_s);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[0].text,
              kWarnLocked.arg(u"KUNDEN"_s, u"5"_s, u"MH"_s, u"PC1"_s, DateTimeToStr(since)));
    EXPECT_EQ(quitRequests, 0);

    // The first operator posts: the lock is given back and the second may edit.
    setOperator(u"MH"_s, u"PC1"_s, mhStart);
    table.FieldByName(u"ORT"_s).SetAsString(u"Gesperrt"_s);
    table.Post();
    EXPECT_EQ(lockRows(u"DATEI = 'KUNDEN'"_s), 0);
    login(u"KS"_s, u"PC2"_s);
    second.Edit();
    EXPECT_EQ(lockRows(u"DATEI = 'KUNDEN' and BEDIENER = 'KS'"_s), 1);
    second.Cancel();
    EXPECT_EQ(lockRows(u"DATEI = 'KUNDEN'"_s), 0);
    EXPECT_EQ(seen.size(), 1u);
}

// Records the statements the table runs itself, and whether each was prepared before.
class RecordingTable : public TsTable {
  public:
    struct Run {
        QString sql;
        bool prepared;
    };
    std::vector<Run> runs;

  protected:
    void RunQuery(TFIBQuery& q) override {
        runs.push_back({q.SQL(), q.Prepared()});
        q.ExecQuery();
    }
};

// Another program changed the row since it was read: once the lock is granted, that row
// alone is read again, by one statement prepared once, and the edit starts from it.
TEST_F(Locks, GrantedEditReadsItsRowAgainAlone) {
    RecordingTable t;
    t.SetDatabase(db.get());
    t.SetTablename(u"KUNDEN"_s);
    t.SetKeyFields(u"NR"_s);
    t.Open();
    for (const int nr : {5, 9}) {
        SCOPED_TRACE(nr);
        ASSERT_TRUE(t.Locate(u"NR"_s, nr, 0));
        run(u"update KUNDEN set ORT = 'Neu %1' where NR = %1"_s.arg(nr));
        t.runs.clear();
        clearLog();
        t.Edit();
        ASSERT_EQ(t.runs.size(), 1u);
        EXPECT_TRUE(t.runs[0].sql.contains(u"where (NR= :P$W$NR)"_s))
            << t.runs[0].sql.toStdString();
        EXPECT_EQ(t.runs[0].prepared, nr != 5) << "prepared at the first edit only";
        EXPECT_EQ(param(lastLogged(u"Select * from KUNDEN"_s), u"P$W$NR"_s).toInt(), nr);
        EXPECT_EQ(t.FieldByName(u"ORT"_s).AsString(), u"Neu %1"_s.arg(nr));
        t.FieldByName(u"NAME"_s).SetAsString(u"Geändert"_s);
        t.Post();
        EXPECT_EQ(check(u"select ORT from KUNDEN where NR = %1"_s.arg(nr)).at(0).toString(),
                  u"Neu %1"_s.arg(nr));
    }
    // A row deleted meanwhile is not edited, and its lock is given back.
    ASSERT_TRUE(t.Locate(u"NR"_s, 7, 0));
    run(u"delete from KUNDEN where NR = 7"_s);
    EXPECT_THROW(t.Edit(), Exception);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(lockRows(), 0);
    t.Close();
}

TEST_F(Locks, RecordKindsStartTheReference) {
    table.Satzarten().CreateParam(ftString, u"SATZART"_s).SetAsString(u"KU"_s);
    table.Open();
    run(u"insert into KUNDEN (NR, NAME, SATZART) values (815, 'AB', 'KU')"_s);
    ASSERT_TRUE(table.Locate(u"NR"_s, 815, 0));
    table.Edit();
    EXPECT_EQ(table.LockReference(), u"KU815"_s);
    EXPECT_EQ(lockRows(u"REFERENZ = 'KU815'"_s), 1);
    table.Cancel();
    EXPECT_EQ(lockRows(), 0);
}

TEST_F(Locks, WithoutOperatorValuesTheLockIsAskedWithEmptyKeys) {
    setOperator(QString(), QString());
    table.Open();
    clearLog();
    table.Edit();
    const TLoggedStatement lock = lastLogged(u"Select * from KELO_LOCK20"_s);
    EXPECT_EQ(param(lock, u"Bediener"_s).toString(), QString());
    EXPECT_EQ(param(lock, u"Rechner"_s).toString(), QString());
    EXPECT_EQ(param(lock, u"Datum"_s).toDateTime(), 0);
    table.Post();
    EXPECT_EQ(lockRows(), 0);
}

TEST_F(Locks, LockingOffMakesNoCalls) {
    table.SetLocking(false);
    table.Open();
    clearLog();
    table.Edit();
    table.Cancel();
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Frei"_s);
    table.Post();
    table.Insert();
    table.Cancel();
    EXPECT_EQ(lockCalls(), 0);
}

TEST_F(Locks, FreshTableReleasesNothing) {
    table.Open();
    clearLog();
    table.Insert();
    table.Cancel();
    EXPECT_FALSE(table.ReleaseLock(u"KUNDEN"_s, QString()));
    EXPECT_EQ(lockCalls(), 0);
}

TEST_F(Locks, LoggedInElsewhereAsksTwiceThenLogsTheOtherSessionOff) {
    login(u"MH"_s, u"PC1"_s);
    table.Open();
    table.Edit(); // MH holds a record lock on PC1
    ASSERT_EQ(lockRows(u"BEDIENER = 'MH'"_s), 2);

    const QString ask1 =
        u"Anmeldung:\r\n\nDer Bediener MEIER ist seit %1 auf dem Rechner PC1 aktiv.\n\r\n\rSoll der Bediener abgemeldet werden ?"_s;
    const QString ask2 =
        u"A C H T U N G ! ! !\r\n\nSind Sie wirklich sicher,\n\r\n\rdass der Bediener MEIER abgemeldet werden soll?"_s;
    const TDateTime since =
        check(u"select DATUM from LOCKING where DATEI = '$BEDIENER$'"_s).at(0).toDateTime();

    struct Case {
        std::vector<int> answers;
        bool granted;
        int quits;
        size_t boxes;
    };
    for (const Case& c : {Case{{mrNo}, false, 1, 1}, Case{{mrYes, mrNo}, false, 1, 2},
                          Case{{mrYes, mrYes}, true, 0, 2}}) {
        seen.clear();
        quitRequests = 0;
        answers.assign(c.answers.begin(), c.answers.end());
        setOperator(u"MH"_s, u"PC2"_s); // started again on another computer
        EXPECT_EQ(second.LockRecord(u"$BEDIENER$"_s, QString()), c.granted);
        EXPECT_EQ(quitRequests, c.quits);
        ASSERT_EQ(seen.size(), c.boxes);
        EXPECT_EQ(seen[0].text, ask1.arg(DateTimeToStr(since)));
        EXPECT_EQ(seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(seen[0].buttons, 2);
        if (c.boxes > 1) {
            EXPECT_EQ(seen[1].text, ask2);
        }
    }
    // Yes twice: every row of MH was deleted, then the new session was granted on PC2.
    EXPECT_EQ(lockRows(u"BEDIENER = 'MH'"_s), 1);
    EXPECT_EQ(lockRows(u"DATEI = '$BEDIENER$' and RECHNER = 'PC2'"_s), 1);
    EXPECT_NE(BasisDef().GetDateTime(u"StartDatum"_s), 0);
    table.Cancel(); // the old program's lock is gone: warned, not failed
}

TEST_F(Locks, LoggedOffOperatorEndsTheProgramOnLockAndRelease) {
    const QString gone =
        u"Der Bediener MH ist nicht mehr eingeloggt!\n\n\rDas Programm wird jetzt beendet!"_s;
    login(u"MH"_s, u"PC1"_s);
    table.Open();
    table.Edit();
    run(u"delete from LOCKING where DATEI = '$BEDIENER$'"_s); // logged off elsewhere
    table.Cancel();                                           // release answers 2
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, gone);
    EXPECT_EQ(quitRequests, 1);

    EXPECT_THROW(table.Edit(), EAbort); // lock answers 2
    EXPECT_EQ(table.State(), dsBrowse);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, gone);
    EXPECT_EQ(quitRequests, 2);
}

TEST_F(Locks, ReleaseOfAVanishedLockWarnsTwice) {
    login(u"MH"_s, u"PC1"_s);
    table.Open();
    ASSERT_TRUE(table.Locate(u"NR"_s, 7, 0));
    table.Edit();
    table.FieldByName(u"ORT"_s).SetAsString(u"Weg"_s);
    run(u"delete from LOCKING where DATEI = 'KUNDEN'"_s);
    table.Post(); // written; only the release complains
    EXPECT_EQ(check(u"select ORT from KUNDEN where NR = 7"_s).at(0).toString(), u"Weg"_s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(
        seen[0].text,
        u"Die Satzsperre KUNDEN/7 von Bediener MH \n\n\rauf dem Rechner PC1 ist nicht mehr vorhanden"_s);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[1].text, u"Satzsperre nicht mehr vorhanden"_s);
    EXPECT_EQ(seen[1].icon, QMessageBox::NoIcon);
    EXPECT_EQ(quitRequests, 0);
    // The lock was given back once; a later insert does not ask again.
    table.Insert();
    table.Cancel();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(QuitRequest, EndsTheMainLoopAfterTheCurrentEventWithTheRunsExitCode) {
    // Without a handler the request is queued to the application's loop, not carried out now;
    // a run nobody can answer (headless) ends with 1.
    const bool saved = HeadlessMode();
    for (const auto& [headless, code] : {std::pair{false, 0}, std::pair{true, 1}}) {
        SetHeadlessMode(headless);
        ClearApplicationQuitRequest();
        RequestApplicationQuit();
        EXPECT_TRUE(ApplicationQuitRequested());
        QTimer guard; // ends a loop that the request failed to end
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), code);
    }
    SetHeadlessMode(saved);
    ClearApplicationQuitRequest();
}

// Nobody answers a headless run: the forced log-off is refused, the question kept with its
// text for the error file, and the run asked to end.
TEST_F(Locks, HeadlessRunRefusesTheForcedLogOffAndEnds) {
    login(u"MH"_s, u"PC1"_s);
    const TDateTime since =
        check(u"select DATUM from LOCKING where DATEI = '$BEDIENER$'"_s).at(0).toDateTime();
    DialogResponderScope nobody{DialogResponder{}};
    ASSERT_TRUE(HeadlessMode()); // the tests run on the offscreen platform
    ClearHeadlessQuestions();
    ClearApplicationQuitRequest();
    setOperator(u"MH"_s, u"PC2"_s);
    EXPECT_FALSE(second.LockRecord(u"$BEDIENER$"_s, QString()));
    EXPECT_EQ(quitRequests, 1);
    EXPECT_TRUE(ApplicationQuitRequested());
    ASSERT_EQ(HeadlessQuestions().size(), 1u);
    EXPECT_EQ(HeadlessQuestions()[0].title, u"KELO Test"_s);
    EXPECT_EQ(
        HeadlessQuestions()[0].text,
        u"Anmeldung:\r\n\nDer Bediener MEIER ist seit %1 auf dem Rechner PC1 aktiv.\n\r\n\rSoll der Bediener abgemeldet werden ?"_s
            .arg(DateTimeToStr(since)));
    EXPECT_EQ(HeadlessQuestions()[0].answer, mrNo);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(lockRows(u"BEDIENER = 'MH'"_s), 1); // the other session stays logged in
    ClearHeadlessQuestions();
    ClearApplicationQuitRequest();
}

} // namespace
