#pragma once

#include "platform/data/fields.h"

#include <deque>
#include <functional>

namespace quandor {

class TDataSet;
class TDataSource;
class TDataLink;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TDataEvent {
    deFieldChange,     // a field of the current record was assigned
    deRecordChange,    // the current record changed in place (edit started, cancelled)
    deDataSetChange,   // the whole window of records changed
    deDataSetScroll,   // the current record moved
    deLayoutChange,    // fields changed visibility
    deUpdateRecord,    // controls must write their pending input into the fields
    deUpdateState,     // the state (inactive, browse, edit, insert) changed
    deCheckBrowseMode, // the dataset is about to leave the current record
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

enum TBookmarkFlag { bfCurrent, bfEOF, bfInserted };

// A copy of one record as a control sees it. Edits go into the buffer and reach the record
// store at post.
struct TRecordBuffer {
    std::vector<Variant> Values;
    std::vector<Variant> OldValues; // while editing: the values before the edit
    qint64 Bookmark = -1;           // identity of the stored record, -1 for a new one
    TBookmarkFlag Flag = bfCurrent;
    qint64 InsertBefore = -1; // new record: stored before this record (-1: at the end)
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, const Exception&, TDataAction&)>;

// A cursor over records with a window of record buffers (as many as the linked controls
// need, at least one), a state machine and events. Subclasses supply the records through the
// Internal... operations and GetRecord.
class TDataSet {
  public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name;

    // Lifecycle
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    // Read from a form or report file: Loaded() runs once the properties are in.
    void BeginLoad() { m_loading = true; }
    void EndLoad();
    bool IsLoading() const { return m_loading; }

    // Navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_buffers.empty(); }
    virtual int RecordCount() const { return 0; }
    virtual int RecNo() const { return -1; } // 1-based; -1 when unknown
    virtual void SetRecNo(int) {}
    virtual bool IsSequenced() const { return true; }
    qint64 GetBookmark() const; // -1 when there is no current record
    void GotoBookmark(qint64 bookmark);
    virtual bool BookmarkValid(qint64) const { return false; }

    // Editing
    void Append();
    void Insert();
    void Edit();
    virtual void Post();
    void Cancel();
    void Delete();
    void Refresh();
    void CheckBrowseMode();
    void UpdateRecord(); // asks controls to write pending input
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return !m_readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }

    virtual bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options);
    virtual Variant Lookup(const QString& keyFields, const Variant& keyValues,
                           const QString& resultFields);

    // Controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Fields
    TFieldDefs& FieldDefs() { return m_fieldDefs; }
    const TFieldDefs& FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField& Fields(int index) const { return *m_fields.at(static_cast<size_t>(index)); }
    TField* FindField(const QString& name) const;   // case ignored
    TField& FieldByName(const QString& name) const; // EDatabaseError when missing
    virtual void GetFieldNames(QStringList& list) const;

    // Record buffers: a linked grid asks for as many as it shows rows.
    int BufferCount() const { return m_bufferCount; }
    int BufferedRecordCount() const { return static_cast<int>(m_buffers.size()); }
    int ActiveRecord() const { return m_active; }
    // Lets a control read another buffered record (drawing a grid row); no events.
    void SetActiveRecord(int index);

    // Events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

  protected:
    // Cursor operations of the subclass. The cursor may stand before the first record
    // (after InternalFirst) or after the last (after InternalLast).
    // Creates the fields (CreateFields) and leaves the cursor before the first record.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // Sets every member of the buffer: it may still hold an earlier record.
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
    // Puts the cursor on the record with that bookmark; false (cursor unchanged) when gone.
    virtual bool InternalGotoBookmark(qint64 bookmark) = 0;
    virtual void InternalInsert() {}
    virtual void InternalEdit() {}
    virtual void InternalPost() = 0;   // stores the active buffer; sets its bookmark
    virtual void InternalDelete() = 0; // deletes the record under the cursor
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void InternalInitRecord(TRecordBuffer& buffer);
    virtual void Loaded() {}

