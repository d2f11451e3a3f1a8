// Lookup in its search modes, and key value conversion.
#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "platform/ui/messagebox.h"
#include "tabledata/stable.h"
#include "tabledata/writehelpers.h"

namespace quandor {

using namespace tablewrite;

namespace {

// Arrays stand for their first item, followed recursively; null and unassigned give an empty
// string.
QString looseText(const Variant& v) {
    if (v.isNullOrUnassigned()) return {};
    if (v.isArray()) return looseText(ArrayItem(v, 0));
    return v.toString();
}

bool sameValue(const Variant& have, const Variant& want) {
    if (have.isNullOrUnassigned() || want.isNullOrUnassigned())
        return have.isNullOrUnassigned() && want.isNullOrUnassigned();
    // Values match when equal as variants or as text, so an integer 5 matches the string "5"; null
    // only matches null.
    return have == want || looseText(have) == looseText(want);
}

bool isEmptyKey(const Variant& v) {
    return v.isNullOrUnassigned() || (v.isString() && v.toString().isEmpty());
}

// Example: "a; ;b;" gives a and b, trimmed, with empty names dropped.
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

} // namespace

Variant TsCustomTable::ConvertKeyValue(const QString& fieldName, const Variant& value) const {
    const TField* f = FindField(fieldName);
    // Unknown fields, and types other than numbers and dates, pass the value through unchanged;
    // the others are parsed from its text.
    if (!f) return value;
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return Variant(LeadingInt(looseText(value)));
    case ftFloat:
    case ftCurrency:
        return Variant(LeadingFloatLocal(looseText(value)));
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Variant::fromDateTime(LooseDateTime(looseText(value)));
    default:
        return value;
    }
}

Variant TsCustomTable::Lookup(const QString& keyFields, const Variant& keyValues,
                              const QString& mode) {
    // psSQL runs keyFields itself as the statement. With an array of values, the first item is
    // prefixed with "$$$$;" and the whole array is passed on. The answer is whatever RunStatement
    // leaves in row.
    if (sameText(mode, QStringLiteral("psSQL"))) {
        Variant row;
        if (!keyValues.isArray())
            RunStatement(keyFields, QString(), row, Variant(QString()));
        else
            RunStatement(keyFields, QStringLiteral("$$$$;") + looseText(keyValues[0]), row,
                         keyValues);
        return row;
    }
    if (FTablename.isEmpty() || FKeyFields.isEmpty()) {
        if (FShowMessages)
            CodedMessageDialog(QStringLiteral("!O"),
                               BasisDef().GetValue(QStringLiteral("ProgTitle")),
                               QStringLiteral("Kein Lookup möglich !"));
        return Variant(false);
    }
    const bool findKey = sameText(mode, QStringLiteral("psfindkey"));
    const bool findEdit = sameText(mode, QStringLiteral("psfindedit"));
    // Any mode starting with psFind, in any case, so this also covers psfindkey and psfindedit.
    const bool findOnly = mode.left(6).compare(QStringLiteral("psFind"), Qt::CaseInsensitive) == 0;
    const auto offerNew = [&]() -> Variant {
        QString key = looseText(keyValues);
        // InsertNewRecord may replace key with the number it assigned, and that value is then
        // located.
        if (!InsertNewRecord(keyFields, key)) return Variant(false);
        Locate(keyFields, Variant(key), 0);
        return Variant(true);
    };
    if (findEdit && isEmptyKey(keyValues)) return offerNew();

    const QStringList names = splitNames(keyFields);
    // When the current record already carries every key value, a find mode answers true without a
    // query.
    bool match = Active() && RecordStoreCount() > 0;
    QStringList where, select;
    for (int i = 0; i < names.size(); ++i) {
        const TField* f = FindField(names[i]);
        if (!f || !sameValue(f->AsVariant(), ArrayItem(keyValues, i))) match = false;
        where << names[i] + QStringLiteral(" = :P$$$") + QString::number(i);
        select << names[i];
    }
    QStringList results;
    if (findOnly) {
        if (match) return Variant(true);
    } else {
        results = splitNames(mode);
        select << results;
    }
    QString whereText = where.join(QStringLiteral(" and "));
    // Each FSatzarten entry adds an equality on its own name, bound from its value below.
    for (const TParam& p : FSatzarten)
        whereText += QStringLiteral(" and ") + p.Name + QStringLiteral(" = :") + p.Name;

    CheckDatabase();
    if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
    FWriteQuery->Close();
    FWriteQuery->setSQL(QStringLiteral("Select ") + select.join(QStringLiteral(", ")) +
                        QStringLiteral(" from ") + FTablename + QStringLiteral(" where ") +
                        whereText);
    for (int i = 0; i < FWriteQuery->ParamCount(); ++i) {
        TFIBParam& p = FWriteQuery->Params(i);
        if (p.Name().left(4).compare(QStringLiteral("P$$$"), Qt::CaseInsensitive) == 0) {
            const int k = p.Name().mid(4, 2).toInt();
            // Too few values for the key fields is the array's index error.
            const Variant v = keyValues.isArray() ? keyValues[k]
                              : k == 0            ? keyValues
                                                  : Variant(QString());
            // The value is converted by the type of the k-th key field, so a text key value can be
            // bound to an integer column.
            p.setValue(ConvertKeyValue(TextItem(keyFields, k, u';', true), v));
        } else if (const TParam* entry = FSatzarten.FindParam(p.Name())) {
            p.setValue(entry->Value());
        }
    }
    ExecuteWithWaitCursor(*FWriteQuery);
    const bool found = FWriteQuery->Next();
    Variant values;
    if (found && !results.isEmpty()) {
        std::vector<Variant> items;
        // Result columns follow the key columns in the select list, so reading starts at
        // names.size().
        for (int i = static_cast<int>(names.size()); i < FWriteQuery->FieldCount(); ++i)
            items.push_back(FWriteQuery->Fields(i).AsVariant());
        // One result field is returned as a plain value, several as an array.
        values = items.size() == 1 ? items.front() : Variant(std::move(items));
    }
    FWriteQuery->Close();
    commitIfActive(*FWriteTransaction);
    if (found) {
        if (findKey || findEdit) {
            // The key find modes move the table onto the found record with Locate before answering
            // true.
            Locate(keyFields, keyValues, 0);
            return Variant(true);
        }
        return results.isEmpty() ? Variant(false) : values;
    }
    // psfindedit with no match offers a new record with the given key.
    if (findEdit) return offerNew();
    return Variant(false);
}

} // namespace quandor
