// Several program processes on one database: record locks, the forced end of a session,
// write conflicts, and reading while another process changes the rows.
#include "platform/data/dataset.h"
#include "platform/rtl/format.h"
#include "serverfixture.h"

#include <QThread>
#include <climits>
#include <set>

using namespace quandor;
using namespace quandor::servertest;

namespace {

const QString kLoggedOut =
    u"Der Bediener %1 ist nicht mehr eingeloggt!\n\n\rDas Programm wird jetzt beendet!"_s;

class MultiUser : public ServerTest {
  protected:
    // Each test has its own operators and records, so that the tests may run side by side.
    void forgetOperators(const QStringList& operators) {
        for (const QString& op : operators)
            exec(u"delete from LOCKING where BEDIENER = :B"_s, {{u"B"_s, Variant(op)}});
    }
    int locks(const QString& referenz) {
        return count(u"select count(*) from LOCKING where DATEI = 'KUNDEN' and REFERENZ = '"_s +
                     referenz + u"'"_s);
    }
    QString ort(int nr) {
        return row(u"select ORT from KUNDEN where NR = "_s + QString::number(nr)).at(0).toString();
    }
    // A program logged in as an operator, with KUNDEN open on customer `nr`.
    std::unique_ptr<Program> onCustomer(const QString& op, const QString& computer, int nr) {
        auto p = program();
        EXPECT_TRUE(p->ok({u"operator"_s, op, computer}).toBool());
        p->ok({u"open"_s, u"KUNDEN"_s, u"NR"_s});
        EXPECT_TRUE(p->ok({u"locate"_s, u"NR"_s, QString::number(nr)}).toBool());
        return p;
    }
};

TEST_F(MultiUser, LockedRecordIsRefusedToTheOtherWithTheHoldersName) {
    forgetOperators({u"MH"_s, u"KS"_s});
    auto a = onCustomer(u"MH"_s, u"PC1"_s, 11);
    auto b = onCustomer(u"KS"_s, u"PC2"_s, 11);

    a->ok({u"edit"_s});
    const TDateTime since =
        row(u"select DATUM from LOCKING where DATEI = 'KUNDEN' and REFERENZ = '11'"_s)
            .at(0)
            .toDateTime();
    const QJsonObject refused = b->call({u"edit"_s});
    EXPECT_TRUE(refused[u"aborted"_s].toBool());
    EXPECT_EQ(boxTexts(refused),
              QStringList{u"Der Datensatz KUNDEN/11 wird von Bediener MH \n\n\rauf dem Rechner "
                          u"PC1 \n\n\rseit %1 gesperrt"_s.arg(DateTimeToStr(since))});
    EXPECT_EQ(b->ok({u"state"_s}).toInt(), dsBrowse);

    // Free again after the holder's post ...
    a->ok({u"set"_s, u"ORT"_s, u"Von MH"_s});
    a->ok({u"post"_s});
    EXPECT_EQ(locks(u"11"_s), 0);
    const QJsonObject granted = b->call({u"edit"_s});
    EXPECT_TRUE(granted[u"ok"_s].toBool());
    EXPECT_TRUE(boxTexts(granted).isEmpty());
    // ... and after a cancel.
    EXPECT_TRUE(a->call({u"edit"_s})[u"aborted"_s].toBool());
    b->ok({u"cancel"_s});
    a->ok({u"edit"_s});
    a->ok({u"cancel"_s});
    EXPECT_EQ(locks(u"11"_s), 0);
}

// Another program posted since this one read the row: the granted edit shows the stored
// values, so that posting does not put the old ones back.
TEST_F(MultiUser, EditShowsWhatAnotherProgramPostedMeanwhile) {
    forgetOperators({u"AK1"_s, u"AK2"_s});
    exec(u"update or insert into KUNDEN (NR, NAME, ORT) values (9016, 'Alt', 'Alt') "
         u"matching (NR)"_s);
    auto a = onCustomer(u"AK1"_s, u"PC5"_s, 9016);
    auto b = onCustomer(u"AK2"_s, u"PC6"_s, 9016);
    a->ok({u"edit"_s});
    a->ok({u"set"_s, u"ORT"_s, u"Von AK1"_s});
    a->ok({u"post"_s});

    b->ok({u"edit"_s});
    EXPECT_EQ(b->ok({u"get"_s, u"ORT"_s}).toString(), u"Von AK1"_s);
    b->ok({u"set"_s, u"NAME"_s, u"Von AK2"_s});
    b->ok({u"post"_s});
    EXPECT_EQ(ort(9016), u"Von AK1"_s) << "the other program's change was lost";
    // A row deleted meanwhile is not edited, and its lock is given back.
    exec(u"delete from KUNDEN where NR = 9016"_s);
    const QJsonObject gone = a->call({u"edit"_s});
    EXPECT_FALSE(gone[u"ok"_s].toBool());
    EXPECT_EQ(a->ok({u"state"_s}).toInt(), dsBrowse);
    EXPECT_EQ(locks(u"9016"_s), 0);
}

// Several programs add 1 to counters at the same time, each edit under the row's lock: every
// post must count. One row is first and last in memory at once, and all programs want it.
TEST_F(MultiUser, CountersOfConcurrentEditsAddUp) {
    constexpr int kPrograms = 3;
    struct Case {
        int rows, posts;
    };
    for (const Case c : {Case{1, 40}, Case{4, 30}}) {
        SCOPED_TRACE(c.rows);
        // A table of its own for each case: the one just read is in use for a while.
        const QString table = u"MP_ZAEHLER%1"_s.arg(c.rows);
        exec(u"recreate table %1 (NR integer not null primary key, "
             u"ZAEHLER integer default 0 not null)"_s.arg(table));
        for (int nr = 1; nr <= c.rows; ++nr)
            exec(u"insert into %1 (NR) values (%2)"_s.arg(table).arg(nr));
        std::vector<std::unique_ptr<Program>> programs;
        for (int i = 0; i < kPrograms; ++i) {
            const QString op = u"ZL%1"_s.arg(i);
            forgetOperators({op});
            programs.push_back(program());
            EXPECT_TRUE(programs.back()->ok({u"operator"_s, op, u"PZ%1"_s.arg(i)}).toBool());
            programs.back()->ok({u"open"_s, table, u"NR"_s});
        }
        for (int i = 0; i < kPrograms; ++i)
            programs[static_cast<size_t>(i)]->send({u"increment"_s, u"ZAEHLER"_s,
                                                    QString::number(c.posts),
                                                    QString::number(c.rows), QString::number(i)});
        int posts = 0;
        for (auto& p : programs) {
            const QJsonObject a = p->receive(120000);
            EXPECT_TRUE(a[u"ok"_s].toBool()) << a[u"error"_s].toString().toStdString();
            posts += a[u"value"_s].toInt();
        }
        programs.clear();
        EXPECT_EQ(posts, kPrograms * c.posts);
        EXPECT_EQ(count(u"select sum(ZAEHLER) from "_s + table), posts) << "posts were lost";
        EXPECT_EQ(count(u"select count(*) from LOCKING where DATEI = '%1'"_s.arg(table)), 0);
    }
}

// Two programs ask for the same free lock at once: the later one meets the other's new row
// before it is committed and learns the holder as for any held lock.
TEST_F(MultiUser, LockTakenAtTheSameMomentNamesTheHolder) {
    forgetOperators({u"RC1"_s, u"RC2"_s});
    exec(u"delete from LOCKING where DATEI = 'KUNDEN' and REFERENZ = '17'"_s);
    auto b = onCustomer(u"RC2"_s, u"PC8"_s, 17);
    testdb::Connection other(kelo());
    other.exec(u"insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM) "
               u"values ('KUNDEN', '17', 'RC1', 'PC7', cast('NOW' as date))"_s);
    b->send({u"edit"_s});
    QThread::msleep(50);
    other.tr->Commit();
    const QJsonObject refused = b->receive();
    EXPECT_TRUE(refused[u"aborted"_s].toBool()) << refused[u"error"_s].toString().toStdString();
    const QStringList boxes = boxTexts(refused);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(u"Der Datensatz KUNDEN/17 wird von Bediener RC1 "_s))
        << boxes[0].toStdString();
    exec(u"delete from LOCKING where DATEI = 'KUNDEN' and REFERENZ = '17'"_s);
}

