/*
 * Exercises the shared dataset behaviour through an in-memory table filled by the test helper. It
 * covers cursor movement with Bof and Eof, the insert, edit, post and cancel states, deletion, the
 * order of dataset events, error handlers that retry, abort or fail, data-source notifications,
 * and how a linked control changes the number of record buffers. Each test builds its own table,
 * so no state is shared between tests. The helpers read the NAME field of the current record and
 * log event names as one space-separated string.
 */
#include "platform/data/dataset.h"
#include "platform/data/memtable.h"
#include "testtable.h"

#include <gtest/gtest.h>

using namespace quandor;
using quandor::testing::fillTable;
using quandor::testing::names;

namespace {

// Five names used where a test needs room to move; the tests expect them back in this order after
// filling.
const QStringList kFive{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs};

// Reads the current record's NAME as text; the tests compare it to tell where the cursor stands.
QString cur(TDataSet& t) {
    return t.FieldByName(u"NAME"_qs).AsString();
}

// Records every dataset event by name, in order.
struct EventLog {
    QStringList events;
    void attach(TDataSet& t) {
        // Builds one handler per event; each captures its name pointer, which points to a string
        // literal and so outlives every handler.
        auto on = [this](const char* name) {
            return [this, name](TDataSet&) { events << QString::fromLatin1(name); };
        };
        // Each assignment replaces the table's handler for that event; only these fifteen events
        // are logged, so refresh and error events never appear in the log.
        t.BeforeInsert = on("BeforeInsert");
        t.AfterInsert = on("AfterInsert");
        t.BeforeEdit = on("BeforeEdit");
        t.AfterEdit = on("AfterEdit");
        t.BeforePost = on("BeforePost");
        t.AfterPost = on("AfterPost");
        t.BeforeCancel = on("BeforeCancel");
        t.AfterCancel = on("AfterCancel");
        t.BeforeDelete = on("BeforeDelete");
        t.AfterDelete = on("AfterDelete");
        t.BeforeScroll = on("BeforeScroll");
        t.AfterScroll = on("AfterScroll");
        t.OnNewRecord = on("OnNewRecord");
        t.BeforeClose = on("BeforeClose");
        t.AfterClose = on("AfterClose");
    }
    // Returns the log so far and empties it, so each expectation sees only the events since the
    // previous take.
    QString take() {
        const QString s = events.join(u' ');
        events.clear();
        return s;
    }
};

// A control showing several rows: asks the dataset for that many record buffers.
class GridLink : public TDataLink {
  public:
    // Counts DataSetChanged calls; the buffer test only checks that the count rose above zero.
    int changes = 0;

  protected:
    void DataSetChanged() override { ++changes; }
};

} // namespace

// fillTable with no names gives an open table without rows, in which the cursor is at both ends at
// once.
TEST(DataSet, EmptyTableIsBofAndEofAndRefusesDelete) {
    TkbmMemTable t;
    fillTable(t, {});
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_THROW(t.Delete(), EDatabaseError);
    EXPECT_TRUE(t.FieldByName(u"NAME"_qs).IsNull());
    t.Edit(); // editing an empty table starts a new record
    EXPECT_EQ(t.State(), dsInsert);
}

TEST(DataSet, NavigatesForwardAndBackward) {
    TkbmMemTable t;
    fillTable(t, kFive);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(cur(t), u"A");
    QStringList seen;
    for (t.First(); !t.Eof(); t.Next())
        seen << cur(t);
    EXPECT_EQ(seen, kFive);
    EXPECT_EQ(cur(t), u"E"); // Eof stays on the last record
    seen.clear();
    for (t.Last(); !t.Bof(); t.Prior())
        seen << cur(t);
    EXPECT_EQ(seen, (QStringList{u"E"_qs, u"D"_qs, u"C"_qs, u"B"_qs, u"A"_qs}));
    t.First();
    // From A (record 1), two steps reach C; MoveBy returns the steps actually taken, and RecNo
    // counts from 1.
    EXPECT_EQ(t.MoveBy(2), 2);
    EXPECT_EQ(cur(t), u"C");
    EXPECT_EQ(t.RecNo(), 3);
    // From C only D and E remain, so asking for 10 moves 2 and sets Eof; going back from E to A is
    // 4 steps, returned as -4.
    EXPECT_EQ(t.MoveBy(10), 2);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.MoveBy(-10), -4);
    EXPECT_TRUE(t.Bof());
    t.SetRecNo(4);
    EXPECT_EQ(cur(t), u"D");
}

