// Reading the table through a window of records: named conditions, page statements, the move
// hooks, trimming and refresh.
#include "basis/helpers.h"
#include "platform/firebird/sqltext.h"
#include "platform/ui/waitcursor.h"
#include "tabledata/stable.h"

namespace quandor {

namespace {

// Names of the conditions held in the read query's condition list. FetchPage finds them by these
// names to switch the position conditions on and off for each statement.
const QString kSatzarten = QStringLiteral("SATZARTEN");
const QString kNext = QStringLiteral("NEXTRECORD");
const QString kPrior = QStringLiteral("PRIORRECORD");
const QString kLocate = QStringLiteral("LOCATERECORD");
const QString kMatchcode = QStringLiteral("MATCHCODE");
const QString kFilter = QStringLiteral("FILTER");

// Disables the dataset's controls for the life of a scope and enables them again in the
// destructor, so an exception thrown while memory is rebuilt still leaves them enabled. Copying is
// deleted so each disable is matched by one enable.
class NoControls {
  public:
    explicit NoControls(TDataSet& ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~NoControls() { m_ds.EnableControls(); }
    NoControls(const NoControls&) = delete;
    NoControls& operator=(const NoControls&) = delete;

  private:
    TDataSet& m_ds;
};

} // namespace

// Turns an order text into sort keys and rebuilds every named condition of the read query.
// Semicolons count as commas, so "A;B desc" gives A ascending and B descending. A unidirectional
// table gets no keys. An item naming a field that is not defined drops all keys, so paging reads
// from the table start. Field definitions and FNotNullColumns must be filled first.
void TsCustomTable::BuildConditions(const QString& orderText) {
    QString order = orderText;
    order.replace(u';', u',');
    if (FUniDirectional) order.clear();
    TFIBConditions& conds = FReadQuery->Conditions();
    conds.CancelApply();
    conds.Clear();
    FSortKeys.clear();
    TStringList items;
    SplitQuoted(order, u',', items, false);
    for (int i = 0; i < items.Count(); ++i) {
        TStringList words;
        SplitText(items[i], words, u' ', true);
        if (words.Count() == 0 || words[0].isEmpty()) continue;
        if (FieldDefs().IndexOf(words[0]) < 0) {
            FSortKeys.clear();
            break;
        }
        TsSortKey key;
        key.Name = words[0];
        key.Field = FieldDefs().IndexOf(key.Name);
        // Any second word containing DESC in any case makes the key descending; further words are
        // ignored.
        key.Descending = words.Count() > 1 && words[1].toUpper().contains(u"DESC");
        // Nullable and Text decide how PositionCondition and BindReadParams treat a NULL position
        // value.
        key.Nullable = !FNotNullColumns.contains(key.Name, Qt::CaseInsensitive);
        key.Text = FieldDefs().Find(key.Name)->DataType == ftString;
        FSortKeys.push_back(key);
    }
    // Built without values, these hold the plain comparisons; FetchPage rebuilds the one it
    // enables from the bound values.
    const QString next = PositionCondition(TsPosition::Next);
    const QString prior = PositionCondition(TsPosition::Prior);
    const QString locate = PositionCondition(TsPosition::Locate);

    QStringList kinds;
    // Result parameters are skipped; each other parameter restricts the rows to its value, e.g.
    // parameters A and B give "A = :A and B = :B".
    for (const TParam& p : FSatzarten)
        if (p.ParamType != ptResult) kinds << p.Name + QStringLiteral(" = :") + p.Name;
    const QString satzarten = kinds.join(QStringLiteral(" and "));

    // Satzarten and Matchcode apply at once; the three position conditions are added disabled, and
    // FetchPage enables at most one of them per statement.
    if (!satzarten.isEmpty()) conds.AddCondition(kSatzarten, satzarten, true);
    if (!next.isEmpty()) conds.AddCondition(kNext, next, false);
    if (!prior.isEmpty()) conds.AddCondition(kPrior, prior, false);
    if (!locate.isEmpty()) conds.AddCondition(kLocate, locate, false);
    if (!FMatchcodeText.isEmpty() && !FMatchcodeKeyfields.isEmpty())
        conds.AddCondition(kMatchcode, BuildMatchcodeCondition(), true);
    // The filter outlives the rebuild: it restricts the table while Filtered is set.
    if (!FFilter.isEmpty()) conds.AddCondition(kFilter, FFilter, FFiltered);
}

namespace {

// A part of a position condition: SQL, or always true / never true.
struct Term {
    enum { Sql, True, False } kind = Sql;
    QString sql;
};

bool isNullish(const Variant& v) {
    return v.isNullOrUnassigned() || (v.isString() && v.toString().isEmpty());
}

} // namespace

// Builds the condition for rows beyond a position in key order as an OR of one branch per key.
// Branch i compares key i strictly, or with equality for the last key of a Locate, and requires
// every earlier key to be equal. Keys A ascending and B descending give for Next "(A >  :P$O$A) or
// (B <  :P$O$B and A =  :P$O$A)", with "or B is null" inside when B may be NULL. Locate uses the
// L$O$ prefix for its parameters.
QString TsCustomTable::PositionCondition(TsPosition kind,
                                         const std::vector<Variant>& values) const {
    const QString prefix =
        kind == TsPosition::Locate ? QStringLiteral(":L$O$") : QStringLiteral(":P$O$");
    // With no sort keys the loop adds nothing and an empty text is returned, so no condition is
    // added.
    const size_t n = FSortKeys.size();
    // A NULL position value (a text key's NULL or empty text) stands for the lowest group.
    const auto nullAt = [&](size_t i) { return i < values.size() && isNullish(values[i]); };
    // A NOT NULL text key keeps "=", since its NULL is bound as the empty text; a nullable text
    // key also accepts NULL rows; any other key matches only NULL.
    const auto equal = [&](size_t i) -> Term {
        const TsSortKey& k = FSortKeys[i];
        if (!nullAt(i) || (k.Text && !k.Nullable))
            return {Term::Sql, k.Name + QStringLiteral(" =  ") + prefix + k.Name};
        if (k.Text)
            return {Term::Sql, u'(' + k.Name + QStringLiteral(" is null or ") + k.Name +
                                   QStringLiteral(" = ") + prefix + k.Name + u')'};
        return {Term::Sql, k.Name + QStringLiteral(" is null")};
    };
    // Rows above the value in ascending order (NULL lowest), with the value itself when asked.
    const auto above = [&](size_t i, bool orEqual) -> Term {
        const TsSortKey& k = FSortKeys[i];
        // A NOT NULL text key's NULL is compared like a value; in every other case a NULL position
        // stands for the lowest group.
        const bool null = nullAt(i) && (k.Nullable || !k.Text);
        if (!null)
            return {Term::Sql, k.Name +
                                   (orEqual ? QStringLiteral(" >=  ") : QStringLiteral(" >  ")) +
                                   prefix + k.Name};
        // Every row is at or above the lowest group, so this key adds no term to the branch.
        if (orEqual) return {Term::True, {}};
        // A nullable text key's NULL is bound as empty text, so this keeps the rows with a greater
        // text.
        if (k.Text) return {Term::Sql, k.Name + QStringLiteral(" >  ") + prefix + k.Name};
        // Above the NULL group lies every non-NULL value.
        return {Term::Sql, k.Name + QStringLiteral(" is not null")};
    };
    const auto below = [&](size_t i, bool orEqual) -> Term {
        const TsSortKey& k = FSortKeys[i];
        const bool null = nullAt(i) && (k.Nullable || !k.Text);
        // Nothing lies below the lowest group: the strict branch is dropped, and with equality
        // only the NULL group remains.
        if (null) return orEqual ? equal(i) : Term{Term::False, {}};
        QString t =
            k.Name + (orEqual ? QStringLiteral(" <=  ") : QStringLiteral(" <  ")) + prefix + k.Name;
        // NULL sorts lowest, so for a nullable key the NULL rows lie below any value.
        if (k.Nullable)
            t = u'(' + t + QStringLiteral(" or ") + k.Name + QStringLiteral(" is null)");
        return {Term::Sql, t};
    };

    QString result;
    for (size_t i = 0; i < n; ++i) {
        const bool asc = !FSortKeys[i].Descending;
        const bool last = i + 1 == n;
        // "At or after these values" in key order: only the last key may be equal.
        Term first;
        switch (kind) {
        case TsPosition::Next:
            first = asc ? above(i, false) : below(i, false);
            break;
        case TsPosition::Prior:
            first = asc ? below(i, false) : above(i, false);
            break;
        case TsPosition::Locate:
            // Only a Locate's last key includes equality, so the located row itself is read; Next
            // and Prior skip the whole current key group.
            first = asc ? above(i, last) : below(i, last);
            break;
        }
        // A branch that can hold no row is left out of the OR.
        if (first.kind == Term::False) continue;
        QStringList parts;
        if (first.kind == Term::Sql) parts << first.sql;
        // Adds equality on each earlier key, from key i - 1 down to key 0.
        for (size_t j = i; j-- > 0;)
            parts << equal(j).sql;
        const QString branch =
            parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" and "));
        result += (result.isEmpty() ? QStringLiteral("(") : QStringLiteral(" or (")) + branch +
                  QStringLiteral(") ");
    }
    // No branch left: no row lies beyond these values.
    if (result.isEmpty() && n > 0) result = QStringLiteral("1 = 0");
    return result;
}

