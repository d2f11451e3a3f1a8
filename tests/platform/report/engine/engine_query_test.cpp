// The report's own IBX queries read the business database through the host's connection:
// a parameter from a report variable, a detail query's parameter from its master's field.
#include "engine_test_util.h"

#include "customerdb.h"
#include "platform/firebird/database.h"

#include <gtest/gtest.h>

namespace quandor::test {
namespace {

TEST(EngineQuery, ReadsTheDatabaseWithParametersFromVariablesAndTheMaster) {
    testdb::TempDatabase file(testdb::TempDatabase::Content::Empty);
    fillCustomers(file.path());
    auto db = file.connect();
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(
        QStringLiteral(QUANDOR_SOURCE_DIR "/tests/platform/report/engine/ibxquery.fr3")));
    ReportEngineOptions options;
    options.connection = db.get();
    ReportEngine engine;
    engine.start(report, options);
    engine.prepareAll();
    ASSERT_EQ(engine.pageCount(), 1) << engine.warnings().join(u'\n').toStdString();
    // AbNr = 1+1: customers from number 2 on, each with its orders in text order
    EXPECT_EQ(printedRows(engine).join(u'\n').toStdString(),
              QStringList({row(1, "MasterData1", "KundeName", 0, "Bernd"),
                           row(1, "DetailData1", "AuftragText", 20, "Stuhl"),
                           row(1, "DetailData1", "AuftragText", 35, "Tisch"),
                           row(1, "MasterData1", "KundeName", 50, "Clara"),
                           row(1, "DetailData1", "AuftragText", 70, "Lampe")})
                  .join(u'\n')
                  .toStdString());
}

TEST(EngineQuery, WithoutConnectionTheErrorNamesTheQuery) {
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(
        QStringLiteral(QUANDOR_SOURCE_DIR "/tests/platform/report/engine/ibxquery.fr3")));
    ReportEngine engine;
    try {
        engine.start(report, {});
        engine.prepareAll();
        FAIL() << "prepared without a database";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Kunden"))) << e.message().toStdString();
    }
}

} // namespace
} // namespace quandor::test