// Insert places the new record before the current one and Post leaves the cursor on it; Cancel of
// either Insert or Append returns to the record that was current before.
TEST(DataSet, InsertGoesBeforeCurrentAndCancelReturnsToIt) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs, u"C"_qs});
    t.Next(); // B
    t.Insert();
    t.FieldByName(u"NAME"_qs).SetAsString(u"X"_qs);
    t.Post();
    EXPECT_EQ(cur(t), u"X");
    EXPECT_EQ(names(t), (QStringList{u"A"_qs, u"X"_qs, u"B"_qs, u"C"_qs}));

    t.Last();  // C
    t.Prior(); // B
    t.Append();
    t.FieldByName(u"NAME"_qs).SetAsString(u"Y"_qs);
    // Cancel drops the appended Y, so the count stays at the four posted records.
    t.Cancel();
    EXPECT_EQ(cur(t), u"B");
    t.Insert();
    t.Cancel();
    EXPECT_EQ(cur(t), u"B");
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST(DataSet, EditCancelRestoresAndPostStores) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs});
    t.Next();
    t.Edit();
    TField& name = t.FieldByName(u"NAME"_qs);
    name.SetAsString(u"Q"_qs);
    EXPECT_EQ(name.AsString(), u"Q");
    // OldValue keeps the stored value while the edit buffer holds the new one, until Post or
    // Cancel.
    EXPECT_EQ(name.OldValue().toString(), u"B");
    EXPECT_TRUE(t.Modified());
    t.Cancel();
    EXPECT_EQ(name.AsString(), u"B");
    EXPECT_EQ(t.State(), dsBrowse);
    t.Edit();
    name.SetAsString(u"R"_qs);
    t.Post();
    EXPECT_EQ(names(t), (QStringList{u"A"_qs, u"R"_qs}));
    EXPECT_THROW(name.SetAsString(u"S"_qs), EDatabaseError); // browsing
}

TEST(DataSet, LeavingAnEditedRecordPostsIt) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs});
    t.Edit();
    t.FieldByName(u"NAME"_qs).SetAsString(u"Z"_qs);
    // Moving off a record in edit posts it implicitly; an Append with no field set is dropped
    // rather than posted when the cursor leaves.
    t.Next();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(names(t), (QStringList{u"Z"_qs, u"B"_qs}));
    t.Append(); // nothing typed: leaving drops the new record
    t.First();
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST(DataSet, DeleteMovesToNextOrNewLast) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs, u"C"_qs});
    // Deleting B moves to the following C; deleting C, now last, moves to the new last A; deleting
    // A empties the table.
    t.Next();
    t.Delete();
    EXPECT_EQ(cur(t), u"C");
    t.Delete();
    EXPECT_EQ(cur(t), u"A");
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
}

TEST(DataSet, EventsComeInOrder) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs});
    EventLog log;
    log.attach(t);
    t.Append();
    t.FieldByName(u"NAME"_qs).SetAsString(u"C"_qs);
    t.Post();
    // Append scrolls as part of inserting, so the scroll events interleave with the insert events;
    // Post adds only its own pair.
    EXPECT_EQ(
        log.take(),
        u"BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost");
    t.Edit();
    t.Cancel();
    EXPECT_EQ(log.take(), u"BeforeEdit AfterEdit BeforeCancel AfterCancel");
    t.Delete();
    // Deleting the appended C scrolls to another record; the events of the following Next are
    // taken unchecked, since only the second Next is under test.
    EXPECT_EQ(log.take(), u"BeforeDelete BeforeScroll AfterDelete AfterScroll");
    t.Next(); // finds the end
    log.take();
    t.Next();
    EXPECT_EQ(log.take(), u""); // already at the end: no scroll
    t.Prior();
    EXPECT_EQ(log.take(), u"BeforeScroll AfterScroll");
    t.Close();
    EXPECT_EQ(log.take(), u"BeforeClose AfterClose");
    // Closing drops the fields along with the records.
    EXPECT_EQ(t.FieldCount(), 0);
}