// Lists the keys in key order; reverse flips each direction, so keys A and B desc give "A, B desc"
// forward and "A desc, B" reversed, which reads toward the table start.
QString TsCustomTable::BuildOrderBy(bool reverse) const {
    QStringList parts;
    for (const TsSortKey& k : FSortKeys)
        parts << (k.Descending != reverse ? k.Name + QStringLiteral(" desc") : k.Name);
    return parts.join(QStringLiteral(", "));
}

Variant TsCustomTable::RecordValue(int index, const QString& fieldName) const {
    const TField* f = FindField(fieldName);
    // An unknown field name gives NULL.
    return f ? RecordValue(index, *f) : Variant::Null();
}

Variant TsCustomTable::KeyValue(int index, const TsSortKey& key) const {
    // the key's field is found once, when the keys are built (fields follow their definitions)
    if (key.Field >= 0 && key.Field < FieldCount()) return RecordValue(index, Fields(key.Field));
    // Falls back to a lookup by name when the stored index lies outside the current fields.
    return RecordValue(index, key.Name);
}

// Returns the value held in memory in the field's type. An index outside memory or a NULL gives
// NULL, and text is cut to the field size, so "ABCDEF" in a field of size 4 gives "ABCD".
Variant TsCustomTable::RecordValue(int index, const TField& field) const {
    if (index < 0 || index >= RecordStoreCount()) return Variant::Null();
    const Variant& v = RecordAt(index).Values.at(static_cast<size_t>(field.Index()));
    if (v.isNullOrUnassigned()) return Variant::Null();
    switch (field.DataType()) {
    case ftString:
        return v.toString().left(field.Size());
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return v.toInt();
    case ftLargeint:
        return v.toInt64();
    case ftBoolean:
        return v.toBool();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return v.toDouble();
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Variant::fromDateTime(v.toDateTime());
    default:
        return v;
    }
}

