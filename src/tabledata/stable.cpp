/*
 * Backs an in-memory table with Firebird statements. A read query in its own read-committed
 * transaction supplies the rows, a write query in a second transaction reads the system tables,
 * and a row query on that same write transaction reads one record by the condition the update and
 * delete statements use. Opening runs DoBeforeOpen, which prepares the statement, takes an order
 * from the table's index data when none is given, defines one field per supported column and
 * builds the conditions. DoAfterOpen then builds the write statements and moves to the first, last
 * or located record, closing the table again if that fails. RecordFrom turns each read row into a
 * memory record through the column map filled during preparation, and TsTable reads and writes its
 * settings by name.
 */
#include "tabledata/stable.h"

#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "platform/firebird/sqltext.h"
#include "platform/ui/waitcursor.h"

#include <QRegularExpression>

namespace quandor {

namespace {

// Lists the indexes of one table with their segments. ReadIndexKey appends the quoted table name
// and kIndexOrder, so the rows come ordered by the unique flag, then by index name, then by
// segment position, and each index's fields arrive in their order.
constexpr auto kIndexStatement =
    u"select a.RDB$Index_Name Indexname, a.RDB$Unique_Flag Flag,  b.RDB$Field_Name Fieldname, "
    u"b.RDB$Field_Position, a.RDB$Index_Type Typ1 from RDB$Indices a  left join "
    u"RDB$Index_Segments b on (a.RDB$Index_Name = b.RDB$Index_Name) where RDB$Relation_Name = ";
// Gives one row per column of the table bound to :T, with 0/1 flags for a computed column, a
// column based on another field, an identity column and a view. It also counts the relations the
// view reads and the triggers defined on the relation.
constexpr auto kColumnRules =
    u"select rf.RDB$FIELD_NAME NAME, case when f.RDB$COMPUTED_BLR is null then 0 else 1 end "
    u"COMPUTED, case when rf.RDB$BASE_FIELD is null then 0 else 1 end BASED, "
    u"case when rf.RDB$IDENTITY_TYPE is null then 0 else 1 end IDENT, "
    u"case when r.RDB$VIEW_BLR is null then 0 else 1 end ISVIEW, "
    u"(select count(*) from RDB$VIEW_RELATIONS v where v.RDB$VIEW_NAME = r.RDB$RELATION_NAME) "
    u"BASES, (select count(*) from RDB$TRIGGERS t where t.RDB$RELATION_NAME = "
    u"r.RDB$RELATION_NAME) TRIGGERS from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
    u"f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE join RDB$RELATIONS r on r.RDB$RELATION_NAME = "
    u"rf.RDB$RELATION_NAME where rf.RDB$RELATION_NAME = :T";
// Active triggers that run before an insert (alone or with update and delete).
constexpr auto kInsertTriggers =
    u"select RDB$TRIGGER_SOURCE from RDB$TRIGGERS where RDB$RELATION_NAME = :T and "
    u"RDB$TRIGGER_TYPE in (1, 17, 25, 113) and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0";
// Appended after the quoted table name; the segment position keeps a multi-field index's fields in
// their index order.
constexpr auto kIndexOrder =
    u" order by a.RDB$Unique_Flag, a.RDB$Index_Name,  b.RDB$Field_Position ";

// Ends a transaction at scope exit unless told otherwise.
void commitIfActive(TpFIBTransaction& tr) {
    // Does nothing on an inactive transaction; a failing commit throws to the caller, which here
    // usually catches it and rolls back.
    if (tr.Active()) tr.Commit();
}

// Swallows the rollback's own Exception, so a catch block can call it and still rethrow the error
// that got it there.
void rollbackQuietly(TpFIBTransaction& tr) {
    try {
        if (tr.Active()) tr.Rollback();
    } catch (const Exception&) {
    }
}

} // namespace

// Sets up three queries. The read query runs in a nowait read_committed transaction without write,
// and the write and row queries share a second one that may write. Neither query moves to its
// first row on execute, so FetchPage's explicit Next yields the first row.
TsCustomTable::TsCustomTable() {
    FReadQuery = std::make_unique<TFIBQuery>();
    FReadQuery->setOptions(qoTrimCharFields);
    FReadQuery->setGoToFirstRecordOnExecute(false);
    FReadTransaction = std::make_unique<TpFIBTransaction>();
    FReadTransaction->TRParams() << QStringLiteral("rec_version") << QStringLiteral("nowait")
                                 << QStringLiteral("read_committed");
    FReadQuery->setTransaction(FReadTransaction.get());
    FWriteQuery = std::make_unique<TFIBQuery>();
    FWriteQuery->setOptions(qoTrimCharFields);
    FWriteQuery->setGoToFirstRecordOnExecute(false);
    FWriteTransaction = std::make_unique<TpFIBTransaction>();
    FWriteTransaction->TRParams() << QStringLiteral("rec_version") << QStringLiteral("nowait")
                                  << QStringLiteral("read_committed") << QStringLiteral("write");
    FWriteQuery->setTransaction(FWriteTransaction.get());
    FRowQuery = std::make_unique<TFIBQuery>();
    FRowQuery->setOptions(qoTrimCharFields);
    FRowQuery->setGoToFirstRecordOnExecute(false);
    FRowQuery->setTransaction(FWriteTransaction.get());
    // Any change to the statement text parses its parameters again.
    FSQL.OnChange = [this] { ParseParams(); };
}

// Closing errors are swallowed so destruction always completes.
TsCustomTable::~TsCustomTable() {
    try {
        Close();
    } catch (const Exception&) {
    }
    // The queries go before their transactions.
    FReadQuery.reset();
    FWriteQuery.reset();
}

QString TsCustomTable::SQLText() const {
    return FSQL.lines().join(u'\n');
}

// Setting the same text keeps an open table open; any other text closes the table before it
// changes.
void TsCustomTable::SetSQLText(const QString& text) {
    if (text == SQLText()) return;
    Close();
    FSQL.SetText(text);
}

void TsCustomTable::Loaded() {
    TkbmCustomMemTable::Loaded();
    // ParseParams does nothing while loading, so the parameters of loaded text are parsed once
    // loading ends.
    if (!FSQL.isEmpty()) ParseParams();
}

void TsCustomTable::ParseParams() {
    if (IsLoading()) return;
    FParams.ParseSQL(SQLText(), true);
}

void TsCustomTable::ExecuteWithWaitCursor(TFIBQuery& query) {
    WaitCursor wait(WaitCursor::SqlWait);
    RunQuery(query);
}

// Switching databases closes the table and ends both transactions, committing or else rolling
// back, before the queries and transactions are rebound. The table is reopened only when it was
// active and the new database is connected; the same database changes nothing.
void TsCustomTable::SetDatabase(TpFIBDatabase* db) {
    if (db == FDatabase) return;
    const bool reopen = Active();
    if (reopen) Close();
    for (TpFIBTransaction* tr : {FReadTransaction.get(), FWriteTransaction.get()}) {
        try {
            commitIfActive(*tr);
        } catch (const Exception&) {
            rollbackQuietly(*tr);
        }
    }
    FDatabase = db;
    FReadQuery->setDatabase(db);
    FWriteQuery->setDatabase(db);
    FReadTransaction->setDefaultDatabase(db);
    FWriteTransaction->setDefaultDatabase(db);
    if (reopen && db && db->Connected()) Open();
}

// Falls back to the BasisDef database and throws when there is none. Only missing transaction and
// database bindings are filled in, so ones set elsewhere stay.
void TsCustomTable::CheckDatabase() {
    if (!FDatabase) FDatabase = BasisDef().BasisDatabase;
    if (!FDatabase) throw Exception(QStringLiteral("Database nicht angeschlossen"));
    const auto bind = [this](TFIBQuery& q, TpFIBTransaction& tr) {
        if (!q.Transaction()) q.setTransaction(&tr);
        if (!q.Database()) q.setDatabase(FDatabase);
        if (!tr.DefaultDatabase()) tr.setDefaultDatabase(FDatabase);
    };
    bind(*FReadQuery, *FReadTransaction);
    bind(*FWriteQuery, *FWriteTransaction);
}

// ---- statement preparation and key discovery

void TsCustomTable::PrepareQuery() {
    // Without statement text the table name gives "Select * from T", ordered by the key fields
    // with semicolons turned into commas; with neither, it throws.
    CheckDatabase();
    QString text = SQLText();
    if (text.trimmed().isEmpty()) {
        if (FTablename.isEmpty()) throw Exception(QStringLiteral("Kein SQL-Statement vorhanden"));
        text = QStringLiteral("Select * from ") + FTablename;
        if (!FKeyFields.isEmpty())
            text += QStringLiteral(" order by ") + QString(FKeyFields).replace(u';', u',');
    }
    FReadQuery->setSQL(text);
    // A statement without an order clause takes the fields of the index chosen by ReadIndexKey,
    // which also sets FKeyFields.
    if (FReadQuery->OrderClause().isEmpty() && !FTablename.isEmpty()) {
        const QString keys = ReadIndexKey(FTablename);
        if (!keys.isEmpty()) FReadQuery->setOrderClause(keys);
    }
    // Field objects are destroyed only on an inactive table; the definitions and column lists are
    // always rebuilt below.
    if (!Active()) DestroyFields();
    FieldDefs().Clear();
    ClearModified();
    FFieldColumns.clear();
    FNotNullColumns.clear();
    // FBaseSQL is the statement every page starts from; FetchPage sets it again before adding
    // skip, order and conditions.
    FBaseSQL = FReadQuery->SQL();
    if (FReadTransaction->Active()) FReadTransaction->Rollback();
    // Preparing runs in a short read transaction of its own; on failure that transaction is ended
    // before the error is rethrown.
    if (!FReadQuery->Prepared()) {
        FReadTransaction->StartTransaction();
        try {
            FReadQuery->Prepare();
        } catch (...) {
            try {
                commitIfActive(*FReadTransaction);
            } catch (const Exception&) {
                rollbackQuietly(*FReadTransaction);
            }
            throw;
        }
        FReadTransaction->Commit();
    }
    const std::vector<TFIBColumn>& columns = FReadQuery->Columns();
    // Columns whose type FieldTypeOf rejects get no field, so FFieldColumns maps each field
    // definition to its column. Columns 0, 1 and 2 with column 1 rejected give the map {0, 2}, and
    // field 1 reads column 2.
    for (size_t i = 0; i < columns.size(); ++i) {
        const TFIBColumn& c = columns[i];
        TFieldType type = ftUnknown;
        int size = 0;
        if (!FieldTypeOf(c, type, size)) continue;
        FFieldColumns.push_back(static_cast<int>(i));
        FieldDefs().Add(c.Alias, type, size, false);
        // FNotNullColumns later decides whether sort keys may hold NULL and how the row condition
        // compares key columns.
        if (!c.Nullable) FNotNullColumns << c.Alias;
    }
}

// Builds a cache of the table's indexes as "Flag,Typ1,Indexname=Field1,Field2" and returns the
// fields of the first entry whose Flag and Typ1 are 1 and 0, or an empty text when there is none.
// That entry also becomes FKeyFields, with semicolons between the names.
QString TsCustomTable::ReadIndexKey(const QString& tableName) {
    QString result;
    try {
        if (FWriteQuery->Open()) FWriteQuery->Close();
        if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
        FIndexCache.Clear();
        // The name is upper-cased and any double quote is doubled, so it stays one quoted
        // identifier in the statement.
        const QString t = tableName.toUpper().replace(u'"', QStringLiteral("\"\""));
        FWriteQuery->setSQL(QString::fromUtf16(kIndexStatement) + u'"' + t + u'"' + u' ' +
                            QString::fromUtf16(kIndexOrder));
        ExecuteWithWaitCursor(*FWriteQuery);
        while (FWriteQuery->Next()) {
            const QString name =
                QString::number(FWriteQuery->FieldByName(QStringLiteral("Flag")).AsInteger()) +
                u',' +
                QString::number(FWriteQuery->FieldByName(QStringLiteral("Typ1")).AsInteger()) +
                u',' + FWriteQuery->FieldByName(QStringLiteral("Indexname")).AsString();
            const QString field = FWriteQuery->FieldByName(QStringLiteral("Fieldname")).AsString();
            // Segments of an index already cached are appended to its field list in their position
            // order.
            const int i = FIndexCache.IndexOfName(name);
            if (i >= 0)
                FIndexCache.SetValueFromIndex(i, FIndexCache.ValueFromIndex(i) + u',' + field);
            else
                FIndexCache.Add(name + u'=' + field);
        }
        for (int i = 0; i < FIndexCache.Count(); ++i) {
            if (!FIndexCache.Names(i).startsWith(QStringLiteral("1,0,"))) continue;
            result = FIndexCache.ValueFromIndex(i);
            FKeyFields = QString(result).replace(u',', u';');
            break;
        }
    } catch (...) {
        FWriteQuery->Close();
        try {
            commitIfActive(*FWriteTransaction);
        } catch (const Exception&) {
            rollbackQuietly(*FWriteTransaction);
        }
        throw;
    }
    FWriteQuery->Close();
    commitIfActive(*FWriteTransaction);
    return result;
}

// Collects the columns that writes must leave out and the columns filled by the database. Computed
// columns and columns of a view that cannot be written through become read-only. Identity columns,
// and every column an active before-insert trigger assigns as "new.NAME =", become trigger
// columns.
void TsCustomTable::ReadColumnRules(const QString& tableName) {
    FReadOnlyColumns.clear();
    FTriggerColumns.clear();
    // Captures the column name of assignments such as "NEW.Nr = ..." or new."NR"=,
    // case-insensitively; names are upper-cased when collected.
    static const QRegularExpression assigned(QStringLiteral(R"re(\bnew\s*\.\s*"?(\w+)"?\s*=)re"),
                                             QRegularExpression::CaseInsensitiveOption);
    try {
        if (FWriteQuery->Open()) FWriteQuery->Close();
        if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
        FWriteQuery->setSQL(QString::fromUtf16(kColumnRules));
        FWriteQuery->ParamByName(QStringLiteral("T")).setAsString(tableName.toUpper());
        ExecuteWithWaitCursor(*FWriteQuery);
        while (FWriteQuery->Next()) {
            const auto flag = [this](const char16_t* name) {
                return FWriteQuery->FieldByName(QString::fromUtf16(name)).AsInteger() != 0;
            };
            const QString name =
                FWriteQuery->FieldByName(QStringLiteral("NAME")).AsString().trimmed();
            // A view is written through only when it reads one table or has triggers for it.
            const bool viewReadOnly =
                flag(u"ISVIEW") && !flag(u"TRIGGERS") &&
                (!flag(u"BASED") ||
                 FWriteQuery->FieldByName(QStringLiteral("BASES")).AsInteger() != 1);
            if (flag(u"COMPUTED") || viewReadOnly) FReadOnlyColumns << name;
            if (flag(u"IDENT")) FTriggerColumns << name;
        }
        FWriteQuery->Close();
        FWriteQuery->setSQL(QString::fromUtf16(kInsertTriggers));
        FWriteQuery->ParamByName(QStringLiteral("T")).setAsString(tableName.toUpper());
        ExecuteWithWaitCursor(*FWriteQuery);
        while (FWriteQuery->Next()) {
            auto it = assigned.globalMatch(FWriteQuery->Fields(0).AsString());
            while (it.hasNext()) {
                const QString name = it.next().captured(1).toUpper();
                // A column both an identity and assigned by a trigger is listed once.
                if (!FTriggerColumns.contains(name)) FTriggerColumns << name;
            }
        }
    } catch (...) {
        // On failure the write transaction is rolled back, not committed, before the error is
        // rethrown.
        FWriteQuery->Close();
        rollbackQuietly(*FWriteTransaction);
        throw;
    }
    FWriteQuery->Close();
    commitIfActive(*FWriteTransaction);
}

// Returns nothing without a connected database. An inactive table with text or a table name is
// prepared first so its field definitions exist; the const_cast is needed because preparation
// changes the table.
void TsCustomTable::GetFieldNames(QStringList& list) const {
    if (!FDatabase || !FDatabase->Connected()) return;
    if (!Active() && (!SQLText().trimmed().isEmpty() || !FTablename.isEmpty()))
        const_cast<TsCustomTable*>(this)->PrepareQuery();
    for (const TFieldDef& d : FieldDefs())
        list << d.Name;
}

namespace {

// A value of the database that memory keeps as it is: the conversion to the field's type
// would give the same value (texts are no longer than their column, numbers fit).
bool isStoredAsRead(TFieldType type, const Variant& v) {
    // The empty text is never kept as read, so an empty string always goes through SetRecordValue.
    static const Variant emptyText{QString()};
    switch (v.type()) {
    case VarType::String:
        return type == ftString && v != emptyText;
    case VarType::Integer:
        return type == ftInteger;
    case VarType::Int64:
        return type == ftLargeint;
    case VarType::Double:
        return type == ftFloat;
    case VarType::DateTime:
        return type == ftDateTime;
    case VarType::Null:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- open and close

void TsCustomTable::DoBeforeOpen() {
    // PrepareQuery must come first: BuildConditions looks up field definitions and FNotNullColumns
    // to build the sort keys. FLocateFields defaults to the key fields, and FReady stays false so
    // FetchNext and FetchPrior read nothing during the base class's open. MasterChanged copies the
    // master's values into the Satzarten parameters before the first statement runs.
    PrepareQuery();
    BuildConditions(FReadQuery->OrderClause());
    FLocateFields = FKeyFields;
    FReady = false;
    MasterChanged(nullptr);
    TkbmCustomMemTable::DoBeforeOpen();
}

void TsCustomTable::DoAfterOpen() {
    // A table that cannot read its first rows is closed again, never left half open.
    try {
        AfterOpenSteps();
    } catch (...) {
        FInternalRefreshing = false;
        try {
            Close();
        } catch (const Exception&) {
        }
        throw;
    }
}

void TsCustomTable::AfterOpenSteps() {
    // Keeps InternalRefresh from rereading while the base class opens and the first records are
    // read.
    FInternalRefreshing = true;
    TkbmCustomMemTable::DoAfterOpen();
    BuildWriteStatements();
    FReady = true;
    FEndReached = false;
    FStartReached = false;
    if (TField* f = FindField(QStringLiteral("DB_KEY"))) f->SetVisible(false);
    // A pending locate runs only when its fields are known and there are sort keys to read by;
    // otherwise the table opens at its first record.
    if (FOpenOption == poLocate) {
        if (!FPendingLocateFields.isEmpty() && !FSortKeys.empty())
            Locate(FPendingLocateFields, FPendingLocateValues, FLocateOptions);
        else
            FOpenOption = poFirst;
    }
    // Without sort keys there is no reversed statement, so poLast also falls back to the first
    // record.
    if (FOpenOption != poFirst) {
        if (FSortKeys.empty())
            FOpenOption = poFirst;
        else if (FOpenOption == poLast)
            Last();
    }
    if (FOpenOption == poFirst) First();
    FInternalRefreshing = false;
}

// Ends the read transaction before closing its query and the write transaction before its query.
// Then all three query handles are freed, and the cursor direction is reset so no paging call
// keeps reading a closed cursor.
void TsCustomTable::InternalClose() {
    // Closing always completes; a failed commit of reading work is only rolled back.
    const auto finish = [](TpFIBTransaction& tr) {
        try {
            commitIfActive(tr);
        } catch (const Exception&) {
            rollbackQuietly(tr);
        }
    };
    finish(*FReadTransaction);
    FReadQuery->Close();
    FReadQuery->FreeHandle();
    finish(*FWriteTransaction);
    FWriteQuery->Close();
    FWriteQuery->FreeHandle();
    FRowQuery->FreeHandle();
    FReady = false;
    FCursorDirection = TsCursorDirection::None;
    TkbmCustomMemTable::InternalClose();
    FieldDefs().Clear();
    FFieldColumns.clear();
}

// Fields without a mapped column, or whose column lies beyond the query's columns, get NULL. Blob
// fields are stored from the column's bytes. Values already in the field's type are moved in as
// they are, and the rest are converted by SetRecordValue.
std::unique_ptr<TkbmRecord> TsCustomTable::RecordFrom(const TFIBQuery& query) const {
    // Every value is set below, so a dropped record serves as it is.
    auto record = ReuseRecord();
    const int n = query.FieldCount();
    for (int fi = 0; fi < FieldCount(); ++fi) {
        Variant& slot = record->Values[static_cast<size_t>(fi)];
        const int col = fi < static_cast<int>(FFieldColumns.size())
                            ? FFieldColumns[static_cast<size_t>(fi)]
                            : -1;
        if (col < 0 || col >= n) {
            slot = Variant::Null();
            continue;
        }
        const TField& f = Fields(fi);
        if (f.DataType() == ftBlob) {
            SetRecordBlob(*record, f, query.Fields(col).AsBytes());
            continue;
        }
        Variant v = query.Fields(col).AsVariant();
        if (isStoredAsRead(f.DataType(), v))
            slot = std::move(v);
        else
            SetRecordValue(*record, f, v);
    }
    return record;
}

// The current position index is saved and set again after the store changes, so a row added at the
// front takes index 0 and the cursor index stays where it was. An append clears FLastGroupWhole
// and a front insert clears FFirstGroupWhole. ClearModified keeps the loaded row from counting as
// a change, and OnCalcRecord runs once per loaded row.
void TsCustomTable::LoadRow(bool append) {
    const int position = CurrentPosition();
    // The store is unlocked on both paths, including when reading or adding the record throws.
    LockStore();
    try {
        auto record = RecordFrom(*FReadQuery);
        if (append) {
            AddRecordAtEnd(std::move(record));
            FLastGroupWhole = false;
        } else {
            AddRecordAtFront(std::move(record));
            FFirstGroupWhole = false;
        }
        ClearModified();
    } catch (...) {
        UnlockStore();
        throw;
    }
    UnlockStore();
    SetCurrentPosition(position);
    if (OnCalcRecord) OnCalcRecord(*this);
}

void TsCustomTable::RefreshBuffers() {
    // The flag makes the InternalRefresh triggered by Refresh return at once; it is cleared again
    // even when Refresh throws.
    FInternalRefreshing = true;
    try {
        Refresh();
    } catch (...) {
        FInternalRefreshing = false;
        throw;
    }
    FInternalRefreshing = false;
}

void TsCustomTable::Post() {
    // While set, FetchFirst and FetchLast only move within memory and read nothing, so posting
    // does not replace the window.
    FInPost = true;
    try {
        TkbmCustomMemTable::Post();
    } catch (...) {
        FInPost = false;
        throw;
    }
    FInPost = false;
}

// Copies up to eleven master values into the Satzarten parameters named in FDetailfields, pairing
// names by their place in the two semicolon lists. Pairing stops at the first empty master name
// and skips master fields that are missing or NULL. Values are compared as text, and an active
// table rereads from its start only when some parameter changed.
void TsCustomTable::MasterChanged(TDataLink*) {
    TDataSource* source = MasterSource();
    if (!source || !source->DataSet() || !source->DataSet()->Active()) return;
    if (MasterFields.isEmpty() || FDetailfields.isEmpty()) return;
    const TDataSet& master = *source->DataSet();
    bool changed = false;
    for (int i = 0; i <= 10; ++i) {
        const QString masterName = TextItem(MasterFields, i, u';', true);
        if (masterName.isEmpty()) break;
        const TField* mf = master.FindField(masterName);
        if (!mf) continue;
        const QString detailName = TextItem(FDetailfields, i, u';', true);
        if (detailName.isEmpty()) continue;
        TParam* p = FSatzarten.FindParam(detailName);
        if (!p || mf->IsNull()) continue;
        if (p->AsString() != mf->AsString()) {
            p->SetValue(mf->AsVariant());
            changed = true;
        }
    }
    if (changed && Active()) RestartFromFirst();
}

// Runs the statement text once in the read transaction, committing on success and rolling back on
// failure. Every parameter takes its value from FParams by name.
void TsCustomTable::ExecSQL() {
    CheckDatabase();
    if (!FReadTransaction->Active()) FReadTransaction->StartTransaction();
    // The read query runs the statement: an open table's cursor is gone afterwards.
    FCursorDirection = TsCursorDirection::None;
    try {
        FReadQuery->setSQL(SQLText());
        for (const QString& name : FReadQuery->ParamNames())
            FReadQuery->ParamByName(name).setValue(FParams.ParamByName(name).Value());
        ExecuteWithWaitCursor(*FReadQuery);
        commitIfActive(*FReadTransaction);
    } catch (...) {
        rollbackQuietly(*FReadTransaction);
        throw;
    }
}

// ---- write statements, built after every open

QString TsCustomTable::BuildRowCondition() const {
    QStringList terms;
    QStringList keyNames;
    if (FieldDefs().IndexOf(QStringLiteral("DB_KEY")) >= 0) {
        terms << QStringLiteral("RDB$DB_KEY = :DB_KEY");
    } else {
        // A column that may hold NULL still names its row when it does.
        const auto term = [this](const QString& n) {
            return n +
                   (FNotNullColumns.contains(n, Qt::CaseInsensitive)
                        ? QStringLiteral("= :P$W$")
                        : QStringLiteral(" is not distinct from :P$W$")) +
                   n;
        };
        for (const QString& part : FKeyFields.split(u';', Qt::SkipEmptyParts)) {
            const QString n = part.trimmed();
            if (n.isEmpty()) continue;
            keyNames << n;
            terms << term(n);
        }
        if (terms.isEmpty())
            for (const TFieldDef& d : FieldDefs())
                if (!IsBlobType(d.DataType)) terms << term(d.Name);
    }
    for (const TParam& p : FSatzarten) {
        if (FieldDefs().IndexOf(p.Name) < 0) continue;
        if (keyNames.contains(p.Name, Qt::CaseInsensitive)) continue;
        terms << p.Name + QStringLiteral("= :") + p.Name;
    }
    return terms.join(QStringLiteral(" and "));
}

// Clears all write statements and, when there is a table name, builds them again. Columns come
// from the field definitions minus DB_KEY and the read-only columns, which are read only when
// FWriteOption is set. Fields ID and NAME of table T give "Insert into T(ID,NAME) Values (:ID,
// :NAME)" and "Update T set ID = :ID,NAME = :NAME where ..." with the row condition.
void TsCustomTable::BuildWriteStatements() {
    FInsertSQL.clear();
    FUpdateSQL.clear();
    FDeleteSQL.clear();
    FRowCondition.clear();
    if (FTablename.isEmpty()) return;
    if (FWriteOption) ReadColumnRules(FTablename);
    QStringList columns, sets;
    for (const TFieldDef& d : FieldDefs()) {
        if (d.Name.compare(QStringLiteral("DB_KEY"), Qt::CaseInsensitive) == 0) continue;
        if (FReadOnlyColumns.contains(d.Name, Qt::CaseInsensitive)) continue;
        columns << d.Name;
        sets << d.Name + QStringLiteral(" = :") + d.Name;
    }
    FRowCondition = BuildRowCondition();
    FInsertSQL = QStringLiteral("Insert into ") + FTablename + u'(' + columns.join(u',') +
                 QStringLiteral(") Values (:") + columns.join(QStringLiteral(", :")) + u')';
    FUpdateSQL = QStringLiteral("Update ") + FTablename + QStringLiteral(" set ") +
                 sets.join(u',') + QStringLiteral(" where ") + FRowCondition;
    FDeleteSQL =
        QStringLiteral("Delete from ") + FTablename + QStringLiteral(" where ") + FRowCondition;
    // The record to edit is read again by the condition its update will name.
    TFIBConditions& row = FRowQuery->Conditions();
    row.CancelApply();
    row.Clear();
    // The row query reads the base statement restricted by the enabled ROW condition, so it finds
    // exactly the rows the update and delete statements address.
    FRowQuery->setDatabase(FDatabase);
    FRowQuery->setSQL(FBaseSQL);
    row.AddCondition(QStringLiteral("ROW"), FRowCondition, true);
    row.Apply();
}

// ---- the published form

const QStringList& TsTable::PublishedProperties() {
    using namespace Qt::StringLiterals;
    // Names shown as published properties, event names included. GetPropertyValue and
    // SetPropertyValue handle only the simple values and throw for the others, such as the events,
    // MasterSource and Satzarten.
    static const QStringList names = {u"FetchMaxRecords"_s, u"Version"_s,
                                      u"Active"_s,          u"Detailfields"_s,
                                      u"MasterFields"_s,    u"MasterSource"_s,
                                      u"Satzarten"_s,       u"SQL"_s,
                                      u"KeyFields"_s,       u"openOption"_s,
                                      u"ReadOnly"_s,        u"Filter"_s,
                                      u"Filtered"_s,        u"MatchcodeKeyfields"_s,
                                      u"BeforeOpen"_s,      u"AfterOpen"_s,
                                      u"BeforeClose"_s,     u"AfterClose"_s,
                                      u"BeforeInsert"_s,    u"AfterInsert"_s,
                                      u"BeforeEdit"_s,      u"AfterEdit"_s,
                                      u"BeforePost"_s,      u"AfterPost"_s,
                                      u"BeforeCancel"_s,    u"AfterCancel"_s,
                                      u"BeforeDelete"_s,    u"AfterDelete"_s,
                                      u"BeforeScroll"_s,    u"AfterScroll"_s,
                                      u"BeforeRefresh"_s,   u"AfterRefresh"_s,
                                      u"OnNewRecord"_s,     u"OnDeleteError"_s,
                                      u"OnEditError"_s,     u"OnPostError"_s,
                                      u"Bufferchunks"_s,    u"Tablename"_s,
                                      u"WriteOption"_s,     u"InsertOption"_s,
                                      u"OnlyModified"_s,    u"Locking"_s,
                                      u"Defaultfields"_s,   u"ShowMessages"_s,
                                      u"Sessionname"_s,     u"UniDirectional"_s,
                                      u"AutoRefresh"_s,     u"OnPostSql"_s,
                                      u"OnCalcRecord"_s};
    return names;
}

namespace {
// Compares property names ignoring case, so "active" and "Active" name the same property.
bool is(const QString& a, const char16_t* b) {
    return a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}
} // namespace

// Returns the property named n, matched without case; any name not listed here throws
// EDatabaseError.
Variant TsTable::GetPropertyValue(const QString& n) const {
    if (is(n, u"FetchMaxRecords")) return FetchMaxRecords();
    if (is(n, u"Version")) return Version();
    if (is(n, u"Active")) return Active();
    if (is(n, u"Detailfields")) return Detailfields();
    if (is(n, u"MasterFields")) return MasterFields;
    if (is(n, u"SQL")) return SQLText();
    if (is(n, u"KeyFields")) return KeyFields();
    if (is(n, u"openOption")) return static_cast<int>(openOption());
    if (is(n, u"ReadOnly")) return ReadOnly();
    if (is(n, u"Filter")) return Filter();
    if (is(n, u"Filtered")) return Filtered();
    if (is(n, u"MatchcodeKeyfields")) return MatchcodeKeyfields();
    if (is(n, u"Bufferchunks")) return Bufferchunks();
    if (is(n, u"Tablename")) return Tablename();
    if (is(n, u"WriteOption")) return WriteOption();
    if (is(n, u"InsertOption")) return InsertOption();
    if (is(n, u"OnlyModified")) return OnlyModified();
    if (is(n, u"Locking")) return Locking();
    if (is(n, u"Defaultfields")) return Defaultfields();
    if (is(n, u"ShowMessages")) return ShowMessages();
    if (is(n, u"Sessionname")) return Sessionname();
    if (is(n, u"UniDirectional")) return UniDirectional();
    if (is(n, u"AutoRefresh")) return AutoRefresh();
    throw EDatabaseError(QStringLiteral("Eigenschaft '%1' ist kein einfacher Wert").arg(n));
}

// Sets the property named n from v, converting v to the property's type; unknown names throw
// EDatabaseError.
void TsTable::SetPropertyValue(const QString& n, const Variant& v) {
    if (is(n, u"FetchMaxRecords")) return SetFetchMaxRecords(v.toInt());
    if (is(n, u"Version")) return SetVersion(v.toString());
    if (is(n, u"Active")) return SetActive(v.toBool());
    if (is(n, u"Detailfields")) return SetDetailfields(v.toString());
    if (is(n, u"MasterFields")) {
        MasterFields = v.toString();
        return;
    }
    if (is(n, u"SQL")) return SetSQLText(v.toString());
    if (is(n, u"KeyFields")) return SetKeyFields(v.toString());
    if (is(n, u"openOption")) {
        const int o = v.toInt();
        // Values outside poFirst to poLocate are rejected before they are cast to the enumeration.
        if (o < poFirst || o > poLocate)
            throw EDatabaseError(QStringLiteral("Ungültiger Wert für openOption: %1").arg(o));
        return SetopenOption(static_cast<TsOpenOption>(o));
    }
    if (is(n, u"ReadOnly")) return SetReadOnly(v.toBool());
    if (is(n, u"Filter")) return SetFilterText(v.toString());
    if (is(n, u"Filtered")) return SetFiltered(v.toBool());
    if (is(n, u"MatchcodeKeyfields")) return SetMatchcodeKeyfields(v.toString());
    if (is(n, u"Bufferchunks")) return SetBufferchunks(v.toInt());
    if (is(n, u"Tablename")) return SetTablename(v.toString());
    if (is(n, u"WriteOption")) return SetWriteOption(v.toBool());
    if (is(n, u"InsertOption")) return SetInsertOption(v.toBool());
    if (is(n, u"OnlyModified")) return SetOnlyModified(v.toBool());
    if (is(n, u"Locking")) return SetLocking(v.toBool());
    if (is(n, u"Defaultfields")) return SetDefaultfields(v.toString());
    if (is(n, u"ShowMessages")) return SetShowMessages(v.toBool());
    if (is(n, u"Sessionname")) return SetSessionname(v.toString());
    if (is(n, u"UniDirectional")) return SetUniDirectional(v.toBool());
    if (is(n, u"AutoRefresh")) return SetAutoRefresh(v.toBool());
    throw EDatabaseError(QStringLiteral("Eigenschaft '%1' ist kein einfacher Wert").arg(n));
}

} // namespace quandor
