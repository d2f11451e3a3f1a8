// A report whose pages outgrow the memory limit: the later pages move to the spill file and
// come back from it unchanged.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"

#include <gtest/gtest.h>

namespace quandor::test {
namespace {

TEST(EngineSpill, PagesBeyondTheMemoryLimitAreReadBackFromTheSpillFile) {
    constexpr int rows = 4000, rowsPerPage = 50;
    auto data = std::make_shared<UserDataset>(QStringList{QStringLiteral("Nr")}, rows,
                                              [](int row, int) { return Variant(row + 1); });
    ReportBuilder r;
    auto* p = r.page(800, 1000);
    auto* md = r.band(p, "TfrxMasterData", "MD", 0, 20, {{"DataSetName", "D"}});
    for (int i = 0; i < 4; ++i)
        r.memo(md, QStringLiteral("M%1").arg(i), i * 200, 0, 200, 20,
               QStringLiteral("Zeile [D.\"Nr\"] Spalte %1").arg(i));
    ReportEngineOptions options;
    options.datasets.add(QStringLiteral("D"), data);
    options.maxMemoryMb = 1;
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();

    const pages::PreparedReport& prepared = engine.preparedReport();
    ASSERT_EQ(prepared.pageCount(), rows / rowsPerPage);
    EXPECT_EQ(prepared.memoryLimit(), 1024 * 1024);
    EXPECT_LE(prepared.bytesInMemory(), prepared.memoryLimit());
    EXPECT_LT(prepared.pagesInMemory(), prepared.pageCount() * 3 / 4);
    // every page reads back with its rows, from memory or from the spill file
    for (int page : {0, 1, prepared.pageCount() / 2, prepared.pageCount() - 1}) {
        const auto read = prepared.page(page);
        ASSERT_EQ(read->items.size(), 4u * rowsPerPage) << page;
        for (int i : {0, 4 * rowsPerPage - 1}) {
            const auto& t = std::get<pages::Text>(read->items[static_cast<size_t>(i)]);
            const int nr = page * rowsPerPage + i / 4 + 1;
            EXPECT_EQ(
                t.lines,
                QStringList{QStringLiteral("Zeile %1 Spalte %2").arg(nr).arg(i % 4)})
                << page;
            EXPECT_DOUBLE_EQ(t.rect.top(), 20.0 * (i / 4)) << page;
        }
    }
}

} // namespace
} // namespace quandor::test