// An administrator deletes the operator's rows in LOCKING: the program learns it from the
// lock procedure (code 2) at its next lock or release, says so and ends.
TEST_F(MultiUser, SessionRemovedByAnAdministratorEndsTheProgram) {
    struct Case {
        const char16_t* op;
        int nr;
        bool whileEditing; // removed while the program holds a lock: noticed at the release
    };
    for (const Case& c : {Case{u"AB1", 12, false}, Case{u"AB2", 13, true}}) {
        const QString op = QString::fromUtf16(c.op);
        SCOPED_TRACE(op.toStdString());
        forgetOperators({op});
        auto p = onCustomer(op, u"PC3"_s, c.nr);
        if (c.whileEditing) {
            p->ok({u"edit"_s});
            p->ok({u"set"_s, u"ORT"_s, u"Abgemeldet"_s});
        }
        forgetOperators({op});
        const QJsonObject a = p->call({c.whileEditing ? u"post"_s : u"edit"_s});
        EXPECT_EQ(a[u"ok"_s].toBool(), c.whileEditing); // the post itself went through
        EXPECT_EQ(boxTexts(a), QStringList{kLoggedOut.arg(op)});
        EXPECT_TRUE(p->ends()) << "the program runs on";
        EXPECT_FALSE(p->crashed());
        if (c.whileEditing) {
            EXPECT_EQ(ort(c.nr), u"Abgemeldet"_s);
        }
        EXPECT_EQ(locks(QString::number(c.nr)), 0);
    }
}

