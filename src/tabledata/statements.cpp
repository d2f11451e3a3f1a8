// Direct statements: any SQL text with named parameters, first row as a named row.
#include "basis/helpers.h"
#include "tabledata/stable.h"
#include "tabledata/writehelpers.h"

namespace quandor {

using namespace tablewrite;

// Runs any SQL text in the write transaction, starting it if needed, and commits afterwards; any
// failure closes the query, rolls the transaction back and rethrows. Each statement parameter
// takes the item of `values` at the position of its name in the semicolon-separated `paramNames`,
// compared without case, and Null when unnamed. Only a statement whose first word is "Select"
// yields a row: `result` becomes an array of the column names joined by ';', one value per column
// with blobs read as text, and a trailing empty item. Otherwise, or with no row, it stays the
// empty text.
void TsCustomTable::RunStatement(const QString& statement, const QString& paramNames,
                                 Variant& result, const Variant& values) {
    result = Variant(QString());
    CheckDatabase();
    TStringList names;
    SplitQuoted(paramNames.toUpper(), u';', names, false);
    if (!FWriteTransaction->Active()) FWriteTransaction->StartTransaction();
    const bool select =
        sameText(TextItem(statement.trimmed(), 0, u' ', false), QStringLiteral("Select"));
    try {
        FWriteQuery->Close();
        FWriteQuery->setSQL(statement);
        for (int i = 0; i < FWriteQuery->ParamCount(); ++i) {
            TFIBParam& p = FWriteQuery->Params(i);
            const int k = names.lines().indexOf(p.Name().toUpper());
            p.setValue(k >= 0 ? ArrayItem(values, k) : Variant::Null());
        }
        ExecuteWithWaitCursor(*FWriteQuery);
        if (select && FWriteQuery->Next()) {
            const int n = FWriteQuery->FieldCount();
            std::vector<Variant> row;
            row.reserve(static_cast<size_t>(n) + 2);
            QStringList columns;
            for (int i = 0; i < n; ++i)
                columns << FWriteQuery->Fields(i).Name();
            row.emplace_back(columns.join(u';'));
            for (int i = 0; i < n; ++i) {
                const TFIBField f = FWriteQuery->Fields(i);
                if (FWriteQuery->Columns()[static_cast<size_t>(i)].SQLType == fbsql::Blob)
                    row.push_back(f.IsNull() ? Variant::Null() : Variant(f.AsString()));
                else
                    row.push_back(f.AsVariant());
            }
            row.emplace_back();
            result = Variant(std::move(row));
        }
        FWriteQuery->Close();
    } catch (...) {
        FWriteQuery->Close();
        rollbackQuietly(*FWriteTransaction);
        throw;
    }
    commitIfActive(*FWriteTransaction);
}

} // namespace quandor
