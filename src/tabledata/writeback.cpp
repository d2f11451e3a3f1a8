// Writing a record back: the post and delete steps, their checks and parameter binding.
#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "platform/firebird/charset.h"
#include "tabledata/stable.h"
#include "tabledata/writehelpers.h"

namespace quandor {

using namespace tablewrite;

namespace {

bool isDbKey(const QString& name) {
    return sameText(name, QStringLiteral("DB_KEY"));
}
bool isIntegerType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}
bool isFloatType(TFieldType t) {
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}
bool isDateType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime;
}

QString textOf(const Variant& v) {
    return v.isNullOrUnassigned() ? QString() : v.toString();
}

// NULL goes out as NULL; only a text column that may not be NULL gets the empty text, which
// memory does not tell apart from NULL.
Variant nullValue(const TField& f, bool notNull) {
    return f.DataType() == ftString && notNull ? Variant(QString()) : Variant::Null();
}

// The value a field had before the edit, as the row condition compares it.
Variant oldValueParam(const TField& f, bool notNull) {
    const Variant old = f.OldValue();
    if (old.isNullOrUnassigned()) return nullValue(f, notNull);
    const TFieldType t = f.DataType();
    if (t == ftString) return Variant(textOf(old));
    if (isIntegerType(t)) return Variant(old.isOrdinal() ? old.toInt64() : LeadingInt(textOf(old)));
    if (isFloatType(t)) {
        if (old.isNumeric()) return Variant(old.toDouble());
        return Variant(LeadingFloatLocal(textOf(old)));
    }
    if (isDateType(t)) {
        if (old.type() == VarType::DateTime) return old;
        return Variant::fromDateTime(LooseDateTime(textOf(old)));
    }
    return old;
}

Variant currentValueParam(const TField& f, bool notNull) {
    if (f.IsNull()) return nullValue(f, notNull);
    const TFieldType t = f.DataType();
    if (t == ftString) return Variant(f.AsString());
    if (isIntegerType(t)) return Variant(f.AsLargeInt());
    if (isFloatType(t)) return Variant(f.AsFloat());
    if (isDateType(t)) {
        if (f.AsDateTime() == 0) return Variant::Null();
        return Variant::fromDateTime(f.AsDateTime());
    }
    if (t == ftBlob) return Variant(f.AsBytes());
    if (t == ftMemo) return Variant(f.AsString());
    return f.AsVariant();
}

} // namespace

bool TsCustomTable::IsKeyField(const QString& fieldName) const {
    if (FKeyFields.toUpper().contains(fieldName.toUpper())) return true;
    return FSatzarten.FindParam(fieldName) != nullptr;
}

void TsCustomTable::BindWriteParams() {
    BindRecordParams(*FWriteQuery, false);
}

void TsCustomTable::BindRecordParams(TFIBQuery& q, bool readParams) {
    for (int i = 0; i < q.ParamCount(); ++i) {
        TFIBParam& p = q.Params(i);
        const QString& name = p.Name();
        if (const TParam* entry = FSatzarten.FindParam(name)) {
            p.setValue(entry->Value());
            continue;
        }
        if (const TParam* read = readParams ? FParams.FindParam(name) : nullptr) {
            p.setValue(read->Value());
            continue;
        }
        const bool old = name.left(4).compare(QStringLiteral("P$W$"), Qt::CaseInsensitive) == 0;
        const TField* f = FindField(old ? name.mid(4) : name);
        // A statement from OnPostSql may name anything; an unknown name must not go out as NULL.
        if (!f) throw EDatabaseError(QStringLiteral("Kein Wert für Parameter %1").arg(name));
        const bool notNull = FNotNullColumns.contains(f->FieldName(), Qt::CaseInsensitive);
        if (old) {
            p.setValue(oldValueParam(*f, notNull));
        } else if (isDbKey(name)) {
            // The key exactly as read: eight raw bytes, never trimmed or converted.
            const Variant key = State() == dsEdit ? f->OldValue() : f->AsVariant();
            p.setValue(key.type() == VarType::Bytes ? key
                                                    : Variant(fbcharset::toOctets(textOf(key))));
        } else {
            p.setValue(currentValueParam(*f, notNull));
        }
    }
}

