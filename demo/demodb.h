#pragma once

#include <QString>

namespace quandor {
class TpFIBDatabase;
}

namespace quandor::demo {

// The dialect-1 schema of the demo business database (demo/kelo_schema.sql).
QString KeloSchemaScript();

// Creates the database file (it must not exist) with the schema and sample rows and
// `customers` rows in KUNDEN, through the embedded engine; closes it again.
void CreateDemoDatabase(const QString& path, int customers = 100);

// Appends customers NR first .. first + count - 1 (one EXECUTE BLOCK loop, one transaction).
void FillCustomers(TpFIBDatabase& db, int first, int count);

} // namespace quandor::demo