// Tells whether record index starts a new key group, that is whether any sort key differs from the
// record before it. Two NULLs count as equal, NULL against a value as different. With no sort keys
// it returns false, so memory counts as one group.
bool TsCustomTable::KeyDiffers(int index) const {
    for (const TsSortKey& k : FSortKeys) {
        // Record 0, indexes past memory and keys without a valid field index are compared through
        // KeyValue, which gives NULL outside memory.
        if (k.Field < 0 || k.Field >= FieldCount() || index < 1 || index >= RecordStoreCount()) {
            if (KeyValue(index, k) != KeyValue(index - 1, k)) return true;
            continue;
        }
        // Memory holds values as their field's type gives them: compared as they are.
        const auto f = static_cast<size_t>(k.Field);
        const Variant& a = RecordAt(index).Values[f];
        const Variant& b = RecordAt(index - 1).Values[f];
        if (a.isNullOrUnassigned() || b.isNullOrUnassigned()) {
            if (a.isNullOrUnassigned() != b.isNullOrUnassigned()) return true;
        } else if (a != b) {
            return true;
        }
    }
    return false;
}

// Chooses the record whose keys the next statement starts from and how many leading rows it must
// skip because memory holds them. Forward it takes the last group boundary i: 10 records with a
// new group at 7 give position 6 and skip 3, reading past record 6's key and skipping records 7 to
// 9. Backward it takes the first boundary: a new group at 3 gives position 3 and skip 3. False
// means no statement can read beyond memory.
bool TsCustomTable::FindPagePosition(bool forward, int& position, int& skip) const {
    const int n = RecordStoreCount();
    position = 0;
    skip = 0;
    if (n == 0) return false;
    if (forward) {
        for (int i = n - 1; i >= 1; --i)
            if (KeyDiffers(i)) {
                position = i - 1;
                skip = n - i;
                return true;
            }
    } else {
        for (int i = 1; i < n; ++i)
            if (KeyDiffers(i)) {
                position = i;
                skip = i;
                return true;
            }
    }
    // Memory holds one key group. The rows beyond it are still found: from the edge record
    // when that edge ends the group, or from the table's edge (position -1, no position
    // condition) skipping the rows held when memory reaches it.
    if (forward) {
        if (FLastGroupWhole) {
            position = n - 1;
            return true;
        }
        if (FStartReached) {
            position = -1;
            skip = n;
            return true;
        }
    } else {
        // Position 0 and no skip: rows before the first record's key, which ends no group held
        // beyond it.
        if (FFirstGroupWhole) return true;
        if (FEndReached) {
            position = -1;
            skip = n;
            return true;
        }
    }
    // Several records of one group with neither edge known leave no start, so false; a single
    // record is read past from position 0.
    return n == 1;
}

