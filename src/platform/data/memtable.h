#pragma once

#include "platform/data/dataset.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <deque>
#include <mutex>

namespace quandor {

class TkbmCSVStreamFormat;

// Errors of the in-memory table and its stream formats.
class EMemTableError : public EDatabaseError {
  public:
    using EDatabaseError::EDatabaseError;
};

// One stored record: its values in field order and an identity that survives moves.
struct TkbmRecord {
    std::vector<Variant> Values;
    qint64 Id = -1;
};

// A dataset over records held in memory. A subclass can keep only a window of a larger
// source in the store: it adds records at either end, deletes them at any position and
// decides in the move hooks whether another record is available.
class TkbmCustomMemTable : public TDataSet {
  public:
    static constexpr int MaxFields = 256;

    TkbmCustomMemTable();
    ~TkbmCustomMemTable() override;

    int RecordCount() const override;
    int RecNo() const override;
    void SetRecNo(int value) override;
    bool BookmarkValid(qint64 bookmark) const override;

    void EmptyTable(); // drops every record; the table stays open

    bool Locate(const QString& keyFields, const Variant& keyValues,
                TLocateOptions options) override;
    Variant Lookup(const QString& keyFields, const Variant& keyValues,
                   const QString& resultFields) override;

    // Filter of the form (Field = 'text') or (Field = 'prefix*'); case counts.
    QString Filter() const { return m_filterText; }
    virtual void SetFilterText(const QString& text);
    bool Filtered() const { return m_filtered; }
    virtual void SetFiltered(bool value);

    // Orders the records by one field and keeps that order for posted records.
    void SortOn(const QString& fieldName, bool descending = false);
    void ClearSort();
    QString SortFieldName() const { return m_sortField; }
    bool SortDescending() const { return m_sortDescending; }

    // Master/detail: records whose DetailFields equal the master's MasterFields (";" lists).
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    QString MasterFields;
    QString DetailFields;

    // Index definitions read from a CSV text are kept and written back unchanged.
    QStringList IndexDefs;

    void SaveToStreamViaFormat(QIODevice& stream, TkbmCSVStreamFormat& format);
    void LoadFromStreamViaFormat(QIODevice& stream, TkbmCSVStreamFormat& format);
    QByteArray SaveToByteArray(TkbmCSVStreamFormat& format);
    void LoadFromByteArray(const QByteArray& data, TkbmCSVStreamFormat& format);
    QString SaveToText(TkbmCSVStreamFormat& format);
    void LoadFromText(const QString& text, TkbmCSVStreamFormat& format);

  protected:
    // ---- record store (positions 0 .. RecordStoreCount() - 1, in record order)
    int RecordStoreCount() const { return static_cast<int>(m_records.size()); }
    const TkbmRecord& RecordAt(int pos) const { return *m_records.at(static_cast<size_t>(pos)); }
    // The cursor: -1 before the first record, RecordStoreCount() after the last.
    int CurrentPosition() const { return m_cur; }
    void SetCurrentPosition(int pos);
    std::unique_ptr<TkbmRecord> AllocRecord() const; // all fields Null
    // For a caller that sets every value: the last deleted record as it is (the caller's
    // assignments replace its values), else a new one of Nulls.
    std::unique_ptr<TkbmRecord> ReuseRecord() const;
    void SetRecordValue(TkbmRecord& record, const TField& field, const Variant& value) const;
    void SetRecordBlob(TkbmRecord& record, const TField& field, const QByteArray& bytes) const;
    // Adding and deleting keep the cursor on the record it stood on.
    void AddRecordAtEnd(std::unique_ptr<TkbmRecord> record);
    void AddRecordAtFront(std::unique_ptr<TkbmRecord> record);
    void DeleteRecordAt(int pos);
    // New values for the record at pos; it keeps its identity (bookmark).
    void SetRecordValuesAt(int pos, std::vector<Variant> values);
    void ClearStore();               // drops all records without touching the record buffers
    int PositionOf(qint64 id) const; // -1 when not stored; searches outward from the cursor

    // ---- per-field modified flags (set by assignments during edit or insert)
    bool FieldModified(int fieldIndex) const;
    void SetFieldModified(int fieldIndex, bool value);
    void ClearModified();

    // ---- store lock
    void LockStore() { m_storeLock.lock(); }
    void UnlockStore() { m_storeLock.unlock(); }

    // ---- move hooks; next and prior answer whether a record is now current
    virtual void MoveToFirst();
    virtual void MoveToLast();
    virtual bool MoveToNext(bool filtered);
    virtual bool MoveToPrior(bool filtered);
    virtual void MasterChanged(TDataLink* sender);
    virtual void MasterDisabled(TDataLink* sender);

    // ---- dataset operations
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override { MoveToFirst(); }
    void InternalLast() override { MoveToLast(); }
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
    bool InternalGotoBookmark(qint64 bookmark) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void DoBeforeInsert() override;
    void FieldChanged(TField& field) override;

    // Whether the record passes the master/detail link and, when filtered, the filter.
    bool AcceptRecord(const TkbmRecord& record, bool filtered) const;
    // The record number that was current when the last insert or append began.
    int InsertRecNo() const;

  private:
    friend class TkbmCSVStreamFormat;
    class MasterLink;

    struct FilterRule {
        int field = -1;
        QString text;
        bool prefix = false;
    };
    FilterRule ParseFilter(const QString& text) const;
    int SortedPosition(const TkbmRecord& record) const;
    bool Restricted() const; // a filter or master link hides records
    int RecNoOf(qint64 bookmark) const;
    void ApplySort();
    bool Matches(const TkbmRecord& record, const std::vector<const TField*>& fields,
                 const std::vector<Variant>& values, TLocateOptions options) const;
    int FindRecord(const QString& keyFields, const Variant& keyValues,
                   TLocateOptions options) const;

    std::deque<std::unique_ptr<TkbmRecord>> m_records;
    // The last deleted record, handed out again by AllocRecord and ReuseRecord: a window that
    // drops a record for every one it reads allocates none.
    mutable std::unique_ptr<TkbmRecord> m_spareRecord;
    int m_cur = -1;
    qint64 m_nextId = 1;
    std::vector<bool> m_modifiedFlags;
    std::recursive_mutex m_storeLock;
    QString m_filterText;
    bool m_filtered = false;
    FilterRule m_filter;
    QString m_sortField;
    bool m_sortDescending = false;
    std::unique_ptr<MasterLink> m_masterLink;
    qint64 m_insertBookmark = -1;
};

class TkbmMemTable : public TkbmCustomMemTable {
  public:
    using TkbmCustomMemTable::TkbmCustomMemTable;
};

} // namespace quandor