// Another user's transaction holds the row: the no-wait post fails at once with Firebird's
// message, and the record keeps what the user typed until the post goes through.
TEST_F(MultiUser, WriteConflictGivesTheDatabaseMessageAndKeepsTheValues) {
    auto p = program();
    p->ok({u"locking"_s, u"0"_s});
    p->ok({u"open"_s, u"KUNDEN"_s, u"NR"_s});
    p->ok({u"locate"_s, u"NR"_s, u"14"_s});
    p->ok({u"edit"_s});
    p->ok({u"set"_s, u"ORT"_s, u"Verloren"_s});

    testdb::Connection other(kelo());
    other.exec(u"update KUNDEN set ORT = 'Gehalten' where NR = 14"_s);
    const QJsonObject a = p->call({u"post"_s});
    EXPECT_FALSE(a[u"ok"_s].toBool());
    EXPECT_TRUE(a[u"error"_s].toString().contains(u"update conflicts with concurrent update"_s))
        << a[u"error"_s].toString().toStdString();
    EXPECT_EQ(p->ok({u"state"_s}).toInt(), dsEdit);
    EXPECT_EQ(p->ok({u"get"_s, u"ORT"_s}).toString(), u"Verloren"_s);

    other.tr->Commit();
    p->ok({u"post"_s});
    EXPECT_EQ(ort(14), u"Verloren"_s);
}

