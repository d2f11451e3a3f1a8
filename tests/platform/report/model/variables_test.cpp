// The report's variable list as the program uses it: categories, lookup ignoring case,
// additions at the end of their category.
#include "platform/report/model/variables.h"

#include <gtest/gtest.h>

namespace quandor {
namespace {

TEST(Variables, IndexCategoriesAndAdding) {
    TfrxVariables v;
    v.AddCategory(QStringLiteral("Allgemein"));
    v.AddVariable(QStringLiteral("Allgemein"), QStringLiteral("Kunde"), QStringLiteral("''"));
    v.AddCategory(QStringLiteral("Selektionen"));
    v.AddVariable(QStringLiteral("Selektionen"), QStringLiteral("SELECT0"), QStringLiteral("a"));
    v.AddCategory(QStringLiteral("Zuletzt"));
    // lands at the end of its category, before the next heading
    EXPECT_EQ(
        v.AddVariable(QStringLiteral("selektionen"), QStringLiteral("SORT0"), QStringLiteral("b")),
        4);
    EXPECT_EQ(v.categoryOf(4), QStringLiteral("Selektionen"));
    // unknown category: end of the list
    const int added = v.AddVariable(QStringLiteral("Fehlt"), QStringLiteral("X"), QString());
    EXPECT_EQ(added, v.Count() - 1);
    EXPECT_EQ(v.categoryOf(added), QStringLiteral("Zuletzt"));
    EXPECT_EQ(v.IndexOf(QStringLiteral("KUNDE")), 1);
    EXPECT_EQ(v.IndexOf(QStringLiteral("Selektionen")), -1); // headings are not variables
    EXPECT_EQ(v.IndexOf(QStringLiteral(" Selektionen")), -1);
    v.SetValue(QStringLiteral("kunde"), QStringLiteral("'4711'"));
    EXPECT_EQ(v.Value(QStringLiteral("Kunde")), QStringLiteral("'4711'"));
    EXPECT_EQ(v.name(1), QStringLiteral("Kunde"));
}

} // namespace
} // namespace quandor
