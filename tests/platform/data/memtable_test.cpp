/*
 * Tests what the in-memory table adds to the dataset: Locate and Lookup by one or several fields,
 * a narrow filter syntax, sorting on one field, the field limit, master-detail linking, and the
 * protected store hooks through which a subclass keeps only part of its data in memory. The store
 * tests reach the record list directly through subclasses. One subclass loads a sliding window of
 * a long numbered source on demand, and the other only exposes the protected members.
 */
#include "platform/data/memtable.h"
#include "testtable.h"

#include <gtest/gtest.h>

using namespace quandor;
using quandor::testing::fillTable;
using quandor::testing::names;

namespace {

QString cur(TDataSet& t) {
    return t.FieldByName(u"NAME"_qs).AsString();
}

// Mixed case on purpose: only two names start with upper-case AUF, and the case-blind sort puts
// lower-case auf_liste first.
const QStringList kFiles{u"AUF_Rechnung.fr3"_qs, u"auf_liste.fr3"_qs, u"LIEF.fr3"_qs,
                         u"AUF_Mahnung.fr3"_qs};

} // namespace

TEST(MemTable, LocateExactCaseInsensitiveAndPartial) {
    TkbmMemTable t;
    fillTable(t, {u"Meyer"_qs, u"Müller"_qs, u"Schmidt"_qs});
    // Options 0 means an exact, case-sensitive match, so the lower-case spelling fails.
    EXPECT_FALSE(t.Locate(u"NAME"_qs, Variant(u"müller"), 0));
    EXPECT_EQ(cur(t), u"Meyer"); // a failed locate does not move
    EXPECT_TRUE(t.Locate(u"NAME"_qs, Variant(u"müller"), loCaseInsensitive));
    EXPECT_EQ(cur(t), u"Müller");
    EXPECT_TRUE(t.Locate(u"NAME"_qs, Variant(u"Sch"), loPartialKey));
    EXPECT_EQ(cur(t), u"Schmidt");
    // Several fields are separated by ';' and take a variant array with one value per field; the
    // expected values assume fillTable numbers rows from 1.
    EXPECT_TRUE(t.Locate(u"NR;NAME"_qs, VarArrayOf({Variant(u"1"), Variant(u"Meyer")}), 0));
    EXPECT_EQ(t.RecNo(), 1);
    // A value that does not convert to the field's type just finds nothing, while a single value
    // for two fields throws.
    EXPECT_FALSE(t.Locate(u"NR"_qs, Variant(u"not a number"), 0));
    EXPECT_THROW(t.Locate(u"NR;NAME"_qs, Variant(1), 0), EMemTableError);
    EXPECT_EQ(t.Lookup(u"NR"_qs, Variant(3), u"NAME"_qs).toString(), u"Schmidt");
    EXPECT_TRUE(t.Lookup(u"NR"_qs, Variant(9), u"NAME"_qs).isNull());
    EXPECT_EQ(cur(t), u"Meyer"); // lookup does not move
}