TEST(DataSet, ErrorEventsRetryAbortOrFail) {
    TkbmMemTable t;
    fillTable(t, {});
    // A required NAME left empty makes Post fail, which routes to OnPostError with a message
    // naming the field.
    t.FieldByName(u"NAME"_qs).SetRequired(true);
    TDataAction answer = daRetry;
    int calls = 0;
    t.OnPostError = [&](TDataSet& ds, const Exception& e, TDataAction& action) {
        ++calls;
        EXPECT_TRUE(e.message().contains(u"NAME"));
        // Under daRetry the handler fills the field, so the repeated Post succeeds and the handler
        // runs only once.
        if (answer == daRetry) ds.FieldByName(u"NAME"_qs).SetAsString(u"fixed"_qs);
        action = answer;
    };
    t.Append();
    t.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cur(t), u"fixed");

    answer = daAbort;
    t.Append();
    // daAbort raises EAbort and keeps the insert state; daFail raises the original EDatabaseError
    // instead.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), dsInsert);
    answer = daFail;
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);

    bool editErrorSeen = false;
    // A read-only table refuses Edit up front, so OnEditError is never consulted.
    t.SetReadOnly(true);
    t.OnEditError = [&](TDataSet&, const Exception&, TDataAction&) { editErrorSeen = true; };
    EXPECT_THROW(t.Edit(), EDatabaseError);
    EXPECT_FALSE(editErrorSeen); // refused before the edit operation runs
}

TEST(DataSet, DataSourceReportsChangesAndControlsCanBeDisabled) {
    TkbmMemTable t;
    TDataSource ds(&t);
    fillTable(t, kFive);
    int changes = 0;
    TField* changedField = nullptr;
    QStringList states;
    ds.OnDataChange = [&](TDataSource&, TField* f) {
        ++changes;
        changedField = f;
    };
    // Records the numeric State value at each state change; a plain move in browse is not a state
    // change.
    ds.OnStateChange = [&](TDataSource& s) { states << QString::number(s.State()); };
    t.Next();
    EXPECT_EQ(changes, 1);
    t.Edit();
    t.FieldByName(u"NAME"_qs).SetAsString(u"b"_qs);
    // Setting a field passes that field to OnDataChange.
    EXPECT_EQ(changedField, &t.FieldByName(u"NAME"_qs));
    t.Post();
    EXPECT_EQ(states, (QStringList{u"2"_qs, u"1"_qs})); // edit, browse

    changes = 0;
    // While controls are disabled, moves notify nobody; EnableControls then sends one change for
    // all three moves, and the cursor ends on E.
    t.DisableControls();
    for (int i = 0; i < 3; ++i)
        t.Next();
    EXPECT_EQ(changes, 0);
    t.EnableControls();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cur(t), u"E");
}

TEST(DataSet, LinkedControlSetsTheNumberOfRecordBuffers) {
    TkbmMemTable t;
    TDataSource ds(&t);
    fillTable(t, kFive);
    // Without a linked control, the dataset keeps a single record buffer.
    EXPECT_EQ(t.BufferCount(), 1);
    GridLink grid;
    grid.SetDataSource(&ds);
    grid.SetBufferCount(3);
    EXPECT_EQ(t.BufferCount(), 3);
    t.First();
    ASSERT_EQ(grid.RecordCount(), 3);
    QStringList rows;
    // Each SetActiveRecord makes a buffered row the current record for field reads, so the
    // original row is restored afterwards.
    const int keep = grid.ActiveRecord();
    for (int i = 0; i < grid.RecordCount(); ++i) {
        grid.SetActiveRecord(i);
        rows << cur(t);
    }
    grid.SetActiveRecord(keep);
    EXPECT_EQ(rows, (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    // At the last record, the buffers hold the final three rows, with E in the last one.
    t.Last();
    rows.clear();
    for (int i = 0; i < grid.RecordCount(); ++i) {
        grid.SetActiveRecord(i);
        rows << cur(t);
    }
    EXPECT_EQ(rows, (QStringList{u"C"_qs, u"D"_qs, u"E"_qs}));
    grid.SetActiveRecord(2);
    EXPECT_GT(grid.changes, 0);
    // Unlinking the only control drops the buffers back to one without moving off E.
    grid.SetDataSource(nullptr);
    EXPECT_EQ(t.BufferCount(), 1);
    EXPECT_EQ(cur(t), u"E");
}

TEST(DataSet, RefreshKeepsTheCurrentRecord) {
    TkbmMemTable t;
    fillTable(t, kFive);
    // MoveBy(3) from A lands on D, record 4; BeforeRefresh fires first, and AfterRefresh already
    // sees D again.
    t.MoveBy(3);
    QStringList seen;
    t.BeforeRefresh = [&](TDataSet&) { seen << u"before"_qs; };
    t.AfterRefresh = [&](TDataSet& ds) { seen << cur(ds); };
    t.Refresh();
    EXPECT_EQ(seen, (QStringList{u"before"_qs, u"D"_qs}));
    EXPECT_EQ(t.RecNo(), 4);
}
