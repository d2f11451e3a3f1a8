// Paging through KUNDEN and small tables of our own: the statements each move runs, trimming
// of memory and the edge cases of the window.
#include "qtprint.h"
#include "tablefixture.h"

#include <set>

namespace quandor::tabletest {
namespace {

class Paging : public TableTest {
  protected:
    size_t logSize() const { return reads().size(); }

    // Moves one step at a time until a statement runs; returns false when none ran.
    bool moveUntilStatement(int dir, int limit = 200) {
        const size_t before = logSize();
        for (int i = 0; i < limit; ++i) {
            if (table.MoveBy(dir) != dir) return false;
            if (logSize() != before) return true;
        }
        return false;
    }
};

TEST_F(Paging, WorkedExampleStepByStep) {
    table.SetTablename(u"KUNDEN"_s);
    showInGrid(11);
    table.Open();
    // 1. one statement from the start; the grid's rows come from its cursor
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KUNDEN order by NR"_s});
    EXPECT_EQ(table.BaseSQL(), u"Select * from KUNDEN order by NR"_s);
    EXPECT_EQ(table.MemoryRecordCount(), 11);
    EXPECT_EQ(table.Bufferchunks(), 22);
    EXPECT_EQ(table.CursorDirection(), TsCursorDirection::Forward);

    // 2. scrolling down reads row by row; memory stays at 22, cut at the front
    clearLog();
    for (int i = 1; i < 40; ++i)
        table.Next();
    EXPECT_EQ(nr(), 40);
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(table.MemoryRecordCount(), 22);
    EXPECT_FALSE(table.StartReached());

    // 5. up past the first record in memory while the cursor runs forward
    int top = nr();
    while (logSize() == 0 && table.MoveBy(-1) == -1)
        --top;
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_EQ(reads()[0].sql,
              u"Select skip 1 * from KUNDEN where ((NR <  :P$O$NR) ) order by NR desc"_s);
    // the second record in memory positions; the skipped one is the first in memory
    // (top counts the move that ran it: the first record in memory was top + 1)
    EXPECT_EQ(param(reads()[0], u"P$O$NR"_s), top + 2);
    EXPECT_EQ(nr(), top);
    EXPECT_EQ(table.CursorDirection(), TsCursorDirection::Backward);

    // 3. last record: memory emptied, read from the end
    clearLog();
    table.Last();
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KUNDEN order by NR desc"_s});
    EXPECT_EQ(nr(), 100);
    EXPECT_TRUE(table.EndReached());
    EXPECT_FALSE(table.StartReached());

    // 4. scrolling up trims the back and clears EndReached; down again beyond memory
    clearLog();
    for (int i = 0; i < 40; ++i)
        table.Prior();
    EXPECT_EQ(nr(), 60);
    EXPECT_TRUE(reads().empty());
    EXPECT_FALSE(table.EndReached());
    EXPECT_GE(table.MemoryRecordCount(), 22);
    EXPECT_LE(table.MemoryRecordCount(), 22 + 5);
    int last = nr();
    while (logSize() == 0 && table.MoveBy(1) == 1)
        ++last;
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_EQ(reads()[0].sql,
              u"Select skip 1 * from KUNDEN where ((NR >  :P$O$NR) ) order by NR"_s);
    // (last counts the move that ran it: the last record in memory was last - 1)
    EXPECT_EQ(param(reads()[0], u"P$O$NR"_s), last - 2);
    EXPECT_EQ(nr(), last); // the first row not in memory, none left out
    // and on to the end without gaps
    for (int want = nr() + 1; want <= 100; ++want) {
        ASSERT_EQ(table.MoveBy(1), 1);
        ASSERT_EQ(nr(), want);
    }
    EXPECT_EQ(table.MoveBy(1), 0);
    EXPECT_TRUE(table.Eof());
}

TEST_F(Paging, LowerCaseSelectGetsTheSkipInsertedInItsPlace) {
    table.SetSQLText(u"select * from KUNDEN order by NR"_s);
    table.SetBufferchunks(1); // raised to twice the grid's rows
    showInGrid(3);
    table.Open();
    table.Last();
    for (int i = 0; i < 20; ++i)
        table.Prior();
    clearLog();
    ASSERT_TRUE(moveUntilStatement(1))
        << nr() << " " << table.MemoryRecordCount() << " " << table.EndReached();
    EXPECT_EQ(reads()[0].sql,
              u"Select skip 1 * from KUNDEN where ((NR >  :P$O$NR) ) order by NR"_s);
}

TEST_F(Paging, DescendingKeyOfTheStatementAndTenRowsOnOneDay) {
    run(u"create table BELEGE (NR integer not null primary key, DATUM date)"_s);
    // days 1..30 of June, ten rows on the 15th
    int nrv = 0;
    for (int d = 1; d <= 30; ++d)
        for (int k = 0; k < (d == 15 ? 10 : 1); ++k)
            run(u"insert into BELEGE values (%1, '2024-06-%2')"_s.arg(++nrv).arg(
                QString::number(d).rightJustified(2, u'0')));
    clearLog();
    table.SetSQLText(u"Select * from BELEGE order by DATUM desc"_s);
    table.SetBufferchunks(1);
    showInGrid(3); // Bufferchunks becomes 6: the day of ten rows is larger than memory
    table.Open();
    EXPECT_EQ(readTexts(), QStringList{u"Select * from BELEGE order by DATUM desc"_s});
    ASSERT_EQ(table.SortKeys().size(), 1u);
    EXPECT_TRUE(table.SortKeys()[0].Descending);

    clearLog();
    table.Last();
    EXPECT_EQ(readTexts(), QStringList{u"Select * from BELEGE order by DATUM"_s});
    // up through the day of ten rows, then down again beyond memory
    for (int i = 0; i < 20; ++i)
        table.Prior();
    clearLog();
    ASSERT_TRUE(moveUntilStatement(1));
    const QString next = reads()[0].sql;
    // DATUM may be NULL: NULL rows sort last in a descending order, after every date
    EXPECT_TRUE(next.endsWith(u" * from BELEGE where (((DATUM <  :P$O$DATUM or DATUM is null)) ) "
                              u"order by DATUM desc"_s))
        << next.toStdString();
    // the whole table once in order, every row of the 15th exactly once
    table.First();
    std::vector<int> ids;
    double prev = 1e9;
    do {
        const double day = table.FieldByName(u"DATUM"_s).AsDateTime();
        EXPECT_LE(day, prev);
        prev = day;
        ids.push_back(nr());
    } while (table.MoveBy(1) == 1);
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), 39u);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
}