TEST(MemTable, PrefixFilterComparesWithCase) {
    TkbmMemTable t;
    fillTable(t, kFiles);
    // The only supported form is a parenthesized field = 'prefix*'; the compare keeps case, so
    // auf_liste is left out.
    t.SetFilterText(u"(NAME = 'AUF*')"_qs);
    t.SetFiltered(true);
    EXPECT_EQ(names(t), (QStringList{u"AUF_Rechnung.fr3"_qs, u"AUF_Mahnung.fr3"_qs}));
    EXPECT_EQ(t.RecordCount(), 2);
    // Filtered-out records cannot be located.
    EXPECT_FALSE(t.Locate(u"NAME"_qs, Variant(u"LIEF.fr3"), 0)); // filtered out
    t.SetFilterText(u"(NAME = 'LIEF.fr3')"_qs);
    EXPECT_EQ(names(t), (QStringList{u"LIEF.fr3"_qs}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST(MemTable, FilterTextsItDoesNotUnderstandAreRefused) {
    TkbmMemTable t;
    fillTable(t, kFiles);
    // Each text is outside the supported form; the refusal comes when filtering is switched on,
    // leaves the filter off and keeps all four rows.
    for (const QString& bad : {u"NAME like 'AUF%'"_qs, u"(NAME = 'A*B')"_qs, u"(NAME = AUF)"_qs,
                               u"(NAME = 'AUF*') and (NR = '1')"_qs, u"(NAME > 'A')"_qs}) {
        t.SetFiltered(false);
        t.SetFilterText(bad);
        try {
            t.SetFiltered(true);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EMemTableError& e) {
            EXPECT_TRUE(e.message().contains(u"nicht unterstützt")) << e.message().toStdString();
        }
        EXPECT_FALSE(t.Filtered());
        EXPECT_EQ(t.RecordCount(), 4);
    }
    // A well-formed filter on an unknown field is refused too.
    t.SetFilterText(u"(GIBTSNICHT = 'A*')"_qs);
    EXPECT_THROW(t.SetFiltered(true), EMemTableError);
}

TEST(MemTable, SortsOnOneFieldAndKeepsOrderForNewRecords) {
    TkbmMemTable t;
    fillTable(t, kFiles);
    // The name sort ignores case, so auf_liste comes before AUF_Mahnung.
    t.SortOn(u"NAME"_qs);
    EXPECT_EQ(names(t), (QStringList{u"auf_liste.fr3"_qs, u"AUF_Mahnung.fr3"_qs,
                                     u"AUF_Rechnung.fr3"_qs, u"LIEF.fr3"_qs}));
    // The second argument sorts descending, NR 4 down to 1; a new record with NR 3 goes after the
    // existing 3 and before 2, and the cursor follows it.
    t.SortOn(u"NR"_qs, true);
    EXPECT_EQ(names(t), (QStringList{u"AUF_Mahnung.fr3"_qs, u"LIEF.fr3"_qs, u"auf_liste.fr3"_qs,
                                     u"AUF_Rechnung.fr3"_qs}));
    t.Append();
    t.FieldByName(u"NR"_qs).SetAsInteger(3);
    t.FieldByName(u"NAME"_qs).SetAsString(u"NEU"_qs);
    t.Post();
    EXPECT_EQ(cur(t), u"NEU");
    EXPECT_EQ(names(t), (QStringList{u"AUF_Mahnung.fr3"_qs, u"LIEF.fr3"_qs, u"NEU"_qs,
                                     u"auf_liste.fr3"_qs, u"AUF_Rechnung.fr3"_qs}));
    EXPECT_THROW(t.SortOn(u"missing"_qs), EDatabaseError);
}

// 256 fields open; a 257th makes Open throw with the limit in its message and leaves the table
// closed.
TEST(MemTable, AtMost256Fields) {
    TkbmMemTable t;
    for (int i = 0; i < 256; ++i)
        t.FieldDefs().Add(u"F"_qs + QString::number(i), ftInteger);
    t.Open();
    EXPECT_EQ(t.FieldCount(), 256);
    t.Close();
    t.FieldDefs().Add(u"F256"_qs, ftInteger);
    try {
        t.Open();
        ADD_FAILURE() << "opened with 257 fields";
    } catch (const EMemTableError& e) {
        EXPECT_TRUE(e.message().contains(u"256"));
    }
    EXPECT_FALSE(t.Active());
}

TEST(MemTable, DetailFollowsMaster) {
    TkbmMemTable master, detail;
    fillTable(master, {u"A"_qs, u"B"_qs});
    detail.FieldDefs().Add(u"KUNDE"_qs, ftInteger);
    detail.FieldDefs().Add(u"NAME"_qs, ftString, 10);
    detail.Open();
    const std::vector<std::pair<int, QString>> rows{{1, u"a1"_qs}, {2, u"b1"_qs}, {1, u"a2"_qs}};
    for (const auto& [k, n] : rows) {
        detail.Append();
        detail.Fields(0).SetAsInteger(k);
        detail.Fields(1).SetAsString(n);
        detail.Post();
    }
    TDataSource ms(&master);
    // The NR of the current master row selects detail rows whose KUNDE equals it: assuming rows
    // numbered from 1, master A shows KUNDE 1 and B shows KUNDE 2.
    detail.MasterFields = u"NR"_qs;
    detail.DetailFields = u"KUNDE"_qs;
    detail.SetMasterSource(&ms);
    EXPECT_EQ(names(detail), (QStringList{u"a1"_qs, u"a2"_qs}));
    master.Next();
    EXPECT_EQ(names(detail), (QStringList{u"b1"_qs}));
    // Closing the master lifts the restriction, so all three detail rows count again.
    master.Close();
    EXPECT_EQ(detail.RecordCount(), 3);
}

namespace {

// A window over a long source list, as the table dataset reads a database table: records come
// in at either end as the consumer moves and drop out at the other end.
class WindowTable : public TkbmMemTable {
  public:
    // Size of the pretend source: records are numbered 0 to 999 and loaded on demand.
    static constexpr int kSource = 1000;
    // Most records kept in memory at once.
    static constexpr int kWindow = 20;
    int firstLoaded = 0; // source index of the first record in memory
    // Highest store size seen after a load, checked against kWindow.
    int maxStored = 0;

    WindowTable() { FieldDefs().Add(u"NR"_qs, ftInteger); }
    int stored() const { return RecordStoreCount(); }

  protected:
    // Jumping to either end throws the window away; at the last end, firstLoaded points past the
    // source, so the next MoveToPrior loads record kSource - 1.
    void MoveToFirst() override {
        ClearStore();
        firstLoaded = 0;
        TkbmMemTable::MoveToFirst();
    }
    void MoveToLast() override {
        ClearStore();
        firstLoaded = kSource;
        TkbmMemTable::MoveToLast();
    }
    bool MoveToNext(bool) override {
        if (CurrentPosition() < RecordStoreCount() - 1) {
            SetCurrentPosition(CurrentPosition() + 1);
            return true;
        }
        // Past the stored end, the source record right after the window is loaded and the front is
        // trimmed. For example, with firstLoaded 0 and 20 stored, record 20 is appended, record 0
        // deleted, firstLoaded becomes 1 and the cursor sits on index 19.
        const int next = firstLoaded + RecordStoreCount();
        if (next >= kSource) return false;
        AddRecordAtEnd(load(next));
        while (RecordStoreCount() > kWindow) {
            DeleteRecordAt(0);
            ++firstLoaded;
        }
        SetCurrentPosition(RecordStoreCount() - 1);
        note();
        return true;
    }
    bool MoveToPrior(bool) override {
        if (CurrentPosition() > 0) {
            SetCurrentPosition(CurrentPosition() - 1);
            return true;
        }
        // At the front of the window, the record before it is loaded and the back end is trimmed;
        // firstLoaded moves down before the load.
        if (firstLoaded == 0) return false;
        AddRecordAtFront(load(--firstLoaded));
        while (RecordStoreCount() > kWindow)
            DeleteRecordAt(RecordStoreCount() - 1);
        SetCurrentPosition(0);
        note();
        return true;
    }

  private:
    // Makes a fresh record whose only field holds the source number.
    std::unique_ptr<TkbmRecord> load(int nr) {
        auto r = AllocRecord();
        SetRecordValue(*r, Fields(0), Variant(nr));
        return r;
    }
    void note() { maxStored = std::max(maxStored, RecordStoreCount()); }
};

} // namespace

TEST(MemTable, SubclassReadsAWindowThroughTheHooks) {
    WindowTable t;
    TDataSource ds(&t);
    struct Grid : TDataLink {
    } grid;
    grid.SetDataSource(&ds);
    // Seven buffers make the dataset hold seven records around the cursor, which the window must
    // still fit.
    grid.SetBufferCount(7);
    t.Open();
    t.First();
    for (int i = 0; i < WindowTable::kSource; ++i) {
        ASSERT_EQ(t.Fields(0).AsInteger(), i);
        t.Next();
    }
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Fields(0).AsInteger(), WindowTable::kSource - 1);
    for (int i = WindowTable::kSource - 1; i >= 0; --i) {
        ASSERT_EQ(t.Fields(0).AsInteger(), i);
        t.Prior();
    }
    EXPECT_TRUE(t.Bof());
    EXPECT_LE(t.maxStored, WindowTable::kWindow);

    t.Last();
    EXPECT_EQ(t.Fields(0).AsInteger(), WindowTable::kSource - 1);
    EXPECT_EQ(t.BufferedRecordCount(), 7);
    // From record 999, thirty steps back reach 969; the window reloads from the source as it goes.
    t.MoveBy(-30);
    EXPECT_EQ(t.Fields(0).AsInteger(), WindowTable::kSource - 31);
    // Editing a record inside the window writes to the stored record.
    t.Edit();
    t.Fields(0).SetAsInteger(-5);
    t.Post();
    EXPECT_EQ(t.Fields(0).AsInteger(), -5);
    // One step away and back stays inside the window, so the edited value comes from the store,
    // not from a reload.
    t.Next();
    t.Prior();
    EXPECT_EQ(t.Fields(0).AsInteger(), -5);
    EXPECT_LE(t.stored(), WindowTable::kWindow);
}

namespace {

// Exposes the store operations for a direct check of the cursor rules.
class StoreTable : public TkbmMemTable {
  public:
    using TkbmMemTable::AddRecordAtEnd;
    using TkbmMemTable::AddRecordAtFront;
    using TkbmMemTable::AllocRecord;
    using TkbmMemTable::ClearModified;
    using TkbmMemTable::CurrentPosition;
    using TkbmMemTable::DeleteRecordAt;
    using TkbmMemTable::FieldModified;
    using TkbmMemTable::RecordAt;
    using TkbmMemTable::RecordStoreCount;
    using TkbmMemTable::SetCurrentPosition;
    using TkbmMemTable::SetRecordValue;
};

} // namespace

TEST(MemTable, StoreKeepsTheCursorOnItsRecordAndFlagsModifiedFields) {
    StoreTable t;
    fillTable(t, {u"A"_qs, u"B"_qs, u"C"_qs});
    // Cursor on B; adding Z at the front shifts B to index 2, and the cursor moves with it.
    t.SetCurrentPosition(1);
    const qint64 id = t.RecordAt(1).Id;
    auto r = t.AllocRecord();
    t.SetRecordValue(*r, t.Fields(1), Variant(u"Z"));
    t.AddRecordAtFront(std::move(r));
    EXPECT_EQ(t.RecordAt(t.CurrentPosition()).Id, id);
    // Removing Z and A leaves B at index 0 with the cursor still on it; appending at the end does
    // not move it.
    t.DeleteRecordAt(0);
    t.DeleteRecordAt(0);
    EXPECT_EQ(t.CurrentPosition(), 0);
    EXPECT_EQ(t.RecordAt(0).Id, id);
    t.AddRecordAtEnd(t.AllocRecord());
    EXPECT_EQ(t.RecordStoreCount(), 3);
    EXPECT_EQ(t.RecordAt(t.CurrentPosition()).Id, id);

    t.First();
    t.Edit();
    t.FieldByName(u"NAME"_qs).SetAsString(u"x"_qs);
    // Only the edited field, NAME at index 1, is flagged, and Post clears the flag.
    EXPECT_TRUE(t.FieldModified(1));
    EXPECT_FALSE(t.FieldModified(0));
    t.Post();
    EXPECT_FALSE(t.FieldModified(1));
}

TEST(MemTable, EmptyTableKeepsItOpen) {
    TkbmMemTable t;
    fillTable(t, {u"A"_qs, u"B"_qs});
    // EmptyTable during an edit drops the edit and all rows but keeps the table open in browse.
    t.Edit();
    t.EmptyTable();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_TRUE(t.IsEmpty());
    t.Append();
    t.FieldByName(u"NAME"_qs).SetAsString(u"C"_qs);
    t.Post();
    EXPECT_EQ(names(t), (QStringList{u"C"_qs}));
}
