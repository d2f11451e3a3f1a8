/*
 * Creates the KUNDE and AUFTRAG tables in the database at `path` and fills them with three
 * customers and four orders, committing the table definitions before any rows go in.
 */
#pragma once

// The database that ibxquery.fr3 reads: customers 1 to 3 (Anna, Bernd, Clara) and their orders.
#include "testdb.h"

namespace quandor::test {

inline void fillCustomers(const QString& path) {
    testdb::Connection c(path);
    c.exec(QStringLiteral("create table KUNDE (NR integer not null, NAME varchar(20))"));
    c.exec(QStringLiteral("create table AUFTRAG (KNR integer not null, TEXT varchar(20))"));
    // The inserts run in a new transaction that starts only after the created tables are
    // committed.
    c.tr->Commit();
    c.tr->StartTransaction();
    for (const auto& [nr, name] : {std::pair{1, "Anna"}, {2, "Bernd"}, {3, "Clara"}})
        c.exec(QStringLiteral("insert into KUNDE values (:NR, :NAME)"),
               {{QStringLiteral("NR"), nr}, {QStringLiteral("NAME"), QString::fromLatin1(name)}});
    // Orders are not in customer order: customer 2 has two, customers 3 and 1 one each.
    for (const auto& [knr, text] : {std::pair{2, "Tisch"}, {2, "Stuhl"}, {3, "Lampe"}, {1, "Bank"}})
        c.exec(QStringLiteral("insert into AUFTRAG values (:KNR, :TEXT)"),
               {{QStringLiteral("KNR"), knr}, {QStringLiteral("TEXT"), QString::fromLatin1(text)}});
    // Committing here leaves the rows in place for the connections that read them later.
    c.tr->Commit();
}

} // namespace quandor::test