TEST_F(Paging, TwoKeysWithARecordKindInTheNextPage) {
    run(u"create table POSTEN (SATZART char(1) not null, NR integer not null, "
        u"POS integer not null, primary key (SATZART, NR, POS))"_s);
    for (int n = 1; n <= 10; ++n)
        for (int p = 1; p <= 3; ++p)
            for (const char16_t* k : {u"A", u"B"})
                run(u"insert into POSTEN values ('%1', %2, %3)"_s.arg(QString::fromUtf16(k))
                        .arg(n)
                        .arg(p));
    clearLog();
    table.SetSQLText(u"Select * from POSTEN order by NR, POS"_s);
    table.Satzarten().CreateParam(ftString, u"SATZART"_s).SetAsString(u"A"_s);
    table.SetBufferchunks(1); // raised to twice the grid's rows
    showInGrid(2);
    table.Open();
    EXPECT_EQ(readTexts(),
              QStringList{u"Select * from POSTEN where (SATZART = :SATZART) order by NR, POS"_s});
    table.Last();
    for (int i = 0; i < 12; ++i)
        table.Prior();
    clearLog();
    ASSERT_TRUE(moveUntilStatement(1));
    EXPECT_EQ(reads()[0].sql,
              u"Select skip 1 * from POSTEN where (SATZART = :SATZART) and ((NR >  :P$O$NR)  or "
              u"(POS >  :P$O$POS and NR =  :P$O$NR) ) order by NR, POS"_s);
    EXPECT_EQ(param(reads()[0], u"SATZART"_s), u"A"_s);
    // every row of kind A once, in order
    table.First();
    int count = 0, key = 0;
    do {
        EXPECT_EQ(table.FieldByName(u"SATZART"_s).AsString(), u"A"_s);
        const int k = nr() * 10 + table.FieldByName(u"POS"_s).AsInteger();
        EXPECT_GT(k, key);
        key = k;
        ++count;
    } while (table.MoveBy(1) == 1);
    EXPECT_EQ(count, 30);
}

