/*
 * Keeps a sliding window of record buffers (m_buffers, at most m_bufferCount) over a cursor that
 * GetRecord and InternalGotoBookmark move. Navigation, Edit, Insert, Post, Cancel and Delete
 * rebuild that window and change state. Events run from TDataSet::DataEvent to each TDataSource
 * and from there to each TDataLink. A source reports the largest buffer count its links ask for,
 * and the dataset sizes its window to the largest of these. m_cursorBuf records which buffer the
 * cursor sits on, or -1 when that is unknown, and UpdateCursorPos must run before any hook that
 * acts on the cursor record.
 */
#include "platform/data/dataset.h"

#include <QVarLengthArray>
#include <algorithm>

namespace quandor {

namespace {

// Marked noreturn, so callers such as FieldByName can dereference right after the check, and
// Locate and Lookup need no return statement.
[[noreturn]] void dbError(const QString& text) {
    throw EDatabaseError(text);
}

} // namespace

TDataSet::TDataSet() = default;

// Clears each source's back-pointer, so a source that outlives the dataset does not keep a
// dangling pointer.
TDataSet::~TDataSet() {
    for (TDataSource* s : m_sources)
        s->m_dataSet = nullptr;
}

void TDataSet::EndLoad() {
    m_loading = false;
    Loaded();
}

// ---- state and events

void TDataSet::SetState(TDataSetState state) {
    // Leaving the state unchanged sends nothing. Any real change resets m_modified, so each edit
    // or insert starts out unmodified.
    if (m_state == state) return;
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

// Switches state without clearing m_modified or sending deUpdateState. It returns the previous
// state so the caller can restore it.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
    const TDataSetState old = m_state;
    m_state = state;
    return old;
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    // While controls are disabled, only deUpdateState gets through. deCheckBrowseMode and
    // deUpdateRecord are dropped without setting the pending flag, so they alone never cause the
    // deDataSetChange sent by EnableControls.
    if (m_disableCount > 0 && event != deUpdateState) {
        if (event != deCheckBrowseMode && event != deUpdateRecord) m_eventPending = true;
        return;
    }
    // A source may detach itself from inside its handler.
    const QVarLengthArray<TDataSource*, 4> sources(m_sources.begin(), m_sources.end());
    // The list is copied, and each source is looked up again before it is called. A source that an
    // earlier handler detached is therefore skipped instead of being called through a stale entry.
    for (TDataSource* s : sources)
        if (std::find(m_sources.begin(), m_sources.end(), s) != m_sources.end())
            s->DataEvent(event, field);
}

void TDataSet::DisableControls() {
    // Calls nest: two DisableControls calls need two EnableControls calls.
    ++m_disableCount;
}

void TDataSet::EnableControls() {
    // An unbalanced call at zero is ignored. Only the outermost call sends one deDataSetChange,
    // and only if some event was suppressed.
    if (m_disableCount == 0) return;
    if (--m_disableCount == 0 && m_eventPending) {
        m_eventPending = false;
        DataEvent(deDataSetChange);
    }
}

void TDataSet::CheckActive() const {
    if (m_state == dsInactive)
        dbError(QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar"));
}

// Runs op until it succeeds. EAbort always propagates, and so does any error when there is no
// handler or the handler leaves the action at daFail. daAbort calls Abort(). Any other action
// makes the loop repeat op.
void TDataSet::CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError) {
    for (;;) {
        try {
            op();
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (!onError) throw;
            TDataAction action = daFail;
            onError(*this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

// ---- fields

void TDataSet::CreateFields() {
    m_fields.clear();
    // Each field gets its def's position as its index. SetFieldValue and GetOldFieldValue use that
    // index into a buffer's Values and OldValues.
    for (int i = 0; i < m_fieldDefs.Count(); ++i)
        m_fields.push_back(std::make_unique<TField>(*this, m_fieldDefs[i], i));
}

void TDataSet::DestroyFields() {
    m_fields.clear();
}

void TDataSet::CheckRequiredFields() const {
    // Throws on the first required field that is null, in field order.
    for (const auto& f : m_fields)
        if (f->Required() && f->IsNull())
            dbError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
}

TField* TDataSet::FindField(const QString& name) const {
    // The name match ignores case, and the first match wins.
    for (const auto& f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f) dbError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return *f;
}

// Appends to the list without clearing it. It takes names from the created fields, or from the
// field defs when no fields exist yet.
void TDataSet::GetFieldNames(QStringList& list) const {
    if (!m_fields.empty()) {
        for (const auto& f : m_fields)
            list << f->FieldName();
    } else {
        for (const auto& d : m_fieldDefs)
            list << d.Name;
    }
}

Variant TDataSet::GetFieldValue(const TField& field) const {
    const Variant* v = FieldValueRef(field);
    return v ? *v : Variant::Null();
}

// Gives Null when there is no record or while inserting. While editing it gives the snapshot Edit
// took. In any other case it gives the current value. For example, after Edit and then setting a
// field from 5 to 7, this returns 5.
Variant TDataSet::GetOldFieldValue(const TField& field) const {
    const TRecordBuffer* b = ActiveBuffer();
    if (!b) return Variant::Null();
    if (m_state == dsInsert) return Variant::Null();
    if (m_state == dsEdit && field.Index() < static_cast<int>(b->OldValues.size()))
        return b->OldValues[static_cast<size_t>(field.Index())];
    return GetFieldValue(field);
}

void TDataSet::SetFieldValue(TField& field, const Variant& value) {
    if (m_state != dsEdit && m_state != dsInsert)
        dbError(QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus"));
    if (field.ReadOnly())
        dbError(QStringLiteral("Feld '%1' kann nicht verändert werden").arg(field.DisplayName()));
    TRecordBuffer* b = ActiveBuffer();
    if (!b) dbError(QStringLiteral("Kein aktueller Datensatz"));
    // The value is coerced to the field's type and size before it is stored. FieldChanged then
    // marks the record modified, which makes CheckBrowseMode post rather than cancel.
    b->Values[static_cast<size_t>(field.Index())] =
        CoerceFieldValue(field.DataType(), field.Size(), value, field.DisplayName());
    FieldChanged(field);
}

void TDataSet::FieldChanged(TField& field) {
    m_modified = true;
    DataEvent(deFieldChange, &field);
}

// ---- buffers

void TDataSet::ClearBuffers() {
    // m_spare is kept for reuse. m_cursorBuf becomes -1 because no buffer is left for the cursor
    // to sit on.
    m_buffers.clear();
    m_active = 0;
    m_cursorBuf = -1;
}

void TDataSet::SetActiveRecord(int index) {
    // An out-of-range index is ignored.
    if (index >= 0 && index < static_cast<int>(m_buffers.size())) m_active = index;
}

// A full window hands the buffer it drops to the next read (m_spare), so that moving row by
// row copies values into storage that is already there instead of allocating it per row.
bool TDataSet::GetNextRecord() {
    // When the cursor is not on the last buffer, it is moved there first, so that gmNext reads the
    // record just after the window.
    if (!m_buffers.empty() && m_cursorBuf != static_cast<int>(m_buffers.size()) - 1)
        InternalGotoBookmark(m_buffers.back().Bookmark);
    if (GetRecord(m_spare, gmNext) != grOK) {
        // After a failed read the cursor no longer matches any buffer.
        m_cursorBuf = -1;
        return false;
    }
    if (static_cast<int>(m_buffers.size()) >= m_bufferCount) {
        TRecordBuffer dropped = std::move(m_buffers.front());
        m_buffers.pop_front();
        m_buffers.push_back(std::move(m_spare));
        m_spare = std::move(dropped);
        // The front is dropped, so m_active moves down one to stay on the same record. With 3
        // buffers A B C and active 1 (B), reading D gives B C D with active 0, still B.
        m_active = std::max(0, m_active - 1);
    } else {
        m_buffers.push_back(std::move(m_spare));
    }
    m_cursorBuf = static_cast<int>(m_buffers.size()) - 1;
    return true;
}

bool TDataSet::GetPriorRecord() {
    // Mirror of GetNextRecord: the cursor is moved to the first buffer so that gmPrior reads the
    // record just before the window.
    if (!m_buffers.empty() && m_cursorBuf != 0) InternalGotoBookmark(m_buffers.front().Bookmark);
    if (GetRecord(m_spare, gmPrior) != grOK) {
        m_cursorBuf = -1;
        return false;
    }
    if (static_cast<int>(m_buffers.size()) >= m_bufferCount) {
        TRecordBuffer dropped = std::move(m_buffers.back());
        m_buffers.pop_back();
        m_buffers.push_front(std::move(m_spare));
        m_spare = std::move(dropped);
    } else {
        m_buffers.push_front(std::move(m_spare));
    }
    // The new buffer at the front shifts every index up one. The clamp keeps m_active inside the
    // window when a full window dropped its last buffer.
    m_active = std::min(m_active + 1, static_cast<int>(m_buffers.size()) - 1);
    m_cursorBuf = 0;
    return true;
}

void TDataSet::FillBuffers() {
    // Reads forward past the window's end first, then backward before its start. It stops when the
    // window is full or both directions run out.
    while (static_cast<int>(m_buffers.size()) < m_bufferCount && GetNextRecord()) {
    }
    while (static_cast<int>(m_buffers.size()) < m_bufferCount && GetPriorRecord()) {
    }
}

void TDataSet::UpdateCursorPos() {
    const TRecordBuffer* b = ActiveBuffer();
    // Repositions only when the cursor is away from the active record. Setting m_cursorBuf to -1
    // beforehand forces the move.
    if (b && m_cursorBuf != m_active) {
        InternalGotoBookmark(b->Bookmark);
        m_cursorBuf = m_active;
    }
}

void TDataSet::Resync() {
    const TRecordBuffer* b = ActiveBuffer();
    ResyncAt(b ? b->Bookmark : -1);
}

void TDataSet::ResyncAt(qint64 bookmark) {
    // The row the current record had on screen, restored below.
    const int row = m_active;
    // A bookmark of -1 keeps the cursor where it already is.
    if (bookmark >= 0) InternalGotoBookmark(bookmark);
    TRecordBuffer cur;
    // Tries the record under the cursor, then the next one, then the prior one. If all three fail,
    // the dataset is shown as empty with both BOF and EOF set.
    if (GetRecord(cur, gmCurrent) != grOK && GetRecord(cur, gmNext) != grOK &&
        GetRecord(cur, gmPrior) != grOK) {
        ClearBuffers();
        m_bof = m_eof = true;
        DataEvent(deDataSetChange);
        return;
    }
    m_buffers.clear();
    m_buffers.push_back(std::move(cur));
    m_active = 0;
    m_cursorBuf = 0;
    // Keep the current record on the row it had, so a grid does not jump.
    while (m_active < row && static_cast<int>(m_buffers.size()) < m_bufferCount &&
           GetPriorRecord()) {
    }
    FillBuffers();
    m_bof = m_eof = false;
    DataEvent(deDataSetChange);
}

void TDataSet::UpdateBufferCount() {
    // The window size is the largest count any source asks for, and at least 1.
    int count = 1;
    for (TDataSource* s : m_sources)
        count = std::max(count, s->MaxBufferCount());
    if (count == m_bufferCount) return;
    m_bufferCount = count;
    // The window is trimmed only while browsing an open dataset. In other states the new size
    // takes effect on the next read.
    if (!Active() || m_state != dsBrowse) return;
    while (static_cast<int>(m_buffers.size()) > m_bufferCount) {
        // Trims from the front while the active record has buffers before it, so that record stays
        // in the window. Otherwise it trims from the back.
        if (m_active > 0) {
            m_buffers.pop_front();
            --m_active;
        } else {
            m_buffers.pop_back();
        }
        m_cursorBuf = -1;
    }
    if (!m_buffers.empty()) FillBuffers();
    DataEvent(deDataSetChange);
}

void TDataSet::InternalInitRecord(TRecordBuffer& buffer) {
    // One Null per field and no snapshot. A bookmark of -1 means no stored record, which is also
    // what GetBookmark reports when there is no buffer.
    buffer.Values.assign(m_fields.size(), Variant::Null());
    buffer.OldValues.clear();
    buffer.Bookmark = -1;
}

// ---- open and close

void TDataSet::Open() {
    if (Active()) return;
    DoBeforeOpen();
    try {
        InternalOpen();
    } catch (...) {
        // A failure in InternalClose is swallowed, so the caller sees the exception from
        // InternalOpen.
        try {
            InternalClose();
        } catch (...) {
        }
        DestroyFields();
        throw;
    }
    ClearBuffers();
    // BOF is set before filling, since the cursor starts before the first record. EOF then holds
    // only when nothing was read.
    m_bof = true;
    m_eof = false;
    SetState(dsBrowse);
    // InternalOpen leaves the cursor before the first record; no move hook runs here.
    FillBuffers();
    m_eof = m_buffers.empty();
    DataEvent(deDataSetChange);
    DoAfterOpen();
    // The scroll hook runs only when there is a current record to scroll to.
    if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::Close() {
    if (!Active()) return;
    DoBeforeClose();
    // The state becomes inactive before the buffers and fields go, so handlers of deUpdateState
    // see a closed dataset.
    SetState(dsInactive);
    ClearBuffers();
    m_bof = m_eof = true;
    InternalClose();
    DestroyFields();
    DataEvent(deDataSetChange);
    DoAfterClose();
}

// ---- navigation

void TDataSet::First() {
    // A pending edit or insert is posted or cancelled before the window is rebuilt.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    m_eof = false;
    InternalFirst();
    FillBuffers();
    m_active = 0;
    m_bof = true;
    m_eof = m_buffers.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    InternalLast();
    // Reads backward from the end until the window is full, so the last record sits on the bottom
    // row.
    while (static_cast<int>(m_buffers.size()) < m_bufferCount && GetPriorRecord()) {
    }
    m_active = std::max(0, static_cast<int>(m_buffers.size()) - 1);
    m_eof = true;
    // BOF holds only when nothing was read, which is when the dataset is empty.
    m_bof = m_buffers.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Returns the signed number of records moved. Moving forward at EOF, moving backward at BOF, or a
// distance of 0 moves nothing and fires no scroll events.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int moved = 0;
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        DoBeforeScroll();
        while (distance > 0) {
            // Inside the window only m_active moves. At an edge, one record is read. For example,
            // with A B C active on B, MoveBy(3) goes to C, reads D (giving B C D), then hits EOF
            // and returns 2.
            if (m_active < static_cast<int>(m_buffers.size()) - 1) {
                ++m_active;
            } else if (GetNextRecord()) {
                m_active = static_cast<int>(m_buffers.size()) - 1;
            } else {
                m_eof = true;
                break;
            }
            --distance;
            ++moved;
        }
        while (distance < 0) {
            if (m_active > 0) {
                --m_active;
            } else if (GetPriorRecord()) {
                m_active = 0;
            } else {
                m_bof = true;
                break;
            }
            ++distance;
            --moved;
        }
        DataEvent(deDataSetScroll);
        DoAfterScroll();
    }
    return moved;
}

qint64 TDataSet::GetBookmark() const {
    const TRecordBuffer* b = ActiveBuffer();
    return b ? b->Bookmark : -1;
}

void TDataSet::GotoBookmark(qint64 bookmark) {
    CheckBrowseMode();
    // An invalid bookmark throws before any scroll hook runs.
    if (!BookmarkValid(bookmark)) dbError(QStringLiteral("Datensatz nicht gefunden"));
    DoBeforeScroll();
    ResyncAt(bookmark);
    DoAfterScroll();
}

// ---- editing

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // deCheckBrowseMode comes first. UpdateRecord then sends deUpdateRecord so links can write
    // their pending values. After that the record is posted if modified, or cancelled otherwise.
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (m_state != dsEdit && m_state != dsInsert)
        dbError(QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus"));
    DataEvent(deUpdateRecord);
}

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    if (!CanModify())
        dbError(QStringLiteral("Eine schreibgeschützte Datenmenge kann nicht geändert werden"));
    DoBeforeInsert();
    DoBeforeScroll();
    // Saved so Cancel can return to this record. It is -1 when there was no record.
    m_preInsertBookmark = GetBookmark();
    TRecordBuffer buf;
    InternalInitRecord(buf);
    // Appending, or inserting into an empty window, reloads the window from the end with room for
    // the new buffer. With a window of 4, the last 3 records are read and the new one follows
    // them, marked bfEOF.
    if (append || m_buffers.empty()) {
        // Show the last records with the new one after them.
        ClearBuffers();
        InternalLast();
        while (static_cast<int>(m_buffers.size()) < m_bufferCount - 1 && GetPriorRecord()) {
        }
        buf.Flag = bfEOF;
        m_buffers.push_back(std::move(buf));
        m_active = static_cast<int>(m_buffers.size()) - 1;
        m_eof = true;
    } else {
        buf.Flag = bfInserted;
        // The new buffer takes the active row and remembers the bookmark of the record it
        // precedes. A full window drops its last buffer to make room.
        buf.InsertBefore = m_buffers[static_cast<size_t>(m_active)].Bookmark;
        m_buffers.insert(m_buffers.begin() + m_active, std::move(buf));
        if (static_cast<int>(m_buffers.size()) > m_bufferCount) m_buffers.pop_back();
        m_eof = false;
    }
    // The new buffer has no cursor record, so the cursor position is marked unknown.
    m_cursorBuf = -1;
    m_bof = false;
    InternalInsert();
    SetState(dsInsert);
    DoOnNewRecord();
    // Values set in DoOnNewRecord do not count as changes, so CheckBrowseMode cancels a record
    // nobody else touched.
    m_modified = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Append() {
    BeginInsertAppend(true);
}
void TDataSet::Insert() {
    BeginInsertAppend(false);
}

void TDataSet::Edit() {
    if (m_state == dsEdit || m_state == dsInsert) return;
    // Editing an empty dataset starts an insert instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        dbError(QStringLiteral("Eine schreibgeschützte Datenmenge kann nicht geändert werden"));
    DoBeforeEdit();
    UpdateCursorPos();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    TRecordBuffer* b = ActiveBuffer();
    // The snapshot is taken only after InternalEdit succeeds. Cancel restores from it and
    // GetOldFieldValue reads from it.
    b->OldValues = b->Values;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Post() {
    UpdateRecord();
    // UpdateRecord throws outside edit and insert. The test is repeated because a deUpdateRecord
    // handler may have changed the state.
    if (m_state != dsEdit && m_state != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    // Only an edited record has a cursor position. A new record is positioned by InternalPost.
    if (m_state == dsEdit) UpdateCursorPos();
    CheckOperation([this] { InternalPost(); }, OnPostError);
    TRecordBuffer* b = ActiveBuffer();
    b->OldValues.clear();
    b->Flag = bfCurrent;
    SetState(dsBrowse);
    // Rereads the window around the active buffer's bookmark. If that bookmark is -1, it rereads
    // around wherever InternalPost left the cursor.
    Resync();
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (m_state != dsEdit && m_state != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    const bool inserting = m_state == dsInsert;
    qint64 back = -1;
    if (inserting) {
        // Back to the record that was current before Insert or Append.
        back = m_preInsertBookmark;
        // The placeholder buffer is removed, and m_active is clamped if it pointed past the new
        // end.
        m_buffers.erase(m_buffers.begin() + m_active);
        m_cursorBuf = -1;
        if (m_active >= static_cast<int>(m_buffers.size()))
            m_active = std::max(0, static_cast<int>(m_buffers.size()) - 1);
    } else {
        TRecordBuffer* b = ActiveBuffer();
        // Edits are undone from the snapshot Edit took.
        b->Values = b->OldValues;
        b->OldValues.clear();
        back = b->Bookmark;
    }
    InternalCancel();
    SetState(dsBrowse);
    ResyncAt(back);
    DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is still being inserted only cancels it.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) dbError(QStringLiteral("Operation nicht anwendbar auf eine leere Datenmenge"));
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    // Forces UpdateCursorPos to reposition, so InternalDelete acts on the active record even if
    // the cursor was believed to be there.
    m_cursorBuf = -1;
    UpdateCursorPos();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(dsBrowse);
    // The record is gone: the cursor already names the one that took its place.
    ResyncAt(-1);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    DoBeforeRefresh();
    // The cursor is put on the active record before InternalRefresh, and Resync then rebuilds the
    // window around that record.
    UpdateCursorPos();
    InternalRefresh();
    Resync();
    DoAfterRefresh();
}

// Every call throws.
bool TDataSet::Locate(const QString&, const Variant&, TLocateOptions) {
    dbError(QStringLiteral("Locate wird von dieser Datenmenge nicht unterstützt"));
}

// Every call throws.
Variant TDataSet::Lookup(const QString&, const Variant&, const QString&) {
    dbError(QStringLiteral("Lookup wird von dieser Datenmenge nicht unterstützt"));
}

// ---- TDataSource

TDataSource::~TDataSource() {
    // Links are told their source is gone before the source detaches from its dataset.
    for (TDataLink* l : m_links)
        l->m_source = nullptr;
    SetDataSet(nullptr);
}

// Leaving and joining a dataset each resize that dataset's window. Links then get deUpdateState so
// they can re-evaluate Active().
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (m_dataSet == dataSet) return;
    if (m_dataSet) {
        auto& v = m_dataSet->m_sources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        m_dataSet->UpdateBufferCount();
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->m_sources.push_back(this);
        m_dataSet->UpdateBufferCount();
    }
    NotifyLinks(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool v) {
    if (m_enabled == v) return;
    m_enabled = v;
    NotifyLinks(deUpdateState, nullptr);
}

void TDataSource::Edit() {
    // Starts editing only when AutoEdit is on and the dataset is browsing. In any other state the
    // call does nothing.
    if (AutoEdit && m_dataSet && m_dataSet->State() == dsBrowse) m_dataSet->Edit();
}

int TDataSource::MaxBufferCount() const {
    // The largest count any link wants, and at least 1. This feeds TDataSet::UpdateBufferCount.
    int n = 1;
    for (const TDataLink* l : m_links)
        n = std::max(n, l->BufferCount());
    return n;
}

void TDataSource::NotifyLinks(TDataEvent event, TField* field) {
    // The same copy-and-recheck as in TDataSet::DataEvent, so links detached mid-notification are
    // skipped.
    const QVarLengthArray<TDataLink*, 8> links(m_links.begin(), m_links.end());
    for (TDataLink* l : links)
        if (std::find(m_links.begin(), m_links.end(), l) != m_links.end())
            l->DataEvent(event, field);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    // A disabled source passes on nothing, neither to its links nor to its own handlers.
    if (!m_enabled) return;
    NotifyLinks(event, field);
    switch (event) {
    case deUpdateState:
        if (OnStateChange) OnStateChange(*this);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(*this);
        break;
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        // Only deFieldChange passes the field. Every other change passes nullptr.
        if (OnDataChange) OnDataChange(*this, event == deFieldChange ? field : nullptr);
        break;
    case deCheckBrowseMode:
        break;
    }
}

// ---- TDataLink

TDataLink::~TDataLink() {
    SetDataSource(nullptr);
}

// Mirrors TDataSource::SetDataSet: the dataset, if any, resizes its window for the changed set of
// links.
void TDataLink::SetDataSource(TDataSource* source) {
    if (m_source == source) return;
    if (m_source) {
        auto& v = m_source->m_links;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (m_source->m_dataSet) m_source->m_dataSet->UpdateBufferCount();
    }
    m_source = source;
    if (m_source) {
        m_source->m_links.push_back(this);
        if (m_source->m_dataSet) m_source->m_dataSet->UpdateBufferCount();
    }
    DataEvent(deUpdateState, nullptr);
}

bool TDataLink::Active() const {
    // True only when the whole chain exists: source, enabled source, dataset, and open dataset.
    return m_source && m_source->Enabled() && m_source->DataSet() && m_source->DataSet()->Active();
}

void TDataLink::SetBufferCount(int count) {
    // Counts below 1 are raised to 1.
    count = std::max(1, count);
    if (count == m_bufferCount) return;
    m_bufferCount = count;
    if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
}

int TDataLink::RecordCount() const {
    const TDataSet* ds = DataSet();
    // Capped at this link's own count, since the dataset's window may be larger for another link.
    // It is 0 when not active.
    return ds && Active() ? std::min(ds->BufferedRecordCount(), m_bufferCount) : 0;
}

int TDataLink::ActiveRecord() const {
    const TDataSet* ds = DataSet();
    return ds && Active() ? ds->ActiveRecord() : 0;
}

void TDataLink::SetActiveRecord(int index) {
    if (TDataSet* ds = DataSet()) ds->SetActiveRecord(index);
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
    switch (event) {
    case deUpdateState: {
        // deUpdateState is turned into ActiveChanged and EditingChanged only on a transition.
        // m_wasActive and m_wasEditing hold the last values seen.
        const bool active = Active();
        if (active != m_wasActive) {
            m_wasActive = active;
            ActiveChanged();
        }
        const bool editing =
            active && (DataSet()->State() == dsEdit || DataSet()->State() == dsInsert);
        if (editing != m_wasEditing) {
            m_wasEditing = editing;
            EditingChanged();
        }
        break;
    }
    case deFieldChange:
        RecordChanged(field);
        break;
    case deRecordChange:
        RecordChanged(nullptr);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled();
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateData();
        break;
    case deCheckBrowseMode:
        break;
    }
}

} // namespace quandor
