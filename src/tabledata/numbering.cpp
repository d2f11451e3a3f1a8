// New records with the next free number from the number definitions (KELODEF).
#include "basis/basisdef.h"
#include "basis/helpers.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/messagebox.h"
#include "tabledata/stable.h"
#include "tabledata/writehelpers.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace quandor {

using namespace tablewrite;

namespace {

// A failing insert is tried this often before the operation gives up. Before every attempt
// the counter is read again: a program competing for numbers may have taken this one, and
// its transaction may still be open, so the attempts are spaced by a short growing pause.
constexpr int kInsertAttempts = 20;

void pauseBeforeAttempt(int attempt) {
    // Attempt 1 waits 1 to 4 ms, and from attempt 10 on 1 to 40 ms; bounded excludes its upper
    // limit, hence most + 1.
    const int most = std::min(4 * attempt, 40);
    QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(1, most + 1)));
}

bool isIntegerType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint;
}
bool isFloatType(TFieldType t) {
    return t == ftFloat || t == ftCurrency || t == ftBCD;
}

// Whether the number lies outside W1..W2, as numbers for numeric keys, else as texts (and
// then only when an upper bound is set).
bool outsideRange(bool numeric, const QString& w1, const QString& w2, const QString& value) {
    // Example: with W1 "100" and W2 "199", the value "200" is outside. Text keys are compared in
    // QString order.
    if (numeric) {
        const int v = LeadingInt(value);
        return LeadingInt(w1) > v || LeadingInt(w2) < v;
    }
    // An empty W2, or one whose leading number is 0, means no range for text keys.
    if (w2.isEmpty() || LeadingInt(w2) == 0) return false;
    return w1 > value || w2 < value;
}

} // namespace

