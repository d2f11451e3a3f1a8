#pragma once

#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/firebird/query.h"
#include "platform/rtl/stringlist.h"

#include <functional>
#include <memory>
#include <vector>

namespace quandor {

enum TsOpenOption { poFirst, poLast, poLocate };

// Called with the write statement just before it runs; may replace it.
using TsPostSQL = std::function<void(TDataSet& table, QString& statement)>;

enum class TsCursorDirection { None, Forward, Backward };
enum class TsFetchMode { Page, Locate, Reload };

// One sort key of the read statement. The engine sorts NULL below every value (first when
// ascending, last when descending); a text key's NULL and empty text are one group in memory.
struct TsSortKey {
    QString Name;
    bool Descending = false;
    bool Nullable = true; // as the result column's metadata says
    bool Text = false;
    int Field = -1; // index of its field
};

// The position conditions of the read statement: rows after, before, or at and after the
// position values in key order.
enum class TsPosition { Next, Prior, Locate };

// A dataset over one Firebird table (or select) that keeps only a window of its rows in
// memory. Rows come one by one through an open cursor; a new statement positioned by the
// key values of a record in memory replaces the cursor when the consumer jumps or turns
// beyond memory.
class TsCustomTable : public TkbmCustomMemTable {
  public:
    TsCustomTable();
    ~TsCustomTable() override;

    // ---- connection
    TpFIBDatabase* Database() const { return FDatabase; }
    // Binds the statements and transactions to the connection. An open table is closed first
    // (its cursor belongs to the old connection) and read again from the new one when that
    // is connected.
    void SetDatabase(TpFIBDatabase* db);