// Reading in small windows while a second program inserts and deletes rows ahead of and
// behind the reader. Over the server the client fetches rows ahead in batches, so a row
// changed after it was fetched may show as it was; what must hold: the order, every row once,
// no row that never existed, no row missed that stayed, a small window, and a new statement
// (a jump, a new matchcode, a new open) shows the rows as they are.
class ServerPaging : public MultiUser {
  protected:
    // A table of its own for each test (the tests run side by side): rows 10, 20, .. 1000.
    void prepare(const QString& table) {
        name = table;
        exec(u"recreate table %1 (NR integer not null primary key, NAME varchar(20))"_s.arg(name));
        exec(u"create descending index %1_DESC on %1 (NR)"_s.arg(name));
        exec(u"execute block as declare i integer = 10; begin while (i <= 1000) do begin "
             u"insert into %1 values (:i, 'N' || lpad(:i, 5, '0')); i = i + 10; end end"_s.arg(
                 name));
        for (int nr = 10; nr <= 1000; nr += 10)
            present.insert(nr);
        ever = stable = present;
        reader = program();
        reader->ok({u"open"_s, name, u"NR"_s, u"4"_s});
        writer = program();
    }
    void insert(int nr) {
        writer->ok(
            {u"run"_s, u"insert into %1 values (%2, 'N' || lpad(%2, 5, '0'))"_s.arg(name).arg(nr)});
        present.insert(nr);
        ever.insert(nr);
    }
    void remove(int nr) {
        writer->ok({u"run"_s, u"delete from %1 where NR = %2"_s.arg(name).arg(nr)});
        present.erase(nr);
        stable.erase(nr);
    }
    // Walks in steps of `step` records (negative: backwards) from the current record `at`;
    // after each step the writer inserts and deletes rows ahead of and behind the reader.
    std::vector<int> walk(int at, int step, bool change = true) {
        std::vector<int> seen{at};
        const int dir = step > 0 ? 1 : -1;
        for (;;) {
            const QStringList keys = strings(reader->ok({u"move"_s, QString::number(step)}));
            for (const QString& k : keys)
                seen.push_back(k.toInt());
            if (keys.size() < std::abs(step)) return seen;
            if (!change) continue;
            at = seen.back();
            for (int nr : {at + dir * 35, at - dir * 25})
                if (!present.count(nr)) insert(nr);
            for (int nr : {at + dir * 60, at - dir * 20})
                if (present.count(nr)) remove(nr);
        }
    }
    // Ordered, each row once, none that never existed, none missed that stayed.
    void expectRight(const std::vector<int>& seen, int dir, int lo = INT_MIN,
                     int hi = INT_MAX) const {
        for (size_t i = 1; i < seen.size(); ++i)
            ASSERT_EQ(seen[i] > seen[i - 1], dir > 0) << "order broken at " << seen[i];
        for (int nr : seen)
            EXPECT_TRUE(ever.count(nr) && nr >= lo && nr <= hi) << nr << " never existed";
        for (int nr : stable) {
            if (nr < lo || nr > hi) continue;
            EXPECT_NE(std::find(seen.begin(), seen.end(), nr), seen.end()) << nr << " missed";
        }
    }
    std::vector<int> current(int lo = INT_MIN, int hi = INT_MAX) const {
        std::vector<int> out;
        for (int nr : present)
            if (nr >= lo && nr <= hi) out.push_back(nr);
        return out;
    }

    QString name;
    std::set<int> present, ever, stable;
    std::unique_ptr<Program> reader, writer;
};

TEST_F(ServerPaging, ForwardAndBackwardWhileRowsComeAndGo) {
    prepare(u"MP_SEITEN_WALK"_s);
    expectRight(walk(reader->ok({u"first"_s}).toString().toInt(), 3), 1);
    expectRight(walk(reader->ok({u"last"_s}).toString().toInt(), -3), -1);
    EXPECT_LE(reader->ok({u"memory"_s}).toInt(), 4 + 5);
    reader->ok({u"reopen"_s});
    EXPECT_EQ(walk(reader->ok({u"first"_s}).toString().toInt(), 7, false), current());
}

TEST_F(ServerPaging, MatchcodeWhileRowsComeAndGo) {
    prepare(u"MP_SEITEN_MC"_s);
    // NAME N00200 .. N00299: the rows 200 to 299.
    ASSERT_EQ(reader->ok({u"matchcode"_s, u"S___NAME"_s, u"N002"_s}).toString(), u"200"_s);
    for (int nr : {255, 195, 305})
        insert(nr);
    remove(280);
    expectRight(walk(200, 2, false), 1, 200, 299);
    // A new matchcode reads the rows as they are now.
    EXPECT_EQ(reader->ok({u"matchcode"_s, u"S___NAME"_s, u"N0025"_s}).toString(), u"250"_s);
    EXPECT_EQ(walk(250, 5, false), current(250, 259));
    remove(250);
    insert(201);
    EXPECT_EQ(reader->ok({u"matchcode"_s, u"S___NAME"_s, u"N002"_s}).toString(), u"200"_s);
    EXPECT_EQ(walk(200, 4, false), current(200, 299));
}

} // namespace