// With no key fields the row condition names all columns: it has to match exactly one row.
void TsCustomTable::CheckKeyRow() {
    if (!FKeyFields.isEmpty() || FRowCondition.isEmpty()) return;
    int count = 0;
    try {
        FWriteQuery->Close();
        FWriteQuery->setSQL(QStringLiteral("Select count(*) anzahl from ") + FTablename +
                            QStringLiteral(" where ") + FRowCondition);
        if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
        BindWriteParams();
        ExecuteWithWaitCursor(*FWriteQuery);
        if (FWriteQuery->Next())
            count = FWriteQuery->FieldByName(QStringLiteral("anzahl")).AsInteger();
        FWriteQuery->Close();
        FWriteTransaction->Commit();
    } catch (const Exception&) {
        FWriteQuery->Close();
        rollbackQuietly(*FWriteTransaction);
        count = 0;
    }
    if (count != 1)
        throw Exception(State() == dsEdit ? QStringLiteral("Kein Ändern möglich")
                                          : QStringLiteral("Kein Einfügen möglich"));
}

QString TsCustomTable::PostStatement() const {
    const bool edit = State() == dsEdit;
    const auto writable = [this](const QString& n) {
        return !isDbKey(n) && !FReadOnlyColumns.contains(n, Qt::CaseInsensitive);
    };
    QStringList names;
    if (FOnlyModified) {
        for (int i = 0; i < FieldCount(); ++i) {
            const TField& f = Fields(i);
            const QString& n = f.FieldName();
            if (!writable(n)) continue;
            bool changed = FieldModified(i);
            if (!changed && f.IsBlob())
                changed = edit ? !(f.AsVariant() == f.OldValue()) : !f.IsNull();
            if (changed || (!edit && IsKeyField(n))) names << n;
        }
    }
    const bool all = names.isEmpty();
    if (all)
        for (const TFieldDef& d : FieldDefs())
            if (writable(d.Name)) names << d.Name;
    // A column the database fills itself when it is NULL is left to the database.
    const qsizetype before = names.size();
    if (!edit)
        names.removeIf([this](const QString& n) {
            return FTriggerColumns.contains(n, Qt::CaseInsensitive) && FieldByName(n).IsNull();
        });
    if (all && names.size() == before) return edit ? FUpdateSQL : FInsertSQL;
    if (edit) {
        QStringList items;
        for (const QString& n : names)
            items << n + QStringLiteral(" = :") + n;
        return QStringLiteral("Update ") + FTablename + QStringLiteral(" set ") +
               items.join(QStringLiteral(", ")) + QStringLiteral(" where ") + FRowCondition;
    }
    return QStringLiteral("Insert into ") + FTablename + u'(' + names.join(QStringLiteral(", ")) +
           QStringLiteral(") Values (:") + names.join(QStringLiteral(", :")) + u')';
}

void TsCustomTable::InternalPost() {
    const bool edit = State() == dsEdit;
    QString statement;
    if (FWriteOption) {
        CheckDatabase();
        const QString user = BasisDef().GetValue(QStringLiteral("Bedname"));
        const TDateTime now = Now();
        const auto stamp = [this](const char16_t* name, const Variant& value) {
            if (TField* f = FindField(QString::fromUtf16(name))) f->SetAsVariant(value);
        };
        stamp(u"AENDBED", Variant(user));
        stamp(u"AENDDATUM", Variant::fromDateTime(now));
        if (!edit) {
            stamp(u"CREATEBED", Variant(user));
            stamp(u"CREATEDATUM", Variant::fromDateTime(now));
        }
        for (const TParam& p : FSatzarten)
            if (TField* f = FindField(p.Name)) f->SetAsVariant(p.Value());
        statement = PostStatement();
    }
    const QString built = statement;
    if (OnPostSql) OnPostSql(*this, statement);
    if (!FWriteOption || statement.isEmpty()) {
        TkbmCustomMemTable::InternalPost();
        return;
    }
    // A statement from OnPostSql is the caller's: it runs as given and may change any rows.
    const bool generated = statement == built;
    if (generated) CheckKeyRow();
    // A new row of a table read with its database key gets that key back, so that it can be
    // changed and deleted before the table is read again.
    TField* dbKey = edit || !generated ? nullptr : FindField(QStringLiteral("DB_KEY"));
    try {
        FWriteQuery->Close();
        FWriteQuery->setSQL(dbKey ? statement + QStringLiteral(" returning RDB$DB_KEY")
                                  : statement);
        if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
        BindWriteParams();
        ExecuteWithWaitCursor(*FWriteQuery);
        if (dbKey && FWriteQuery->FieldCount() == 1)
            dbKey->SetAsVariant(FWriteQuery->Fields(0).AsVariant());
        // No row: someone else deleted it or changed its key meanwhile, the change would be
        // lost. More than one: the condition does not name the edited row alone.
        if (generated && edit && FWriteQuery->RowsAffected() != 1)
            throw Exception(QStringLiteral("Kein Ändern möglich"));
        TkbmCustomMemTable::InternalPost();
        FWriteTransaction->Commit();
    } catch (...) {
        rollbackQuietly(*FWriteTransaction);
        throw;
    }
}