// Returns one value per sort key, in key order, for the position condition FetchPage builds.
std::vector<Variant> TsCustomTable::PositionValues(int position, TsFetchMode mode) const {
    std::vector<Variant> values;
    for (const TsSortKey& k : FSortKeys) {
        // A reload starts at the first record in memory; a locate at the located values.
        if (mode == TsFetchMode::Locate)
            values.push_back(NamedItem(FLocateValues, k.Name, FLocateFields));
        else
            values.push_back(KeyValue(mode == TsFetchMode::Reload ? 0 : position, k));
    }
    return values;
}

// Fills each parameter of the read statement. P$O$ and L$O$ names take the position value of the
// key named after the four-character prefix, and Satzarten and FParams parameters take their own
// values. The first match in this order wins, and a parameter matching none is left unchanged.
void TsCustomTable::BindReadParams() {
    const auto positionValue = [this](const QString& keyName) {
        for (size_t i = 0; i < FSortKeys.size() && i < FPositionValues.size(); ++i) {
            if (FSortKeys[i].Name.compare(keyName, Qt::CaseInsensitive) != 0) continue;
            const Variant& v = FPositionValues[i];
            // a text key's NULL group is compared with the empty text
            if (FSortKeys[i].Text && v.isNullOrUnassigned()) return Variant(QString());
            return v;
        }
        // A key without a position value, or no key of that name, binds NULL.
        return Variant::Null();
    };
    for (int i = 0; i < FReadQuery->ParamCount(); ++i) {
        TFIBParam& p = FReadQuery->Params(i);
        const QString& name = p.Name();
        if (name.startsWith(u"P$O$")) {
            p.setValue(positionValue(name.mid(4)));
        } else if (const TParam* s = FSatzarten.FindParam(name)) {
            p.setValue(s->Value());
        } else if (name.startsWith(u"L$O$")) {
            p.setValue(positionValue(name.mid(4)));
        } else if (const TParam* q = FParams.FindParam(name)) {
            p.setValue(q->Value());
        }
    }
}

