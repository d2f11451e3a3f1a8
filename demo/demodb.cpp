/*
 * Creates a demo Firebird database file through the embedded engine. CreateDemoDatabase refuses an
 * existing path, creates the file with synchronous writes off, runs the built-in schema script
 * and, for a positive count, lets FillCustomers insert numbered customer rows. FillCustomers does
 * this in one server-side loop within a single transaction. Afterwards the write parameter is
 * swapped and the file is opened and closed once more, so later use runs with synchronous writes.
 */
#include "demodb.h"

#include "kelo_schema_text.h"
#include "platform/firebird/query.h"

#include <QFile>

namespace quandor::demo {

QString KeloSchemaScript() {
    return QString::fromUtf8(kKeloSchemaUtf8);
}

void FillCustomers(TpFIBDatabase& db, int first, int count) {
    // A nowait transaction fails at once on a lock conflict instead of waiting for another
    // attachment.
    TpFIBTransaction tr(&db);
    tr.TRParams() << QStringLiteral("write") << QStringLiteral("concurrency")
                  << QStringLiteral("nowait");
    TFIBQuery q(&db, &tr);
    // A server-side loop: a million rows take seconds instead of a million round trips.
    q.setSQL(QStringLiteral(
        "EXECUTE BLOCK (F INTEGER = :F, N INTEGER = :N) AS\n"
        "DECLARE VARIABLE I INTEGER;\n"
        "BEGIN\n"
        "  I = F;\n"
        "  WHILE (I < F + N) DO\n"
        "  BEGIN\n"
        "    INSERT INTO KUNDEN (NR, NAME, ORT, PLZ, DATUM, SATZART, CREATEBED, CREATEDATUM)\n"
        "    VALUES (:I, 'Kunde ' || LPAD(:I, 7, '0'),\n"
        "      DECODE(MOD(:I, 8), 0, 'Berlin', 1, 'Hamburg', 2, 'München', 3, 'Köln',\n"
        "             4, 'Frankfurt', 5, 'Stuttgart', 6, 'Düsseldorf', 'Leipzig'),\n"
        "      LPAD(MOD(:I * 7919, 90000) + 10000, 5, '0'),\n"
        "      CAST('2020-01-01' AS DATE) + MOD(:I, 1500), 'KU', 'DEMO',\n"
        "      CAST('2020-01-01' AS DATE));\n"
        "    I = I + 1;\n"
        "  END\n"
        "END"));
    tr.StartTransaction();
    q.ParamByName(QStringLiteral("F")).setAsInteger(first);
    q.ParamByName(QStringLiteral("N")).setAsInteger(count);
    q.ExecQuery();
    q.FreeHandle();
    tr.Commit();
}

void CreateDemoDatabase(const QString& path, int customers) {
    // An existing file is never overwritten or reused.
    if (QFile::exists(path))
        throw Exception(QStringLiteral("Die Datei %1 gibt es schon.").arg(path));
    TpFIBDatabase db;
    db.setDatabaseName(path);
    db.setSQLDialect(1);
    // Loading without synchronous writes is many times faster; they are switched back on
    // once everything is in the file.
    db.DBParams() << QStringLiteral("force_write=0");
    db.CreateDatabase();
    ExecuteScript(db, KeloSchemaScript());
    // Customers are numbered from 1; zero leaves KUNDEN with only what the schema script inserts.
    if (customers > 0) FillCustomers(db, 1, customers);
    db.Close();
    // Removing before adding keeps a single force_write entry; the open below carries the new
    // setting to the file.
    db.DBParams().removeAll(QStringLiteral("force_write=0"));
    db.DBParams() << QStringLiteral("force_write=1");
    db.Open();
    db.Close();
}

} // namespace quandor::demo
