/*
 * Keeps a table's records in a deque of owned records addressed by position, with a cursor m_cur
 * that runs from -1 (before the first) to the record count (after the last), and a per-record Id
 * that serves as its bookmark. Navigation, fetching, posting and deleting work on that store
 * through the move hooks, GetRecord, InternalPost and InternalDelete. AcceptRecord decides for
 * navigation, counting and searches whether a record passes the parsed filter rule and the
 * master/detail link. A post goes to its sort position when a sort field is set, otherwise before
 * the record named by the buffer's InsertBefore, otherwise to the end. Stream loading and saving
 * are handed to a CSV format object.
 */
#include "platform/data/memtable.h"

#include "platform/data/csvformat.h"

#include <QBuffer>
#include <QRegularExpression>
#include <algorithm>

namespace quandor {

namespace {

// Splits a semicolon list, trimming each name and dropping empty ones, so "A; ;B;" gives A and B.
QStringList splitNames(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(u';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Three-way comparison for sorting. Null or unassigned sorts before any value and equals another
// null. Strings compare case-insensitively first and use a case-sensitive compare only to break
// ties, so "ABC" and "abc" still get a fixed order. Blobs compare bytewise, integer kinds and
// booleans as 64-bit integers (a boolean as 0 or 1), and every other type as double.
int compareValues(const Variant& a, const Variant& b, TFieldType type) {
    const bool an = a.isNullOrUnassigned(), bn = b.isNullOrUnassigned();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case ftString:
    case ftMemo: {
        const QString sa = a.toString(), sb = b.toString();
        const int c = sa.compare(sb, Qt::CaseInsensitive);
        return c != 0 ? c : sa.compare(sb);
    }
    case ftBlob: {
        const QByteArray x = a.toBytes(), y = b.toBytes();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftBoolean: {
        const qint64 x = a.type() == VarType::Boolean ? (a.toBool() ? 1 : 0) : a.toInt64();
        const qint64 y = b.type() == VarType::Boolean ? (b.toBool() ? 1 : 0) : b.toInt64();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

} // namespace

// Follows the master's data source and tells the detail table about moves and closing.
class TkbmCustomMemTable::MasterLink : public TDataLink {
  public:
    explicit MasterLink(TkbmCustomMemTable& table) : m_table(table) {}

  protected:
    // Opening the master repositions the detail table; closing it goes through MasterDisabled.
    void ActiveChanged() override {
        if (Active())
            m_table.MasterChanged(this);
        else
            m_table.MasterDisabled(this);
    }
    // A change of the master record sends the detail table back to its first matching record.
    void RecordChanged(TField*) override {
        if (Active()) m_table.MasterChanged(this);
    }

  private:
    TkbmCustomMemTable& m_table;
};

TkbmCustomMemTable::TkbmCustomMemTable() = default;

// Releases the master link in the destructor body, before any member is destroyed.
TkbmCustomMemTable::~TkbmCustomMemTable() {
    m_masterLink.reset();
}

// ---- record store

void TkbmCustomMemTable::SetCurrentPosition(int pos) {
    // Clamps to the cursor range, so -5 becomes -1 and any value beyond the end becomes the count
    // (after the last).
    m_cur = std::clamp(pos, -1, RecordStoreCount());
}

// Takes the spare record from the last delete if there is one. The Id is reset so the adding
// methods or InternalPost assign a fresh one, and there is one Null value per field.
std::unique_ptr<TkbmRecord> TkbmCustomMemTable::AllocRecord() const {
    auto r = m_spareRecord ? std::move(m_spareRecord) : std::make_unique<TkbmRecord>();
    r->Id = -1;
    // made anew rather than assigned: a value's assignment costs more than its construction
    r->Values.clear();
    r->Values.resize(static_cast<size_t>(FieldCount()), Variant::Null());
    return r;
}

std::unique_ptr<TkbmRecord> TkbmCustomMemTable::ReuseRecord() const {
    if (!m_spareRecord) return AllocRecord();
    auto r = std::move(m_spareRecord);
    r->Id = -1;
    // Unlike AllocRecord the old values are kept; resize only appends Nulls or drops trailing
    // values when the field count differs.
    r->Values.resize(static_cast<size_t>(FieldCount()), Variant::Null());
    return r;
}

void TkbmCustomMemTable::SetRecordValue(TkbmRecord& record, const TField& field,
                                        const Variant& value) const {
    // The value is coerced to the field's type and size before it is stored; at() raises
    // std::out_of_range when the record has fewer values than the field index.
    record.Values.at(static_cast<size_t>(field.Index())) =
        CoerceFieldValue(field.DataType(), field.Size(), value, field.DisplayName());
}

void TkbmCustomMemTable::SetRecordBlob(TkbmRecord& record, const TField& field,
                                       const QByteArray& bytes) const {
    SetRecordValue(record, field, Variant(bytes));
}

void TkbmCustomMemTable::AddRecordAtEnd(std::unique_ptr<TkbmRecord> record) {
    // A record without an Id gets the next one from m_nextId, so the ids handed out here keep
    // growing.
    if (record->Id < 0) record->Id = m_nextId++;
    const bool afterLast = m_cur >= RecordStoreCount();
    m_records.push_back(std::move(record));
    // A cursor after the last record moves to the new end, so it stays after the last record
    // instead of landing on the added one.
    if (afterLast) m_cur = RecordStoreCount();
}

void TkbmCustomMemTable::AddRecordAtFront(std::unique_ptr<TkbmRecord> record) {
    if (record->Id < 0) record->Id = m_nextId++;
    m_records.push_front(std::move(record));
    // Pushing at the front shifts every position by one, so a cursor on a record (or after the
    // last) moves up to stay with it, e.g. 0 becomes 1; a cursor at -1 stays before the first.
    if (m_cur >= 0) ++m_cur;
}

void TkbmCustomMemTable::DeleteRecordAt(int pos) {
    // Out-of-range positions are ignored. The removed record becomes the spare for the next
    // AllocRecord or ReuseRecord.
    if (pos < 0 || pos >= RecordStoreCount()) return;
    m_spareRecord = std::move(m_records[static_cast<size_t>(pos)]);
    m_records.erase(m_records.begin() + pos);
    // A cursor behind the deleted position moves down one. A cursor on the deleted record keeps
    // its position, now the next record: with 4 records, cursor 3 and position 3 deleted, it stays
    // 3, which equals the new count and so means after the last.
    if (pos < m_cur) --m_cur;
    m_cur = std::min(m_cur, RecordStoreCount());
}

void TkbmCustomMemTable::SetRecordValuesAt(int pos, std::vector<Variant> values) {
    // at() raises for a position outside the store.
    m_records.at(static_cast<size_t>(pos))->Values = std::move(values);
}

void TkbmCustomMemTable::ClearStore() {
    // m_nextId is left as it is, so ids handed out after clearing do not repeat earlier ones.
    m_records.clear();
    m_cur = -1;
}

int TkbmCustomMemTable::PositionOf(qint64 id) const {
    // Ids below zero are never handed out, so they are answered at once.
    if (id < 0) return -1;
    const int n = RecordStoreCount();
    const int start = std::clamp(m_cur, 0, std::max(0, n - 1));
    // The record sought is nearly always at or next to the cursor.
    for (int d = 0; d < n; ++d) {
        // Checks start+d, then start-d, for growing d: with 5 records and the cursor at 3 the
        // order is 3, 4, 2, 1, 0. The loop ends once both directions have left the store.
        const int up = start + d, down = start - d;
        if (up >= n && down < 0) break;
        if (up < n && m_records[static_cast<size_t>(up)]->Id == id) return up;
        if (d > 0 && down >= 0 && m_records[static_cast<size_t>(down)]->Id == id) return down;
    }
    return -1;
}

bool TkbmCustomMemTable::FieldModified(int fieldIndex) const {
    // Indexes beyond the flag vector count as unmodified.
    return fieldIndex >= 0 && fieldIndex < static_cast<int>(m_modifiedFlags.size()) &&
           m_modifiedFlags[static_cast<size_t>(fieldIndex)];
}

void TkbmCustomMemTable::SetFieldModified(int fieldIndex, bool value) {
    // Flags grow on demand up to MaxFields; indexes outside 0..MaxFields-1 are ignored.
    if (fieldIndex < 0 || fieldIndex >= MaxFields) return;
    if (fieldIndex >= static_cast<int>(m_modifiedFlags.size()))
        m_modifiedFlags.resize(static_cast<size_t>(fieldIndex) + 1, false);
    m_modifiedFlags[static_cast<size_t>(fieldIndex)] = value;
}

void TkbmCustomMemTable::ClearModified() {
    std::fill(m_modifiedFlags.begin(), m_modifiedFlags.end(), false);
}

// ---- move hooks

void TkbmCustomMemTable::MoveToFirst() {
    // Only positions before the first record; the next gmNext fetch then lands on the first
    // accepted record.
    m_cur = -1;
}

void TkbmCustomMemTable::MoveToLast() {
    // After the last record, so a gmPrior fetch walks back to the last accepted one.
    m_cur = RecordStoreCount();
}

bool TkbmCustomMemTable::MoveToNext(bool filtered) {
    const int n = RecordStoreCount();
    // Starts one after the cursor (a cursor at -1 starts at 0) and skips records AcceptRecord
    // rejects; on failure the cursor stays where it was.
    int p = std::max(m_cur, -1) + 1;
    while (p < n && !AcceptRecord(*m_records[static_cast<size_t>(p)], filtered))
        ++p;
    if (p >= n) return false;
    m_cur = p;
    return true;
}

bool TkbmCustomMemTable::MoveToPrior(bool filtered) {
    // The min maps a cursor after the end to the last record; on failure the cursor is unchanged.
    int p = std::min(m_cur, RecordStoreCount()) - 1;
    while (p >= 0 && !AcceptRecord(*m_records[static_cast<size_t>(p)], filtered))
        --p;
    if (p < 0) return false;
    m_cur = p;
    return true;
}

void TkbmCustomMemTable::MasterChanged(TDataLink*) {
    // Only with both field lists set does the master matter; First then refetches from the first
    // matching record.
    if (Active() && !MasterFields.isEmpty() && !DetailFields.isEmpty()) First();
}

void TkbmCustomMemTable::MasterDisabled(TDataLink*) {
    // With the master closed, AcceptRecord no longer checks the link, so First shows every record
    // again.
    if (Active() && !MasterFields.isEmpty() && !DetailFields.isEmpty()) First();
}

TDataSource* TkbmCustomMemTable::MasterSource() const {
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void TkbmCustomMemTable::SetMasterSource(TDataSource* source) {
    // A table may not be fed by its own data source. A null source drops the link; otherwise the
    // link object is created on first use and then only retargeted.
    if (source && source->DataSet() == this)
        throw EMemTableError(QStringLiteral("Eine Tabelle kann nicht ihr eigener Master sein"));
    if (!source) {
        m_masterLink.reset();
        return;
    }
    if (!m_masterLink) m_masterLink = std::make_unique<MasterLink>(*this);
    m_masterLink->SetDataSource(source);
}

bool TkbmCustomMemTable::AcceptRecord(const TkbmRecord& record, bool filtered) const {
    // The filter applies only when the caller asks for it and the table is filtered with a parsed
    // rule. The value compares as text, Null as an empty string, exactly or as a prefix and
    // case-sensitive.
    if (filtered && m_filtered && m_filter.field >= 0) {
        const Variant& v = record.Values[static_cast<size_t>(m_filter.field)];
        const QString s = v.isNullOrUnassigned() ? QString() : v.toString();
        if (m_filter.prefix ? !s.startsWith(m_filter.text) : s != m_filter.text) return false;
    }
    // The master link is checked whatever filtered says. The i-th master name pairs with the i-th
    // detail name; extra names and names of unknown fields are skipped.
    if (m_masterLink && m_masterLink->Active() && !MasterFields.isEmpty() &&
        !DetailFields.isEmpty()) {
        const TDataSet* master = m_masterLink->DataSet();
        const QStringList mf = splitNames(MasterFields), df = splitNames(DetailFields);
        for (int i = 0; i < mf.size() && i < df.size(); ++i) {
            const TField* m = master->FindField(mf[i]);
            const TField* d = FindField(df[i]);
            if (!m || !d) continue;
            const Variant mv = m->AsVariant();
            const Variant& dv = record.Values[static_cast<size_t>(d->Index())];
            // A Null master value matches only a Null or unassigned detail value; any other master
            // value needs an equal, non-null detail value.
            if (mv.isNull() ? !dv.isNullOrUnassigned() : (dv.isNullOrUnassigned() || !(dv == mv)))
                return false;
        }
    }
    return true;
}

// ---- dataset operations

void TkbmCustomMemTable::InternalOpen() {
    // The field count must lie in 1..MaxFields, else opening raises before any field is created.
    if (FieldDefs().Count() > MaxFields)
        throw EMemTableError(QStringLiteral("Zu viele Felder: %1 (höchstens %2 möglich)")
                                 .arg(FieldDefs().Count())
                                 .arg(MaxFields));
    if (FieldDefs().Count() == 0)
        throw EMemTableError(QStringLiteral("Keine Felddefinitionen vorhanden"));
    CreateFields();
    m_modifiedFlags.assign(static_cast<size_t>(FieldCount()), false);
    ClearStore();
    // A filter already switched on is parsed here because the rule holds a field index, which
    // exists only after CreateFields; a bad expression makes opening raise.
    if (m_filtered) m_filter = ParseFilter(m_filterText);
}

void TkbmCustomMemTable::InternalClose() {
    // Filter text, the Filtered flag, the sort field and m_nextId survive for the next open.
    ClearStore();
    m_spareRecord.reset();
    m_filter = FilterRule{};
}

TGetResult TkbmCustomMemTable::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
    // gmNext and gmPrior move the cursor through the move hooks, honouring the filter when the
    // table is filtered; gmCurrent only checks that the cursor is on a record that still passes.
    switch (mode) {
    case gmNext:
        if (!MoveToNext(m_filtered)) return grEOF;
        break;
    case gmPrior:
        if (!MoveToPrior(m_filtered)) return grBOF;
        break;
    case gmCurrent:
        if (m_cur < 0 || m_cur >= RecordStoreCount() ||
            !AcceptRecord(*m_records[static_cast<size_t>(m_cur)], m_filtered))
            return grError;
        break;
    }
    // The move hooks are virtual, so the cursor is checked again before it indexes the store.
    if (m_cur < 0 || m_cur >= RecordStoreCount()) return grError;
    const TkbmRecord& r = *m_records[static_cast<size_t>(m_cur)];
    // copied into the buffer's storage, which is kept from the record it held before
    buffer.Values.clear();
    buffer.Values.insert(buffer.Values.end(), r.Values.begin(), r.Values.end());
    buffer.OldValues.clear();
    // The record's Id becomes the buffer's bookmark, which PositionOf later uses to find it for
    // edits and record numbers.
    buffer.Bookmark = r.Id;
    buffer.Flag = bfCurrent;
    buffer.InsertBefore = -1;
    return grOK;
}

bool TkbmCustomMemTable::InternalGotoBookmark(qint64 bookmark) {
    // Moves the cursor only when the record is still stored; the filter is not tested.
    const int pos = PositionOf(bookmark);
    if (pos < 0) return false;
    m_cur = pos;
    return true;
}

void TkbmCustomMemTable::InternalPost() {
    // Required fields are checked before anything is written.
    CheckRequiredFields();
    TRecordBuffer* b = ActiveBuffer();
    if (!b) throw EMemTableError(QStringLiteral("Kein aktueller Datensatz"));
    if (State() == dsInsert) {
        auto rec = AllocRecord();
        rec->Values = b->Values;
        rec->Id = m_nextId++;
        int pos = RecordStoreCount();
        // A sort field overrides InsertBefore. Otherwise the record goes before the one
        // InsertBefore names, unless the buffer is at EOF or that record is gone; in those cases
        // it goes to the end.
        if (!m_sortField.isEmpty()) {
            pos = SortedPosition(*rec);
        } else if (b->Flag != bfEOF && b->InsertBefore >= 0) {
            const int p = PositionOf(b->InsertBefore);
            if (p >= 0) pos = p;
        }
        // The buffer takes the new Id so later fetches and bookmarks find the inserted record.
        b->Bookmark = rec->Id;
        m_records.insert(m_records.begin() + pos, std::move(rec));
        m_cur = pos;
    } else {
        int pos = PositionOf(b->Bookmark);
        if (pos < 0) throw EMemTableError(QStringLiteral("Datensatz nicht gefunden"));
        m_records[static_cast<size_t>(pos)]->Values = b->Values;
        // Under a sort an edited record is taken out and reinserted at its sorted place, since the
        // new value may belong elsewhere.
        if (!m_sortField.isEmpty()) {
            auto rec = std::move(m_records[static_cast<size_t>(pos)]);
            m_records.erase(m_records.begin() + pos);
            pos = SortedPosition(*rec);
            m_records.insert(m_records.begin() + pos, std::move(rec));
        }
        m_cur = pos;
    }
    ClearModified();
}

void TkbmCustomMemTable::InternalDelete() {
    // Raises unless the cursor is on a record; DeleteRecordAt then leaves it on the record that
    // followed, or after the last.
    if (m_cur < 0 || m_cur >= RecordStoreCount())
        throw EMemTableError(QStringLiteral("Kein aktueller Datensatz"));
    DeleteRecordAt(m_cur);
}

void TkbmCustomMemTable::InternalEdit() {
    // Starting an edit or insert and cancelling each leave no field marked modified.
    ClearModified();
}
void TkbmCustomMemTable::InternalInsert() {
    ClearModified();
}
void TkbmCustomMemTable::InternalCancel() {
    ClearModified();
}

void TkbmCustomMemTable::DoBeforeInsert() {
    // Remembers the bookmark that was current before the insert, so InsertRecNo can report its
    // record number.
    m_insertBookmark = GetBookmark();
    TDataSet::DoBeforeInsert();
}

void TkbmCustomMemTable::FieldChanged(TField& field) {
    // Marks the field modified before the base class handles the change.
    SetFieldModified(field.Index(), true);
    TDataSet::FieldChanged(field);
}

// ---- counting and positioning

int TkbmCustomMemTable::RecordCount() const {
    // A closed table counts 0. Without a filter or master link every stored record counts;
    // otherwise each record is tested in one pass over the store.
    if (!Active()) return 0;
    if (!Restricted()) return RecordStoreCount();
    return static_cast<int>(
        std::count_if(m_records.begin(), m_records.end(),
                      [this](const auto& r) { return AcceptRecord(*r, true); }));
}

bool TkbmCustomMemTable::Restricted() const {
    // Holds exactly when AcceptRecord(r, true) can reject a record, so the unrestricted shortcuts
    // in RecordCount and RecNoOf give the same result as testing each record.
    return (m_filtered && m_filter.field >= 0) ||
           (m_masterLink && m_masterLink->Active() && !MasterFields.isEmpty() &&
            !DetailFields.isEmpty());
}

// Record numbers start at 1 and an unknown bookmark gives 0. Under a restriction accepted records
// are counted up to and including the position: if only positions 1 and 3 of five pass, the record
// at 3 is number 2.
int TkbmCustomMemTable::RecNoOf(qint64 bookmark) const {
    const int pos = PositionOf(bookmark);
    if (pos < 0) return 0;
    if (!Restricted()) return pos + 1;
    int n = 0;
    for (int i = 0; i <= pos; ++i)
        if (AcceptRecord(*m_records[static_cast<size_t>(i)], true)) ++n;
    return n;
}

int TkbmCustomMemTable::RecNo() const {
    const TRecordBuffer* b = ActiveBuffer();
    return b ? RecNoOf(b->Bookmark) : 0;
}

int TkbmCustomMemTable::InsertRecNo() const {
    return RecNoOf(m_insertBookmark);
}

void TkbmCustomMemTable::SetRecNo(int value) {
    // Counts accepted records in store order and resyncs on the value-th. A value below 1 or
    // beyond the count leaves the position unchanged without error.
    CheckBrowseMode();
    int n = 0;
    for (int i = 0; i < RecordStoreCount(); ++i) {
        if (AcceptRecord(*m_records[static_cast<size_t>(i)], true) && ++n == value) {
            DoBeforeScroll();
            ResyncAt(m_records[static_cast<size_t>(i)]->Id);
            DoAfterScroll();
            return;
        }
    }
}

bool TkbmCustomMemTable::BookmarkValid(qint64 bookmark) const {
    // Valid means still stored, whether or not the record passes the filter.
    return PositionOf(bookmark) >= 0;
}

void TkbmCustomMemTable::EmptyTable() {
    // A closed table only drops its records.
    if (!Active()) {
        ClearStore();
        return;
    }
    // An open table first cancels a pending edit or insert, then resyncs with bookmark -1, an id
    // no record carries.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    ClearStore();
    ResyncAt(-1);
}

// ---- locate and lookup

bool TkbmCustomMemTable::Matches(const TkbmRecord& record, const std::vector<const TField*>& fields,
                                 const std::vector<Variant>& values, TLocateOptions options) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* f = fields[i];
        const Variant& fv = record.Values[static_cast<size_t>(f->Index())];
        const Variant& kv = values[i];
        // A key counts as empty when it is Null, unassigned or an empty string, and then matches
        // only a Null field; any other key never matches a Null field.
        const bool keyNull = kv.isNullOrUnassigned() || (kv.isString() && kv.toString().isEmpty());
        if (keyNull) {
            if (!fv.isNullOrUnassigned()) return false;
            continue;
        }
        if (fv.isNullOrUnassigned()) return false;
        // String and memo fields compare as text, with loCaseInsensitive and loPartialKey (prefix
        // match) applied; other types coerce the key to the field's type and require equality.
        if (f->DataType() == ftString || f->DataType() == ftMemo) {
            const Qt::CaseSensitivity cs =
                (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString a = fv.toString(), k = kv.toString();
            if ((options & loPartialKey) ? !a.startsWith(k, cs) : a.compare(k, cs) != 0)
                return false;
            continue;
        }
        Variant key;
        try {
            key = CoerceFieldValue(f->DataType(), f->Size(), kv);
        } catch (const Exception&) {
            return false; // a key of the wrong kind matches nothing
        }
        if (!(fv == key)) return false;
    }
    return true;
}

int TkbmCustomMemTable::FindRecord(const QString& keyFields, const Variant& keyValues,
                                   TLocateOptions options) const {
    // Each key name goes through FieldByName, so an unknown name raises.
    CheckActive();
    std::vector<const TField*> fields;
    for (const QString& n : splitNames(keyFields))
        fields.push_back(&FieldByName(n));
    if (fields.empty()) throw EMemTableError(QStringLiteral("Keine Suchfelder angegeben"));
    std::vector<Variant> values;
    // A single value serves one key field; an array gives one per field. The counts must agree, so
    // "A;B" with a single value raises.
    if (keyValues.isArray())
        values = keyValues.items();
    else
        values.push_back(keyValues);
    if (values.size() != fields.size())
        throw EMemTableError(
            QStringLiteral("Anzahl der Suchwerte (%1) passt nicht zu den Suchfeldern (%2)")
                .arg(values.size())
                .arg(fields.size()));
    // The result is the first store position that passes AcceptRecord with the filter and matches,
    // or -1.
    for (int i = 0; i < RecordStoreCount(); ++i) {
        const TkbmRecord& r = *m_records[static_cast<size_t>(i)];
        if (AcceptRecord(r, true) && Matches(r, fields, values, options)) return i;
    }
    return -1;
}

bool TkbmCustomMemTable::Locate(const QString& keyFields, const Variant& keyValues,
                                TLocateOptions options) {
    // Browse mode is required; a hit scrolls to the record through ResyncAt between the scroll
    // events, and a miss leaves the cursor and fires no events.
    CheckBrowseMode();
    const int pos = FindRecord(keyFields, keyValues, options);
    if (pos < 0) return false;
    DoBeforeScroll();
    ResyncAt(m_records[static_cast<size_t>(pos)]->Id);
    DoAfterScroll();
    return true;
}

Variant TkbmCustomMemTable::Lookup(const QString& keyFields, const Variant& keyValues,
                                   const QString& resultFields) {
    // Searches with no locate options, so text must match exactly and with case, and the cursor
    // does not move.
    const int pos = FindRecord(keyFields, keyValues, 0);
    if (pos < 0) return Variant::Null();
    const TkbmRecord& r = *m_records[static_cast<size_t>(pos)];
    std::vector<Variant> out;
    for (const QString& n : splitNames(resultFields))
        out.push_back(r.Values[static_cast<size_t>(FieldByName(n).Index())]);
    // One result field gives its value directly, several give a variant array in the listed order;
    // no match gives Null.
    if (out.size() == 1) return out.front();
    return VarArrayOf(std::move(out));
}

// ---- filter

TkbmCustomMemTable::FilterRule TkbmCustomMemTable::ParseFilter(const QString& text) const {
    // An empty or blank text yields a rule with field -1, which AcceptRecord and Restricted
    // ignore.
    FilterRule rule;
    QString t = text.trimmed();
    if (t.isEmpty()) return rule;
    // Only one equality is accepted: optional outer parentheses, a field name (plain, or in square
    // brackets for names with other characters) and a single-quoted text in which two quotes stand
    // for one.
    if (t.startsWith(u'(') && t.endsWith(u')')) t = t.mid(1, t.size() - 2).trimmed();
    static const QRegularExpression re(
        QStringLiteral(R"(^([\w$]+|\[[^\]]+\])\s*=\s*'((?:[^']|'')*)'$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(t);
    QString value =
        m.hasMatch() ? m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")) : QString();
    // A trailing * makes the rule a prefix test; any other * raises, as does any other form or an
    // unknown field. Example: (Name = 'O''Br*') gives field Name, text O'Br and a prefix test.
    const bool prefix = value.endsWith(u'*');
    if (prefix) value.chop(1);
    if (!m.hasMatch() || value.contains(u'*'))
        throw EMemTableError(
            QStringLiteral("Filterausdruck nicht unterstützt: %1 (erwartet wird (Feld = 'Text') "
                           "oder (Feld = 'Anfang*'))")
                .arg(text));
    QString name = m.captured(1);
    if (name.startsWith(u'[')) name = name.mid(1, name.size() - 2);
    const TField* f = FindField(name);
    if (!f) throw EMemTableError(QStringLiteral("Filter: Feld '%1' nicht gefunden").arg(name));
    rule.field = f->Index();
    rule.text = value;
    rule.prefix = prefix;
    return rule;
}

void TkbmCustomMemTable::SetFilterText(const QString& text) {
    if (text == m_filterText) return;
    // While open and filtered the text is parsed before it is stored, so a bad expression raises
    // and the old filter stays in force. Otherwise the text is only stored and parsed at the next
    // open or SetFiltered(true).
    if (Active() && m_filtered) {
        CheckBrowseMode();
        m_filter = ParseFilter(text);
        m_filterText = text;
        First();
    } else {
        m_filterText = text;
    }
}

void TkbmCustomMemTable::SetFiltered(bool value) {
    if (value == m_filtered) return;
    if (!Active()) {
        m_filtered = value;
        return;
    }
    // Switching on parses the stored text, and if that raises filtering stays off; switching off
    // drops the rule. Both end with First so the cursor lands on a visible record.
    CheckBrowseMode();
    m_filter = value ? ParseFilter(m_filterText) : FilterRule{};
    m_filtered = value;
    First();
}

// ---- sort

int TkbmCustomMemTable::SortedPosition(const TkbmRecord& record) const {
    // Without a known sort field the record goes to the end.
    const TField* f = FindField(m_sortField);
    if (!f) return RecordStoreCount();
    const size_t i = static_cast<size_t>(f->Index());
    const TFieldType type = f->DataType();
    // Binary search for the first record that sorts after the new one, so a record equal to stored
    // ones goes after them, the order stable_sort keeps. The store must already be in sort order;
    // descending negates the comparison.
    auto it = std::upper_bound(m_records.begin(), m_records.end(), &record,
                               [&](const TkbmRecord* rec, const std::unique_ptr<TkbmRecord>& x) {
                                   const int c = compareValues(rec->Values[i], x->Values[i], type);
                                   return (m_sortDescending ? -c : c) < 0;
                               });
    return static_cast<int>(it - m_records.begin());
}

void TkbmCustomMemTable::ApplySort() {
    const TField* f = FindField(m_sortField);
    if (!f) return;
    const size_t i = static_cast<size_t>(f->Index());
    const TFieldType type = f->DataType();
    // A stable sort keeps the existing order among equal keys; descending negates the comparison,
    // so Null values come last. An unknown field leaves the order unchanged.
    std::stable_sort(
        m_records.begin(), m_records.end(),
        [&](const std::unique_ptr<TkbmRecord>& a, const std::unique_ptr<TkbmRecord>& b) {
            const int c = compareValues(a->Values[i], b->Values[i], type);
            return (m_sortDescending ? -c : c) < 0;
        });
}

void TkbmCustomMemTable::SortOn(const QString& fieldName, bool descending) {
    // On a closed table the field is only stored, without checking that it exists.
    if (!Active()) {
        m_sortField = fieldName;
        m_sortDescending = descending;
        return;
    }
    CheckBrowseMode();
    FieldByName(fieldName); // raises for an unknown field
    m_sortField = fieldName;
    m_sortDescending = descending;
    // The store is sorted in place, and the cursor follows the record that was current before by
    // its bookmark.
    const qint64 current = GetBookmark();
    ApplySort();
    m_cur = PositionOf(current);
    ResyncAt(current);
}

void TkbmCustomMemTable::ClearSort() {
    // Records keep their current order; later posts go by InsertBefore or to the end.
    m_sortField.clear();
}

// ---- streams

void TkbmCustomMemTable::SaveToStreamViaFormat(QIODevice& stream, TkbmCSVStreamFormat& format) {
    format.Save(*this, stream);
}

void TkbmCustomMemTable::LoadFromStreamViaFormat(QIODevice& stream, TkbmCSVStreamFormat& format) {
    format.Load(*this, stream);
}

QByteArray TkbmCustomMemTable::SaveToByteArray(TkbmCSVStreamFormat& format) {
    // Writes into an in-memory buffer so the format's stream saving yields a byte array.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    format.Save(*this, buffer);
    return data;
}

void TkbmCustomMemTable::LoadFromByteArray(const QByteArray& data, TkbmCSVStreamFormat& format) {
    // Reads from a copy because QBuffer takes a non-const QByteArray pointer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    format.Load(*this, buffer);
}

QString TkbmCustomMemTable::SaveToText(TkbmCSVStreamFormat& format) {
    return format.SaveText(*this);
}

void TkbmCustomMemTable::LoadFromText(const QString& text, TkbmCSVStreamFormat& format) {
    format.LoadText(*this, text);
}

} // namespace quandor