// Neither whole-group flag can hold for empty memory; the reached flags are left for each caller
// to set.
void TsCustomTable::EmptyMemory() {
    ClearStore();
    FFirstGroupWhole = false;
    FLastGroupWhole = false;
}

// Runs one read statement and loads only its first row; FetchNext and FetchPrior read the rest
// while the cursor stays open. forward picks Next or Prior, reverse reverses the order, positioned
// starts from the keys in memory, and Locate or Reload starts at or after given keys. False means
// no row or no start position, and the cursor is then closed.
bool TsCustomTable::FetchPage(bool forward, bool reverse, TsFetchMode mode, bool positioned) {
    if (FReadQuery->Open()) FReadQuery->Close();
    // Each statement starts in a new read transaction, so every page sees rows committed since the
    // last one.
    if (FReadTransaction->Active()) FReadTransaction->Commit();
    // From here on no cursor is open, whatever happens below.
    FCursorDirection = TsCursorDirection::None;

    TFIBConditions& conds = FReadQuery->Conditions();
    conds.CancelApply();
    // All position conditions are switched off first, so at most one is enabled below.
    for (const QString& name : {kLocate, kNext, kPrior})
        if (TFIBCondition* c = conds.FindCondition(name)) c->Enabled = false;
    if (TFIBCondition* c = conds.FindCondition(kFilter)) c->Enabled = FFiltered;

    int position = 0, skip = 0;
    FPositionValues.clear();
    const auto enable = [&](const QString& name, TsPosition kind) {
        // The bound values are kept in FPositionValues, where BindReadParams reads them.
        FPositionValues = PositionValues(position, mode);
        TFIBCondition& c = conds.ByName(name);
        c.Value = PositionCondition(kind, FPositionValues);
        c.Enabled = true;
    };
    if (mode == TsFetchMode::Locate || mode == TsFetchMode::Reload) {
        enable(kLocate, TsPosition::Locate);
    } else if (positioned) {
        if (!FindPagePosition(forward, position, skip)) return false;
        // Position -1 reads from the table edge without a position condition, only skipping rows.
        if (position >= 0)
            enable(forward ? kNext : kPrior, forward ? TsPosition::Next : TsPosition::Prior);
    }

    QString text = FBaseSQL;
    // The skip count goes in after the first "Select ": with skip 3, "Select a from t" becomes
    // "Select skip 3 a from t". This happens only when the base statement itself begins with
    // SELECT.
    if (skip > 0 && FBaseSQL.left(6).compare(u"SELECT", Qt::CaseInsensitive) == 0) {
        const qsizetype at = text.indexOf(u"Select ", 0, Qt::CaseInsensitive);
        if (at >= 0) text.replace(at, 7, QStringLiteral("Select skip %1 ").arg(skip));
    }
    FReadQuery->setSQL(text);
    if (!FSortKeys.empty()) FReadQuery->setOrderClause(BuildOrderBy(reverse));
    conds.Apply();
    // Parameters are bound after the conditions are applied and the transaction started, right
    // before the statement runs.
    if (!FReadTransaction->Active()) FReadTransaction->StartTransaction();
    BindReadParams();

    ExecuteWithWaitCursor(*FReadQuery);
    // The direction tells FetchNext and FetchPrior whether they may keep reading this cursor.
    FCursorDirection = reverse ? TsCursorDirection::Backward : TsCursorDirection::Forward;
    if (FReadQuery->Next()) {
        // A reload empties memory only once the statement has a row, so a reload that finds
        // nothing leaves memory as it was.
        if (mode == TsFetchMode::Reload) {
            EmptyMemory();
            FEndReached = false;
            FStartReached = false;
        }
        const bool fresh = RecordStoreCount() == 0;
        LoadRow(!reverse);
        // A statement from a table end or from key values starts with a whole key group.
        if (fresh) (reverse ? FLastGroupWhole : FFirstGroupWhole) = true;
        return true;
    }
    FCursorDirection = TsCursorDirection::None;
    FReadQuery->Close();
    if (FReadTransaction->Active()) FReadTransaction->Commit();
    return false;
}

