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

// The value a field had before the edit, as the row condition compares it.
Variant oldValueParam(const TField& f) {
    const Variant old = f.OldValue();
    const TFieldType t = f.DataType();
    if (t == ftString) return Variant(textOf(old));
    if (isIntegerType(t)) return Variant(old.isOrdinal() ? old.toInt64() : LeadingInt(textOf(old)));
    if (isFloatType(t)) {
        if (old.isNullOrUnassigned()) return Variant(0.0);
        if (old.isNumeric()) return Variant(old.toDouble());
        return Variant(LeadingFloatLocal(textOf(old)));
    }
    if (isDateType(t)) {
        if (old.type() == VarType::DateTime) return old;
        return Variant::fromDateTime(LooseDateTime(textOf(old)));
    }
    return old;
}

Variant currentValueParam(const TField& f) {
    const TFieldType t = f.DataType();
    if (t == ftString) return Variant(f.AsString());
    if (isIntegerType(t)) return f.IsNull() ? Variant(0) : Variant(f.AsLargeInt());
    if (isFloatType(t)) return f.IsNull() ? Variant(0.0) : Variant(f.AsFloat());
    if (isDateType(t)) {
        if (f.IsNull() || f.AsDateTime() == 0) return Variant::Null();
        return Variant::fromDateTime(f.AsDateTime());
    }
    if (t == ftBlob) return f.IsNull() ? Variant::Null() : Variant(f.AsBytes());
    if (t == ftMemo) return f.IsNull() ? Variant::Null() : Variant(f.AsString());
    return f.AsVariant();
}

bool startsWithWord(const QString& statement, const QString& word) {
    const QString t = statement.trimmed();
    return t.size() > word.size() && t.left(word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           t.at(word.size()).isSpace();
}

} // namespace

bool TsCustomTable::IsKeyField(const QString& fieldName) const {
    if (FKeyFields.toUpper().contains(fieldName.toUpper())) return true;
    return FSatzarten.FindParam(fieldName) != nullptr;
}

void TsCustomTable::BindWriteParams() {
    TFIBQuery& q = *FWriteQuery;
    for (int i = 0; i < q.ParamCount(); ++i) {
        TFIBParam& p = q.Params(i);
        const QString& name = p.Name();
        if (const TParam* entry = FSatzarten.FindParam(name)) {
            p.setValue(entry->Value());
            continue;
        }
        const bool old = name.left(4).compare(QStringLiteral("P$W$"), Qt::CaseInsensitive) == 0;
        const TField* f = FindField(old ? name.mid(4) : name);
        // A statement from OnPostSql may name anything; an unknown name must not go out as NULL.
        if (!f) throw EDatabaseError(QStringLiteral("Kein Wert für Parameter %1").arg(name));
        if (old) {
            p.setValue(oldValueParam(*f));
        } else if (isDbKey(name)) {
            // The key exactly as read: eight raw bytes, never trimmed or converted.
            const Variant key = State() == dsEdit ? f->OldValue() : f->AsVariant();
            p.setValue(key.type() == VarType::Bytes ? key
                                                    : Variant(fbcharset::toOctets(textOf(key))));
        } else {
            p.setValue(currentValueParam(*f));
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
    if (!FOnlyModified) return edit ? FUpdateSQL : FInsertSQL;
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& f = Fields(i);
        const QString& n = f.FieldName();
        if (isDbKey(n)) continue;
        bool changed = FieldModified(i);
        if (!changed && f.IsBlob()) changed = edit ? !(f.AsVariant() == f.OldValue()) : !f.IsNull();
        if (changed || (!edit && IsKeyField(n))) names << n;
    }
    if (names.isEmpty()) return edit ? FUpdateSQL : FInsertSQL;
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
        CheckKeyRow();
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
    // A new row of a table read with its database key gets that key back, so that it can be
    // changed and deleted before the table is read again.
    TField* dbKey = edit || statement != built ? nullptr : FindField(QStringLiteral("DB_KEY"));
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
        if (edit && startsWithWord(statement, QStringLiteral("Update")) &&
            FWriteQuery->RowsAffected() != 1)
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

void TsCustomTable::DoBeforeEdit() {
    if (!FWriteOption) throw Exception(QStringLiteral("Kein Ändern möglich"));
    if (FLocking) {
        QString reference;
        for (const TParam& p : FSatzarten)
            reference += p.AsString();
        for (const QString& part : FKeyFields.split(u';', Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty()) reference += FieldByName(part.trimmed()).AsString();
        FLockReference = reference;
        if (!LockRecord(FTablename.toUpper(), FLockReference)) Abort();
        FLockHeld = true;
    }
    TkbmCustomMemTable::DoBeforeEdit();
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