    virtual void DoBeforeOpen() { fire(BeforeOpen); }
    virtual void DoAfterOpen() { fire(AfterOpen); }
    virtual void DoBeforeClose() { fire(BeforeClose); }
    virtual void DoAfterClose() { fire(AfterClose); }
    virtual void DoBeforeInsert() { fire(BeforeInsert); }
    virtual void DoAfterInsert() { fire(AfterInsert); }
    virtual void DoBeforeEdit() { fire(BeforeEdit); }
    virtual void DoAfterEdit() { fire(AfterEdit); }
    virtual void DoBeforePost() { fire(BeforePost); }
    virtual void DoAfterPost() { fire(AfterPost); }
    virtual void DoBeforeCancel() { fire(BeforeCancel); }
    virtual void DoAfterCancel() { fire(AfterCancel); }
    virtual void DoBeforeDelete() { fire(BeforeDelete); }
    virtual void DoAfterDelete() { fire(AfterDelete); }
    virtual void DoBeforeScroll() { fire(BeforeScroll); }
    virtual void DoAfterScroll() { fire(AfterScroll); }
    virtual void DoBeforeRefresh() { fire(BeforeRefresh); }
    virtual void DoAfterRefresh() { fire(AfterRefresh); }
    virtual void DoOnNewRecord() { fire(OnNewRecord); }

    // A field of the active buffer was assigned (value already stored).
    virtual void FieldChanged(TField& field);

    // Raises for a required field without a value; InternalPost calls it first, so that
    // OnPostError sees the failure.
    void CheckRequiredFields() const;
    void CreateFields(); // one field per definition
    void DestroyFields();
    TRecordBuffer* ActiveBuffer() {
        return m_buffers.empty() ? nullptr : &m_buffers[static_cast<size_t>(m_active)];
    }
    const TRecordBuffer* ActiveBuffer() const {
        return m_buffers.empty() ? nullptr : &m_buffers[static_cast<size_t>(m_active)];
    }
    void ClearBuffers();
    // Re-reads the window around the record with that bookmark (or the current one).
    void Resync();
    void ResyncAt(qint64 bookmark);
    void DataEvent(TDataEvent event, TField* field = nullptr);
    void CheckActive() const;
    // Switch the state without events, e.g. while loading a record from elsewhere.
    TDataSetState SetTempState(TDataSetState state);
    void RestoreState(TDataSetState state) { m_state = state; }

  private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;

    void fire(const TDataSetNotifyEvent& ev) {
        if (ev) ev(*this);
    }
    void SetState(TDataSetState state);
    bool GetNextRecord();
    bool GetPriorRecord();
    void FillBuffers();
    void UpdateCursorPos();
    void CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError);
    void BeginInsertAppend(bool append);
    void UpdateBufferCount();
    Variant GetFieldValue(const TField& field) const;
    // The value in the active buffer; nullptr when there is none.
    const Variant* FieldValueRef(const TField& field) const {
        const TRecordBuffer* b = ActiveBuffer();
        const auto i = static_cast<size_t>(field.Index());
        return b && i < b->Values.size() ? &b->Values[i] : nullptr;
    }
    Variant GetOldFieldValue(const TField& field) const;
    void SetFieldValue(TField& field, const Variant& value);

    TDataSetState m_state = dsInactive;
    TFieldDefs m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::deque<TRecordBuffer> m_buffers;
    TRecordBuffer m_spare; // the next record is read into it; keeps its storage between moves
    int m_active = 0;
    int m_cursorBuf = -1; // buffer whose record the cursor stands on, -1 unknown
    int m_bufferCount = 1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_loading = false;
    int m_disableCount = 0;
    bool m_eventPending = false;
    qint64 m_preInsertBookmark = -1;
    std::vector<TDataSource*> m_sources;
};

// Connects controls to a dataset and tells them when data or state change.
class TDataSource {
  public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    bool AutoEdit = true;
    TDataSetState State() const { return m_dataSet && m_enabled ? m_dataSet->State() : dsInactive; }
    void Edit(); // starts editing when AutoEdit and browsing

    // Field is set for a field change, nullptr when the record or the window changed.
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

  private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* field);
    void NotifyLinks(TDataEvent event, TField* field);
    int MaxBufferCount() const;

    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    std::vector<TDataLink*> m_links;
};

// The tie of one control (a grid, an edit, a detail table) to a data source.
class TDataLink {
  public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    bool Active() const;
    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);
    int RecordCount() const; // buffered records the control can show
    int ActiveRecord() const;
    void SetActiveRecord(int index);

  protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void UpdateData() {}

  private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, TField* field);
    TDataSource* m_source = nullptr;
    int m_bufferCount = 1;
    bool m_wasActive = false;
    bool m_wasEditing = false;
};

} // namespace quandor