// Reads the first page in ascending order from the table start, so memory's first group is whole.
// An empty result means the table has no rows, so its end is reached as well.
void TsCustomTable::ReadFromStart() {
    EmptyMemory();
    FEndReached = false;
    FStartReached = true;
    FFirstGroupWhole = true;
    if (!FetchPage(false, false, TsFetchMode::Page, false)) {
        FEndReached = true;
        FLastGroupWhole = true;
    }
}

// While a record is posted nothing is reread. Otherwise positive Bufferchunks or empty memory
// rereads the table from its start; with rows held and Bufferchunks zero or less it only moves to
// the first record held.
void TsCustomTable::FetchFirst() {
    if (!FInPost) {
        NoControls off(*this);
        if (FBufferchunks > 0 || RecordStoreCount() == 0) ReadFromStart();
    }
    TkbmCustomMemTable::MoveToFirst();
}

void TsCustomTable::FetchLast() {
    if (!FInPost) {
        NoControls off(*this);
        // Without keys there is no reversed statement, and a unidirectional table cannot read
        // backward, so the rest of the table is read forward to its end.
        if (FSortKeys.empty() || FUniDirectional) {
            WaitCursor wait(WaitCursor::SqlWait);
            if (!FEndReached)
                while (FetchNext()) {
                }
            FEndReached = true;
            FStartReached = true;
        } else if (!FEndReached) {
            EmptyMemory();
            FEndReached = true;
            FStartReached = false;
            if (!FetchPage(false, true, TsFetchMode::Page, false)) {
                FStartReached = true;
                FFirstGroupWhole = true;
            }
        }
    }
    TkbmCustomMemTable::MoveToLast();
}

// Moves one record forward and reads only at the last record held. An open forward cursor yields
// the next row, which is appended while the front is trimmed; otherwise a positioned forward
// statement starts after the keys in memory. False marks the end of the table.
bool TsCustomTable::FetchNext() {
    if (!FReady) return false;
    const int n = RecordStoreCount();
    if (CurrentPosition() < n - 1) {
        SetCurrentPosition(CurrentPosition() + 1);
        return true;
    }
    if (FEndReached) return false;
    SetCurrentPosition(n - 1);
    if (FCursorDirection == TsCursorDirection::Forward) {
        if (!FReadQuery->Next()) {
            FEndReached = true;
            FLastGroupWhole = true;
            return false;
        }
        LoadRow(true);
        TrimBuffer(true);
        SetCurrentPosition(CurrentPosition() + 1);
        return true;
    }
    if (!FetchPage(true, false, TsFetchMode::Page, true)) {
        FEndReached = true;
        FLastGroupWhole = true;
        return false;
    }
    SetCurrentPosition(CurrentPosition() + 1);
    return true;
}

// Moves one record back; a unidirectional table never reads backward. An open backward cursor
// yields the previous row, which LoadRow places at index 0, so position 0 now shows it; otherwise
// a positioned reversed statement starts before the keys in memory.
bool TsCustomTable::FetchPrior() {
    if (!FReady) return false;
    if (CurrentPosition() > 0) {
        SetCurrentPosition(CurrentPosition() - 1);
        return true;
    }
    if (FStartReached || FUniDirectional) return false;
    SetCurrentPosition(0);
    if (FCursorDirection == TsCursorDirection::Backward) {
        if (!FReadQuery->Next()) {
            FStartReached = true;
            FFirstGroupWhole = true;
            return false;
        }
        LoadRow(false);
        TrimBuffer(false);
        return true;
    }
    if (!FetchPage(false, true, TsFetchMode::Page, true)) {
        FStartReached = true;
        FFirstGroupWhole = true;
        return false;
    }
    return true;
}