TEST_F(Paging, MixedDirectionsInTheOrderClause) {
    for (int n = 50; n < 60; ++n)
        for (int p = 1; p <= 3; ++p)
            run(u"insert into KONTAKTE (NR, POS) values (%1, %2)"_s.arg(n).arg(p));
    clearLog();
    table.SetSQLText(u"Select * from KONTAKTE order by NR, POS desc"_s);
    table.SetBufferchunks(1); // raised to twice the grid's rows
    showInGrid(2);
    table.Open();
    EXPECT_EQ(readTexts().last(), u"Select * from KONTAKTE order by NR, POS desc"_s);
    clearLog();
    table.Last();
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KONTAKTE order by NR desc, POS"_s});
    for (int i = 0; i < 12; ++i)
        table.Prior();
    clearLog();
    ASSERT_TRUE(moveUntilStatement(1));
    EXPECT_TRUE(reads()[0].sql.endsWith(u"from KONTAKTE where ((NR >  :P$O$NR)  or (POS <  "
                                        u":P$O$POS and NR =  :P$O$NR) ) order by NR, POS desc"_s))
        << reads()[0].sql.toStdString();
    // the rows go on in the mixed order
    int prevNr = nr(), prevPos = table.FieldByName(u"POS"_s).AsInteger();
    while (table.MoveBy(1) == 1) {
        const int p = table.FieldByName(u"POS"_s).AsInteger();
        EXPECT_TRUE(nr() > prevNr || (nr() == prevNr && p == prevPos - 1))
            << prevNr << "/" << prevPos << " then " << nr() << "/" << p;
        prevNr = nr();
        prevPos = p;
    }
    EXPECT_EQ(prevNr, 59);
    EXPECT_EQ(prevPos, 1);
}

TEST_F(Paging, UniDirectionalKeepsTheStatementAndTheLastRecords) {
    table.SetSQLText(u"Select * from KUNDEN order by NR"_s);
    table.SetUniDirectional(true);
    table.SetBufferchunks(10);
    table.Open();
    EXPECT_TRUE(table.SortKeys().empty());
    for (int i = 0; i < 50; ++i)
        table.Next();
    EXPECT_EQ(nr(), 51);
    EXPECT_EQ(table.MemoryRecordCount(), table.Bufferchunks());
    clearLog();
    int back = 0;
    while (table.MoveBy(-1) == -1)
        ++back;
    EXPECT_EQ(back, table.MemoryRecordCount() - 1);
    EXPECT_TRUE(reads().empty());
    table.Last();
    EXPECT_EQ(nr(), 100);
    EXPECT_TRUE(reads().empty()); // read on through the cursor
    EXPECT_EQ(readTexts(), QStringList());
}

TEST_F(Paging, NegativeBufferchunksKeepsEveryRecord) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetBufferchunks(-1);
    showInGrid(4);
    table.Open();
    while (table.MoveBy(1) == 1) {
    }
    EXPECT_EQ(table.MemoryRecordCount(), 100);
    clearLog();
    table.First();
    EXPECT_EQ(nr(), 1);
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(table.Bufferchunks(), -1);
}

TEST_F(Paging, RefreshAtEitherEndAndInTheMiddle) {
    table.SetTablename(u"KUNDEN"_s);
    showInGrid(3);
    table.Open();
    // at the start: the first rows again
    clearLog();
    table.Refresh();
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KUNDEN order by NR"_s});
    EXPECT_EQ(nr(), 1);
    // at the end: nothing is read
    table.Last();
    clearLog();
    table.Refresh();
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(nr(), 100);
    // in the middle: a reload from the first record in memory, staying on the record
    table.First();
    for (int i = 0; i < 30; ++i)
        table.Next();
    run(u"update KUNDEN set ORT = 'Neustadt' where NR = 31"_s);
    clearLog();
    table.Refresh();
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_EQ(reads()[0].sql, u"Select * from KUNDEN where ((NR >=  :L$O$NR) ) order by NR"_s);
    EXPECT_EQ(nr(), 31);
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Neustadt"_s);
    table.Prior();
    EXPECT_EQ(nr(), 30);
}

TEST_F(Paging, NoOrderClauseAndNoUniqueIndex) {
    table.SetSQLText(u"select * from PROTOKOLL"_s);
    table.SetBufferchunks(1); // raised to twice the grid's rows
    showInGrid(2);
    table.Open();
    EXPECT_TRUE(table.SortKeys().empty());
    clearLog();
    EXPECT_EQ(table.MoveBy(-1), 0);
    EXPECT_TRUE(reads().empty());
    table.Last(); // the rest through the same cursor
    EXPECT_TRUE(reads().empty());
    EXPECT_TRUE(table.EndReached());
    EXPECT_TRUE(table.StartReached());
    TpFIBTransaction tr(db.get());
    tr.StartTransaction();
    TFIBQuery q(db.get(), &tr);
    q.setSQL(u"select count(*) from PROTOKOLL"_s);
    q.ExecQuery();
    EXPECT_EQ(table.MemoryRecordCount(), q.Fields(0).AsInteger());
    tr.Commit();
    // a refresh re-reads from the start instead of needing a position condition
    table.First();
    table.Next();
    clearLog();
    EXPECT_NO_THROW(table.Refresh());
    EXPECT_EQ(readTexts(), QStringList{u"select * from PROTOKOLL"_s});
    EXPECT_TRUE(table.Active());
    EXPECT_FALSE(table.Eof());
}