bool TsCustomTable::InsertNewRecord(const QString& keyField, QString& value) {
    bool inserted = false;
    // BeforeInsert runs before the permission check and the confirmation, so it is called even
    // when nothing gets inserted.
    if (BeforeInsert) BeforeInsert(*this);
    const QString title = BasisDef().GetValue(QStringLiteral("ProgTitle"));
    if (!FWriteOption || !FInsertOption) {
        if (FShowMessages)
            CodedMessageDialog(QStringLiteral("!O"), title,
                               QStringLiteral("Kein Neuanlage möglich !"));
        return false;
    }
    if (FShowMessages && CodedMessageDialog(QStringLiteral("?JN"), title,
                                            QStringLiteral("Neuen Datensatz anlegen?")) != mrYes)
        return false;
    CheckDatabase();
    // Anything open on the write transaction is committed first, so the insert runs in a
    // transaction of its own.
    if (FWriteTransaction->Active()) FWriteTransaction->Commit();
    FWriteTransaction->StartTransaction();

    // Closes the query, then commits when the insert succeeded and rolls back otherwise; it runs
    // both on success and on the exception path.
    const auto finish = [&] {
        FWriteQuery->Close();
        if (!FWriteTransaction->Active()) return;
        if (inserted)
            FWriteTransaction->Commit();
        else
            FWriteTransaction->Rollback();
    };
    try {
        const TField* key = FindField(keyField);
        if (!key) throw Exception(QStringLiteral("KeyFields falsch"));
        const TFieldType type = key->DataType();
        const bool numeric = isIntegerType(type) || isFloatType(type);
        // A value counts as given only when its leading number is not 0; any other typed value is
        // replaced by the next number when a definition row exists.
        const bool given = !value.isEmpty() && LeadingInt(value) != 0;

        // The KELODEF row is selected by Satzart TI, by Ind1 as the upper-cased table name, and by
        // Ind2, Ind3 and so on as the FSatzarten values in their order.
        QString condition = QStringLiteral("where Satzart = \"TI\" and Ind1 = ") +
                            quotedLiteral(FTablename.toUpper());
        QStringList columns, params;
        for (int i = 0; i < FSatzarten.Count(); ++i) {
            const TParam& p = FSatzarten[i];
            condition += QStringLiteral(" and ind") + QString::number(i + 2) +
                         QStringLiteral(" = ") + quotedLiteral(p.AsString());
            columns << p.Name;
            params << u':' + p.Name;
        }

        // Reads the definition row: whether there is one, its range, and (when no value was
        // given) the next number into `value`.
        const QString typed = value;
        bool definition = false;
        QString w1, w2;
        const auto readCounter = [&] {
            FWriteQuery->Close();
            FWriteQuery->setSQL(QStringLiteral("Select f2,w1,w2,w3,w4 from KELODEF ") + condition);
            ExecuteWithWaitCursor(*FWriteQuery);
            definition = FWriteQuery->Next();
            // Every read restores the typed value first, so a retry computes the number afresh
            // from the current W3.
            value = typed;
            if (definition) {
                const QString f2 = FWriteQuery->FieldByName(QStringLiteral("F2")).AsString();
                w1 = FWriteQuery->FieldByName(QStringLiteral("W1")).AsString();
                w2 = FWriteQuery->FieldByName(QStringLiteral("W2")).AsString();
                if (!given) {
                    value =
                        IncrementText(FWriteQuery->FieldByName(QStringLiteral("W3")).AsString());
                    // Past the range, numbering starts again one after W1.
                    if (outsideRange(numeric, w1, w2, value)) value = IncrementText(w1);
                }
                FWriteQuery->Close();
                // The definition's F2 must name the key field; otherwise the insert is abandoned
                // with an exception and rolled back.
                if (!sameText(f2, keyField)) throw Exception(QStringLiteral("KeyFields falsch"));
            }
            FWriteQuery->Close();
        };
        readCounter();

        columns.prepend(keyField);
        params.prepend(u':' + keyField);
        TStringList defaults;
        defaults.SetText(FDefaultfields);
        // Default lines are name=value, and lines without = are skipped; a value of "NOW" in
        // double quotes inserts the current time.
        for (int i = 0; i < defaults.Count(); ++i) {
            const QString& line = defaults[i];
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0) continue;
            columns << line.left(eq);
            params << u':' + line.left(eq);
        }
        const QString insert = QStringLiteral("Insert into ") + FTablename + QStringLiteral(" (") +
                               columns.join(QStringLiteral(", ")) + QStringLiteral(") ") +
                               QStringLiteral("Values (") + params.join(QStringLiteral(", ")) +
                               u')';

        QString lastError;
        for (int attempt = 0; attempt < kInsertAttempts && !inserted; ++attempt) {
            if (attempt > 0) {
                pauseBeforeAttempt(attempt);
                readCounter();
            }
            // A given value outside the range throws before any insert is tried, which rolls the
            // transaction back.
            if (given && outsideRange(numeric, w1, w2, value))
                throw Exception(QStringLiteral("Kein Einfügen möglich"));
            FWriteQuery->setSQL(insert);
            for (int i = 0; i < FWriteQuery->ParamCount(); ++i) {
                TFIBParam& p = FWriteQuery->Params(i);
                if (sameText(p.Name(), keyField)) {
                    if (isIntegerType(type))
                        p.setAsInteger(LeadingInt(value));
                    else if (isFloatType(type))
                        p.setAsFloat(LeadingFloatLocal(value));
                    else
                        p.setAsString(value);
                } else if (const TParam* entry = FSatzarten.FindParam(p.Name())) {
                    p.setValue(entry->Value());
                } else {
                    const QString v = defaults.Values(p.Name());
                    if (sameText(v, QStringLiteral("\"NOW\"")))
                        p.setAsDateTime(Now());
                    else
                        p.setAsString(v);
                }
            }
            // Only database errors are retried; any other exception leaves through the outer
            // handler.
            try {
                ExecuteWithWaitCursor(*FWriteQuery);
                inserted = true;
            } catch (const EFIBError& e) {
                lastError = e.message();
            }
        }
        FWriteQuery->Close();
        // Giving up silently would leave the user guessing why no record appeared.
        if (!inserted && FShowMessages && !lastError.isEmpty())
            CodedMessageDialog(QStringLiteral("X"), title, QStringLiteral("%s"), {lastError});

        // W3 advances only for numbers taken from the counter. It is written in the same
        // transaction as the insert, so finish commits both together.
        if (inserted && !given && definition) {
            FWriteQuery->setSQL(QStringLiteral("Update KELODEF set W3 = ") + quotedLiteral(value) +
                                u' ' + condition);
            ExecuteWithWaitCursor(*FWriteQuery);
        }
        // finish decides by inserted, so an exception from AfterInsert still commits the new row.
        if (inserted && AfterInsert) AfterInsert(*this);
    } catch (...) {
        try {
            finish();
        } catch (const Exception&) {
            rollbackQuietly(*FWriteTransaction);
        }
        throw;
    }
    finish();
    // On success, value holds the key actually inserted, which Lookup uses to locate the new
    // record.
    return inserted;
}

} // namespace quandor