void TsCustomTable::InternalDelete() {
    if (FWriteOption) {
        CheckDatabase();
        try {
            FWriteQuery->Close();
            FWriteQuery->setSQL(FDeleteSQL);
            if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
            BindWriteParams();
            ExecuteWithWaitCursor(*FWriteQuery);
            if (FWriteQuery->RowsAffected() != 1)
                throw Exception(QStringLiteral("Kein Löschen möglich"));
            FWriteTransaction->CommitRetaining();
        } catch (...) {
            rollbackQuietly(*FWriteTransaction);
            throw;
        }
    }
    TkbmCustomMemTable::InternalDelete();
}

// ---- checks before a change, lock hooks after it

void TsCustomTable::DoBeforeInsert() {
    if (FWriteOption && FInsertSQL.isEmpty())
        throw Exception(QStringLiteral("Kein Einfügen möglich"));
    TkbmCustomMemTable::DoBeforeInsert();
}

// The lock names the record by its record kinds and key values.
QString TsCustomTable::CurrentLockReference() const {
    QString reference;
    for (const TParam& p : FSatzarten)
        reference += p.AsString();
    for (const QString& part : FKeyFields.split(u';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) reference += FieldByName(part.trimmed()).AsString();
    return reference;
}

void TsCustomTable::DoBeforeEdit() {
    if (!FWriteOption) throw Exception(QStringLiteral("Kein Ändern möglich"));
    if (FLocking) {
        FLockReference = CurrentLockReference();
        if (!LockRecord(FTablename.toUpper(), FLockReference)) Abort();
        FLockHeld = true;
        RereadLockedRecord();
    }
    TkbmCustomMemTable::DoBeforeEdit();
}

// Another program may have posted since the row was read: the user edits what is stored now,
// else the post would write the old values over that change. Only this row is read again, by
// the condition its update will name, after the lock was granted.
void TsCustomTable::RereadLockedRecord() {
    if (FRowCondition.isEmpty()) return; // no table to write to
    TFIBQuery& q = *FRowQuery;
    try {
        if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
        BindRecordParams(q, true);
        ExecuteWithWaitCursor(q);
        std::unique_ptr<TkbmRecord> row;
        if (q.Next()) row = RecordFrom(q);
        q.Close();
        FWriteTransaction->Commit();
        // The row is gone (deleted meanwhile, or its key changed): nothing left to edit.
        if (!row) throw Exception(QStringLiteral("Kein Ändern möglich"));
        const int position = PositionOf(ActiveBuffer()->Bookmark);
        if (position >= 0) {
            LockStore();
            SetRecordValuesAt(position, std::move(row->Values));
            UnlockStore();
        }
        Resync();
        if (OnCalcRecord) OnCalcRecord(*this);
    } catch (...) {
        q.Close();
        rollbackQuietly(*FWriteTransaction);
        ReleaseHeldLock();
        throw;
    }
}

void TsCustomTable::DoBeforeDelete() {
    if (FWriteOption && FDeleteSQL.isEmpty())
        throw Exception(QStringLiteral("Kein Löschen möglich"));
    TkbmCustomMemTable::DoBeforeDelete();
}

void TsCustomTable::DoAfterPost() {
    TkbmCustomMemTable::DoAfterPost();
    if (FLocking) ReleaseHeldLock();
}

void TsCustomTable::DoAfterCancel() {
    TkbmCustomMemTable::DoAfterCancel();
    if (FLocking) ReleaseHeldLock();
}

void TsCustomTable::DoAfterInsert() {
    TkbmCustomMemTable::DoAfterInsert();
    if (FLocking) ReleaseHeldLock();
}

// Only a lock this table still holds is given back: a reference released before would only
// bring the "lock no longer exists" warning.
void TsCustomTable::ReleaseHeldLock() {
    if (!FLockHeld) return;
    FLockHeld = false;
    ReleaseLock(FTablename.toUpper(), FLockReference);
}

} // namespace quandor