// Keeps memory near FBufferchunks records by dropping whole key groups from the side away from
// reading: the front after an append, the back after a prepend. It runs only for a non-negative
// Bufferchunks with sort keys, or for a unidirectional table, and first raises Bufferchunks to
// twice BufferCount.
void TsCustomTable::TrimBuffer(bool appended) {
    if (!((FBufferchunks >= 0 && !FSortKeys.empty()) || FUniDirectional)) return;
    const int least = 2 * BufferCount();
    if (FBufferchunks < least) FBufferchunks = least;
    const int n = RecordStoreCount();
    if (n <= FBufferchunks) return;
    int cut = -1;
    if (appended) {
        // With Bufferchunks 100 and 103 records, e is 3 and boundaries are sought at records 3, 2
        // and 1; one at 2 drops records 0 and 1. With no boundary there, nothing is dropped until
        // a later load.
        const int e = n - FBufferchunks;
        for (int c = e; c >= std::max(e - 5, 1); --c)
            if (FUniDirectional || KeyDiffers(c)) {
                cut = c;
                break;
            }
        if (cut < 0) return;
        for (int k = 0; k < cut; ++k) {
            DeleteRecordAt(0);
            // Rows were dropped, so the table start is no longer in memory.
            FStartReached = false;
        }
        // The cut lies at a group boundary, so the new first group is whole; a unidirectional cut
        // ignores keys and so promises nothing.
        FFirstGroupWhole = !FUniDirectional;
    } else {
        // With Bufferchunks 100 and 103 records, records 101 and 102 are checked; a boundary at
        // 101 drops records 101 and 102.
        for (int c = FBufferchunks + 1; c <= std::min(FBufferchunks + 6, n - 1); ++c)
            if (FUniDirectional || KeyDiffers(c)) {
                cut = c;
                break;
            }
        if (cut < 0) return;
        for (int k = n - 1; k >= cut; --k) {
            DeleteRecordAt(k);
            FEndReached = false;
        }
        FLastGroupWhole = !FUniDirectional;
    }
}

bool TsCustomTable::AtLastInMemory() const {
    return CurrentPosition() >= RecordStoreCount() - 1;
}

// Returns at once while FInternalRefreshing is set, so the Refresh run by RefreshBuffers and
// during opening rereads nothing. At the last record of a reached end it rereads the tail, and at
// the first record of a reached start the head. Anywhere else it rereads the window around the
// current record.
void TsCustomTable::InternalRefresh() {
    if (FInternalRefreshing) return;
    NoControls off(*this);
    if (FEndReached && AtLastInMemory())
        FetchLast();
    else if (FStartReached && CurrentPosition() <= 0)
        FetchFirst();
    else
        RereadWindow();
}

void TsCustomTable::RereadWindow() {
    // Without sort keys there is no position to read from: the table is read from the start.
    if (FSortKeys.empty() || RecordStoreCount() == 0) {
        ReadFromStart();
        TkbmCustomMemTable::MoveToFirst();
        return;
    }
    // The current record's full values and keys are saved before the reload replaces memory.
    const int keep = std::clamp(CurrentPosition(), 0, RecordStoreCount() - 1);
    const std::vector<Variant> current = RecordAt(keep).Values;
    std::vector<Variant> currentKeys;
    for (const TsSortKey& k : FSortKeys)
        currentKeys.push_back(KeyValue(keep, k));
    // Nothing lies at or after the first record's keys any more, so the table's tail is read
    // instead.
    if (!FetchPage(false, false, TsFetchMode::Reload, true)) {
        FEndReached = false;
        FetchLast();
        return;
    }
    // Find the current record again: rows of one key group may come in another order than
    // they had in memory, and the group may begin before the first record that was held.
    const auto sameKeys = [&](int i) {
        for (size_t k = 0; k < FSortKeys.size(); ++k)
            if (KeyValue(i, FSortKeys[k]) != currentKeys[k]) return false;
        return true;
    };
    // Search bound: current record 5 and Bufferchunks 100 give 169. Rows past memory are read from
    // the still-open cursor as the search goes.
    const int limit = keep + std::max(FBufferchunks, 20) + 64;
    int found = -1, firstSame = -1;
    for (int i = 0; i <= limit; ++i) {
        if (i >= RecordStoreCount()) {
            if (!FReadQuery->Next()) {
                FEndReached = true;
                FLastGroupWhole = true;
                break;
            }
            LoadRow(true);
        }
        // An identical record is taken as the one that was current.
        if (RecordAt(i).Values == current) {
            found = i;
            break;
        }
        const bool same = sameKeys(i);
        if (same && firstSame < 0) firstSame = i;
        if (!same && firstSame >= 0) break; // past the group: the record changed
    }
    // Otherwise the first record with the same keys, or failing that the old index, becomes
    // current.
    if (found < 0) found = firstSame >= 0 ? firstSame : keep;
    SetCurrentPosition(std::min(found, RecordStoreCount() - 1));
}