TEST_F(Paging, RefreshWithoutSortKeysOfASingleRow) {
    run(u"delete from PROTOKOLL"_s);
    run(u"insert into PROTOKOLL (BEDIENER, TEXT) values ('XY', 'eins')"_s);
    table.SetSQLText(u"select * from PROTOKOLL"_s);
    table.Open();
    EXPECT_NO_THROW(table.Refresh());
    EXPECT_EQ(table.FieldByName(u"TEXT"_s).AsString(), u"eins"_s);
}

TEST_F(Paging, OneKeyGroupInMemoryStillReachesTheRowsBeyond) {
    run(u"create table GRUPPE (V integer not null primary key, K integer not null)"_s);
    for (int v = 1; v <= 30; ++v)
        run(u"insert into GRUPPE values (%1, %2)"_s.arg(v).arg(v <= 25 ? 1 : v));
    table.SetSQLText(u"Select * from GRUPPE order by K"_s);
    table.SetBufferchunks(1);
    showInGrid(2); // memory of 4 records, all of key 1 for a long way
    table.Open();
    std::vector<int> seen;
    do {
        seen.push_back(table.FieldByName(u"V"_s).AsInteger());
    } while (table.MoveBy(1) == 1);
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
    // and back to the start
    int back = 1;
    while (table.MoveBy(-1) == -1)
        ++back;
    EXPECT_EQ(back, 30);
}

// Rows whose key is NULL (first ascending, last descending) are found by a locate of NULL,
// reached by a move back from the first dated row, and kept by a refresh.
TEST_F(Paging, NullKeyRowsAreLocatedReachedAndRefreshed) {
    run(u"create table TERMINE (V integer not null primary key, K date)"_s);
    for (int v = 1; v <= 40; ++v)
        run(v <= 10 ? u"insert into TERMINE values (%1, null)"_s.arg(v)
                    : u"insert into TERMINE values (%1, '2024-03-%2')"_s.arg(v).arg(v - 10));
    showInGrid(3);
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending);
        table.Close();
        table.SetBufferchunks(6);
        table.SetSQLText(u"select * from TERMINE order by K"_s + (descending ? u" desc"_s : u""_s));
        table.Open();
        const auto v = [&] { return table.FieldByName(u"V"_s).AsInteger(); };
        std::set<int> nulls;
        if (!descending) {
            // from the earliest date back through the NULL rows, which begin the table
            ASSERT_TRUE(table.Locate(u"K"_s, Variant::fromDateTime(EncodeDate(2024, 3, 1)), 0));
            for (int i = 0; i < 10; ++i) {
                ASSERT_EQ(table.MoveBy(-1), -1) << i;
                ASSERT_TRUE(table.FieldByName(u"K"_s).IsNull()) << i;
                nulls.insert(v());
            }
            EXPECT_EQ(table.MoveBy(-1), 0);
        } else {
            // the NULL rows end the table: read backwards from its end, then forwards again
            table.Last();
            for (int i = 0; i < 10; ++i) {
                ASSERT_TRUE(table.FieldByName(u"K"_s).IsNull()) << i;
                nulls.insert(v());
                ASSERT_EQ(table.MoveBy(-1), -1) << i;
            }
            EXPECT_DOUBLE_EQ(table.FieldByName(u"K"_s).AsDateTime(), EncodeDate(2024, 3, 1));
            EXPECT_EQ(table.MoveBy(20), 10);
            EXPECT_TRUE(table.Eof() || table.FieldByName(u"K"_s).IsNull());
        }
        EXPECT_EQ(nulls.size(), 10u);
        // a locate of NULL finds them (and reads in the order of the located field), a refresh
        // among them keeps the record
        ASSERT_TRUE(table.Locate(u"K"_s, Variant::Null(), 0));
        EXPECT_TRUE(table.FieldByName(u"K"_s).IsNull());
        ASSERT_EQ(table.MoveBy(4), 4);
        const int here = v();
        table.Refresh();
        EXPECT_EQ(v(), here);
        EXPECT_TRUE(table.FieldByName(u"K"_s).IsNull());
    }
}

} // namespace
} // namespace quandor::tabletest
