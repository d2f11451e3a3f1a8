#pragma once

#include "platform/data/dataset.h"
#include "tabledata/stable.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <memory>

namespace quandor::tabletest {

using namespace Qt::StringLiterals;

// Stands for a grid that shows `rows` records of the table.
class GridLink : public TDataLink {
  public:
    GridLink(TDataSource& source, int rows) {
        SetDataSource(&source);
        SetBufferCount(rows);
    }
};

// A demo database of its own, a connection with the statement log on, and a table on it.
class TableTest : public ::testing::Test {
  protected:
    explicit TableTest(int customers = 100)
        : file(testdb::TempDatabase::Content::Demo, customers), db(file.connect()) {
        db->StatementLog().setActive(true);
        table.SetDatabase(db.get());
    }
    ~TableTest() override {
        table.Close();
        source.reset();
    }

    // Runs DDL and DML in a transaction of its own.
    void run(const QString& sql) { db->ExecuteImmediate(sql); }

    // Shows the table in a grid of `rows` record buffers.
    void showInGrid(int rows) {
        source = std::make_unique<TDataSource>(&table);
        grid = std::make_unique<GridLink>(*source, rows);
    }

    // Queries of the system tables (index key, columns the database computes or fills).
    static bool isCatalogQuery(const QString& sql) {
        return sql.contains(u"RDB$Indices"_s) || sql.contains(u"RDB$RELATION_FIELDS"_s) ||
               sql.contains(u"RDB$TRIGGER_SOURCE"_s);
    }
    // Statements of the read query since the log was last cleared, catalogue queries left out.
    std::vector<TLoggedStatement> reads() const {
        std::vector<TLoggedStatement> out;
        for (const auto& e : db->StatementLog().Entries())
            if (!isCatalogQuery(e.sql)) out.push_back(e);
        return out;
    }
    QStringList readTexts() const {
        QStringList out;
        for (const auto& e : reads())
            out << e.sql;
        return out;
    }
    void clearLog() { db->StatementLog().Clear(); }

    static Variant param(const TLoggedStatement& e, const QString& name) {
        for (const auto& [n, v] : e.params)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        ADD_FAILURE() << "no parameter " << name.toStdString() << " in " << e.sql.toStdString();
        return {};
    }

    int nr() const { return table.FieldByName(u"NR"_s).AsInteger(); }

    testdb::TempDatabase file;
    std::unique_ptr<TpFIBDatabase> db;
    TsTable table;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<GridLink> grid;
};

} // namespace quandor::tabletest