    // ---- properties
    int FetchMaxRecords() const { return FFetchMaxRecords; }
    void SetFetchMaxRecords(int v) { FFetchMaxRecords = v; }
    QString Version() const { return QStringLiteral("1.10"); }
    void SetVersion(const QString&) {}
    QString Detailfields() const { return FDetailfields; }
    void SetDetailfields(const QString& v) { FDetailfields = v; }
    TParams& Satzarten() { return FSatzarten; }
    const TParams& Satzarten() const { return FSatzarten; }
    void SetSatzarten(const TParams& v) { FSatzarten.Assign(v); }
    // Lines changed directly keep the table open; SetSQLText closes it for a new text.
    TStringList& SQL() { return FSQL; }
    const TStringList& SQL() const { return FSQL; }
    QString SQLText() const;
    void SetSQLText(const QString& text);
    void SetSQL(const TStringList& lines) { SetSQLText(lines.lines().join(u'\n')); }
    QString KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& v) { FKeyFields = v; }
    TsOpenOption openOption() const { return FOpenOption; }
    void SetopenOption(TsOpenOption v) { FOpenOption = v; }
    // The condition is SQL for the database; the memory table's own filter is not used.
    QString Filter() const { return FFilter; }
    void SetFilterText(const QString& text) override;
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value) override;
    QString MatchcodeKeyfields() const { return FMatchcodeKeyfields; }
    void SetMatchcodeKeyfields(const QString& v) { FMatchcodeKeyfields = v; }
    int Bufferchunks() const { return FBufferchunks; }
    void SetBufferchunks(int v) { FBufferchunks = v; }
    QString Tablename() const { return FTablename; }
    void SetTablename(const QString& v) { FTablename = v; }
    bool WriteOption() const { return FWriteOption; }
    void SetWriteOption(bool v) { FWriteOption = v; }
    bool InsertOption() const { return FInsertOption; }
    void SetInsertOption(bool v) { FInsertOption = v; }
    bool OnlyModified() const { return FOnlyModified; }
    void SetOnlyModified(bool v) { FOnlyModified = v; }
    bool Locking() const { return FLocking; }
    void SetLocking(bool v) { FLocking = v; }
    QString Defaultfields() const { return FDefaultfields; }
    void SetDefaultfields(const QString& v) { FDefaultfields = v; }
    bool ShowMessages() const { return FShowMessages; }
    void SetShowMessages(bool v) { FShowMessages = v; }
    QString Sessionname() const { return FSessionname; }
    void SetSessionname(const QString& v) { FSessionname = v; }
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool v) { FUniDirectional = v; }
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool v) { FAutoRefresh = v; }
    TsPostSQL OnPostSql;
    TDataSetNotifyEvent OnCalcRecord;

    // Parameters of the SQL text; callers set their values.
    TParams& Params() { return FParams; }

    // ---- operations
    void ExecSQL();
    void GetFieldNames(QStringList& list) const override;
    void RefreshBuffers();
    bool IsSequenced() const override { return false; }
    void Post() override;
    bool Locate(const QString& keyFields, const Variant& keyValues,
                TLocateOptions options) override;
    bool HasFields(const QString& fieldNames) const;

    // ---- matchcode
    void SetMatchcode(const QString& specs, const QString& text, QChar partSeparator = u'-',
                      QChar valueSeparator = u';');
    // Arguments left out take the table's current values.
    QString BuildMatchcodeCondition() const;
    QString BuildMatchcodeCondition(const QString& specs, const QString& text, QChar partSeparator,
                                    QChar valueSeparator) const;
    QString MatchcodeText() const { return FMatchcodeText; }
    QChar MatchSeparator() const { return FMatchSeparator; }
    QChar ValueSeparator() const { return FValueSeparator; }

    // ---- reading state (for the report components and diagnostics)
    const std::vector<TsSortKey>& SortKeys() const { return FSortKeys; }
    const QString& BaseSQL() const { return FBaseSQL; }
    bool Ready() const { return FReady; }
    bool EndReached() const { return FEndReached; }
    bool StartReached() const { return FStartReached; }
    TsCursorDirection CursorDirection() const { return FCursorDirection; }
    int MemoryRecordCount() const { return RecordStoreCount(); }
    TFIBQuery& ReadQuery() { return *FReadQuery; }
    TFIBQuery& WriteQuery() { return *FWriteQuery; }
    TpFIBTransaction& ReadTransaction() { return *FReadTransaction; }
    TpFIBTransaction& WriteTransaction() { return *FWriteTransaction; }
    const TStringList& IndexCache() const { return FIndexCache; }
    QString InsertSQL() const { return FInsertSQL; }
    QString UpdateSQL() const { return FUpdateSQL; }
    QString DeleteSQL() const { return FDeleteSQL; }
    QString RowCondition() const { return FRowCondition; }

    // ---- statement preparation and paging (also used by the writing steps)
    void CheckDatabase();
    void ParseParams();
    void PrepareQuery();
    QString ReadIndexKey(const QString& tableName);
    // Columns of the table that generated statements must not write: computed columns and
    // read-only view columns; and the columns a trigger or identity fills when left NULL.
    void ReadColumnRules(const QString& tableName);
    const QStringList& ReadOnlyColumns() const { return FReadOnlyColumns; }
    const QStringList& TriggerColumns() const { return FTriggerColumns; }
    void BuildConditions(const QString& orderText);
    QString BuildOrderBy(bool reverse) const;
    // The condition for position values in key order (one per sort key; NULL-aware). Without
    // values, the text for values that are all present.
    QString PositionCondition(TsPosition kind, const std::vector<Variant>& values = {}) const;
    bool FindPagePosition(bool forward, int& position, int& skip) const;
    bool KeyDiffers(int index) const;
    // The value of a record in memory as the field's type gives it; Null when there is none.
    Variant RecordValue(int index, const QString& fieldName) const;
    Variant RecordValue(int index, const TField& field) const;
    Variant KeyValue(int index, const TsSortKey& key) const;
    bool FetchPage(bool forward, bool reverse, TsFetchMode mode, bool positioned);
    void BuildWriteStatements();
    QString BuildRowCondition() const;

    // ---- writing, locks, numbering, direct statements, lookup
    bool IsKeyField(const QString& fieldName) const;
    void BindWriteParams();
    QString LockReference() const { return FLockReference; }
    bool LockRecord(const QString& datei, const QString& referenz);
    bool ReleaseLock(const QString& datei, const QString& referenz);
    bool InsertNewRecord(const QString& keyField, QString& value);
    // The first row of a select as a named row, else the empty text.
    void RunStatement(const QString& statement, const QString& paramNames, Variant& result,
                      const Variant& values);
    Variant Lookup(const QString& keyFields, const Variant& keyValues,
                   const QString& resultFields) override;
    Variant ConvertKeyValue(const QString& fieldName, const Variant& value) const;

  protected:
    // Runs a statement with the SQL-wait cursor shown, restoring the previous cursor also
    // when it fails.
    void ExecuteWithWaitCursor(TFIBQuery& query);
    // The execution itself; a seam for tests.
    virtual void RunQuery(TFIBQuery& query) { query.ExecQuery(); }

    void LoadRow(bool append);
    // The current row of a query over the read statement's columns, as memory keeps it.
    std::unique_ptr<TkbmRecord> RecordFrom(const TFIBQuery& query) const;
    void FetchFirst();
    void FetchLast();
    bool FetchNext();
    bool FetchPrior();
    void TrimBuffer(bool appended);

    // dataset and memory-table steps
    void Loaded() override;
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void MoveToFirst() override { FetchFirst(); }
    void MoveToLast() override { FetchLast(); }
    bool MoveToNext(bool) override { return FetchNext(); }
    bool MoveToPrior(bool) override { return FetchPrior(); }
    void MasterChanged(TDataLink* sender) override;
    void MasterDisabled(TDataLink*) override {}
    void InternalPost() override;
    void InternalDelete() override;
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterInsert() override;

  private:
    void AfterOpenSteps();
    void BindReadParams();
    std::vector<Variant> PositionValues(int position, TsFetchMode mode) const;
    void EmptyMemory();
    bool AtLastInMemory() const;
    void RereadWindow();
    void ReadFromStart();
    // Re-reads from the first row after the conditions changed and shows it.
    void RestartFromFirst();
    void CheckKeyRow();
    QString PostStatement() const;
    // Binds a statement about the current record: record kinds, old and current field
    // values, and with `readParams` also the parameters of the read statement.
    void BindRecordParams(TFIBQuery& query, bool readParams);
    void ReleaseHeldLock();
    QString CurrentLockReference() const;
    void RereadLockedRecord();

    TpFIBDatabase* FDatabase = nullptr;
    std::unique_ptr<TpFIBTransaction> FReadTransaction;
    std::unique_ptr<TFIBQuery> FReadQuery;
    std::unique_ptr<TpFIBTransaction> FWriteTransaction;
    std::unique_ptr<TFIBQuery> FWriteQuery;
    // The row of the record to edit, read again by the row condition (in WriteTransaction).
    std::unique_ptr<TFIBQuery> FRowQuery;
    TParams FParams;
    std::vector<int> FFieldColumns; // field index -> result column
    TStringList FIndexCache;
    std::vector<TsSortKey> FSortKeys;
    std::vector<Variant> FPositionValues; // of the statement being read, per sort key
    QStringList FNotNullColumns;
    QStringList FReadOnlyColumns;
    QStringList FTriggerColumns;
    QString FBaseSQL;
    QString FInsertSQL, FUpdateSQL, FDeleteSQL, FRowCondition;
    QString FMatchcodeText;
    QChar FMatchSeparator = u'-';
    QChar FValueSeparator = u';';
    QString FLocateFields;
    Variant FLocateValues;
    TLocateOptions FLocateOptions = 0;
    QString FPendingLocateFields;
    Variant FPendingLocateValues;
    QString FLockReference;
    bool FLockHeld = false; // a lock taken by this table and not yet given back
    bool FReady = false;
    bool FEndReached = false;
    bool FStartReached = false;
    TsCursorDirection FCursorDirection = TsCursorDirection::None;
    bool FInPost = false;
    bool FInternalRefreshing = false;
    // Whether the first (last) record in memory begins (ends) its key group in the table;
    // lets a move beyond memory continue when memory holds one key group only.
    bool FFirstGroupWhole = false;
    bool FLastGroupWhole = false;

    int FFetchMaxRecords = 20;
    QString FDetailfields;
    TParams FSatzarten;
    TStringList FSQL;
    QString FKeyFields;
    TsOpenOption FOpenOption = poFirst;
    QString FFilter;
    bool FFiltered = false;
    QString FMatchcodeKeyfields;
    int FBufferchunks = 20;
    QString FTablename;
    bool FWriteOption = true;
    bool FInsertOption = true;
    bool FOnlyModified = true;
    bool FLocking = true;
    QString FDefaultfields;
    bool FShowMessages = true;
    QString FSessionname;
    bool FUniDirectional = false;
    bool FAutoRefresh = false;
};

// The published form: the properties in the order they are stored with the component.
class TsTable : public TsCustomTable {
  public:
    TsTable() = default;
    static const QStringList& PublishedProperties();
    // The stored value of a simple property (number, text, switch, open option); events,
    // lists and the master source are set through their own members.
    Variant GetPropertyValue(const QString& name) const;
    void SetPropertyValue(const QString& name, const Variant& value);
};

} // namespace quandor