// Rereads from the table start; ClearBuffers runs with controls disabled and RefreshBuffers after
// they are enabled again.
void TsCustomTable::RestartFromFirst() {
    CheckBrowseMode();
    {
        NoControls off(*this);
        ReadFromStart();
        TkbmCustomMemTable::MoveToFirst();
        ClearBuffers();
    }
    RefreshBuffers();
}

// An inactive table cannot check names and reports true; on an active table any
// semicolon-separated name without a field gives false.
bool TsCustomTable::HasFields(const QString& fieldNames) const {
    if (!Active()) return true;
    for (const QString& part : fieldNames.split(u';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty() && !FindField(part.trimmed())) return false;
    return true;
}

// On an inactive table it stores the request, opens the table so AfterOpenSteps runs the locate,
// and returns false. On an active table the key fields become the sort keys, so the window is read
// in their order from the given values. The result tells whether the first row read matches every
// value.
bool TsCustomTable::Locate(const QString& keyFields, const Variant& keyValues,
                           TLocateOptions options) {
    if (!Active()) {
        FPendingLocateFields = keyFields;
        FPendingLocateValues = keyValues;
        FLocateOptions = options;
        FOpenOption = poLocate;
        Open();
        return false;
    }
    // Unknown field names move to the first record instead.
    if (!HasFields(keyFields)) {
        First();
        return false;
    }
    CheckBrowseMode();
    bool found = false;
    {
        NoControls off(*this);
        EmptyMemory();
        FSortKeys.clear();
        FLocateValues = keyValues;
        FLocateFields = keyFields;
        FLocateOptions = options;
        BuildConditions(keyFields);
        FStartReached = false;
        FEndReached = false;
        if (FetchPage(false, false, TsFetchMode::Locate, true)) {
            // Without usable keys nothing can match.
            found = !FSortKeys.empty();
            for (size_t i = 0; i < FSortKeys.size() && found; ++i) {
                const int col = FReadQuery->FieldIndex(FSortKeys[i].Name);
                const Variant have =
                    col < 0 ? Variant::Null() : FReadQuery->Fields(col).AsVariant();
                // The wanted values pair with the keys by their place in keyFields. Values match
                // directly or as text, so 5 and "5" are equal.
                const Variant want = ArrayItem(keyValues, static_cast<int>(i));
                // NULL is found as NULL; a text key's NULL and empty text are one
                found = isNullish(have) ? isNullish(want)
                                        : !isNullish(want) &&
                                              (have == want || have.toString() == want.toString());
            }
        } else {
            // No row lies at or after the values, so the table's tail is shown and found stays
            // false.
            FetchLast();
        }
        // The located record becomes the top row of the window.
        TkbmCustomMemTable::MoveToFirst();
        ClearBuffers();
    }
    RefreshBuffers();
    DoAfterScroll();
    return found;
}

} // namespace quandor
