// Preparing resumes page by page: the first page reaches the caller long before the data
// has been read to its end.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"

#include <gtest/gtest.h>

namespace quandor::test {
namespace {

TEST(EngineResume, FirstPageOfALongListAfterReadingAtMostTwoPagesOfRows) {
    auto data = std::make_shared<UserDataset>(QStringList{QStringLiteral("Nr")}, 100000,
                                              [](int row, int) { return Variant(row + 1); });
    ReportBuilder r;
    // The page is 300 high. The header band (top 0) and the footer band are each 20 high, and each
    // master data row is 20 high.
    auto* p = r.page(400, 300);
    r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "K", 0, 0, 100, 20, QStringLiteral("Liste"));
    r.memo(r.band(p, "TfrxPageFooter", "PF", 10, 20), "S", 0, 0, 100, 20,
           QStringLiteral("Seite [Page#]"));
    r.memo(r.band(p, "TfrxMasterData", "MD", 40, 20, {{"DataSetName", "D"}}), "N", 0, 0, 100, 20,
           QStringLiteral("[D.\"Nr\"]"));
    ReportEngineOptions options;
    options.datasets.add(QStringLiteral("D"), data);
    ReportEngine engine;
    engine.start(r.report, options);
    ASSERT_TRUE(engine.prepareNextPage());
    EXPECT_EQ(engine.pageCount(), 1);
    EXPECT_FALSE(engine.finished());
    const int rowsPerPage = (300 - 20 - 20) / 20; // 13
    // The engine may read ahead, but only up to two pages: at most 26 of the 100000 rows before
    // the first page is returned.
    EXPECT_LE(data->rowsRead(), 2 * rowsPerPage);
    const auto first = engine.preparedReport().page(0);
    // Header text, footer text and one text per row: 2 + 13 = 15 items.
    ASSERT_EQ(first->items.size(), 2u + rowsPerPage);
    ASSERT_TRUE(engine.prepareNextPage());
    const auto second = engine.preparedReport().page(1);
    // Item 0 is the header, so item 1 is the first row of page two. It shows 14, because page one
    // held rows 1 to 13.
    EXPECT_EQ(std::get<pages::Text>(second->items[1]).lines,
              QStringList{QString::number(rowsPerPage + 1)});
    // The footer comes last, and [Page#] has become 2 on the second page.
    EXPECT_EQ(std::get<pages::Text>(second->items.back()).lines,
              QStringList{QStringLiteral("Seite 2")});
}

} // namespace
} // namespace quandor::test
