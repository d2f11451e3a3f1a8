// Report variables as the program uses them: VAR_ lines set existing variables, saved
// selections add SELECTn/SORTn (at the end when the category "Selektionen" is missing).
#include "report_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quandor {
namespace {

using test::sample;

// The file forms: variables in the hex property stream, in a <Variables> element, or none.
class VariablesOnFile : public ::testing::TestWithParam<const char*> {};

// Runs once per sample form: copies the sample to a temporary path, adds SELECT2 and SORT2 with
// two stores, rewrites one existing variable by its upper-cased name, saves, reloads, compares
// every name=value pair and then checks that the file kept its form.
TEST_P(VariablesOnFile, StoredSelectionsAndVarLinesSurviveSaveAndLoad) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("r.fr3"));
    ASSERT_TRUE(QFile::copy(sample(QString::fromLatin1(GetParam())), path));
    // The copy is made writable by its owner so that the later SaveToFile can overwrite it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(path));
    const bool inStream = r.listsInPropertyStream();
    const int before = r.Variables().Count();
    // This is the precondition for the order checked below: with the category missing, the new
    // variables are appended at the very end of the list.
    ASSERT_LT(r.Variables().categories().indexOf(QStringLiteral("Selektionen")), 0);

    // slot 3, stored twice: the second store replaces the values
    const QString csv = QStringLiteral(
        "\"@@FILE VERSION@@\",\"251\",\r\n\"Feldname\",\r\n\"10%% \"\"x\"\" Köln\",\r\n");
    // The first pass adds both variables. The second pass finds them through IndexOf and only
    // replaces their values, so the list grows by exactly two.
    for (const QString& value : {QStringLiteral("erste"), csv}) {
        for (const QString& name : {QStringLiteral("SELECT2"), QStringLiteral("SORT2")}) {
            if (r.Variables().IndexOf(name) < 0)
                r.Variables().AddVariable(QStringLiteral("Selektionen"), name, QString());
            r.Variables().SetValue(name, value);
        }
    }
    // No heading is added for the missing category. There are two entries more, at indexes before
    // and before + 1.
    ASSERT_EQ(r.Variables().Count(), before + 2);
    EXPECT_EQ(r.Variables().name(before), QStringLiteral("SELECT2"));
    EXPECT_EQ(r.Variables().name(before + 1), QStringLiteral("SORT2"));

    // a VAR_ line: an existing variable becomes a quoted string constant
    if (before > 0) {
        // Skips the category headings to reach the first real variable. Its name is upper-cased so
        // that SetValue has to find it while ignoring case.
        int k = 0;
        while (r.Variables().isCategory(k))
            ++k;
        r.Variables().SetValue(r.Variables().name(k).toUpper(), QStringLiteral("'4711'"));
    }
    // A snapshot in list order, taken after all changes, to compare with the reread file.
    const QStringList names = [&] {
        QStringList out;
        for (int i = 0; i < r.Variables().Count(); ++i)
            out << r.Variables().name(i) + QLatin1Char('=') + r.Variables().value(i);
        return out;
    }();
    r.SaveToFile(path);

    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(path));
    QStringList reread;
    for (int i = 0; i < again.Variables().Count(); ++i)
        reread << again.Variables().name(i) + QLatin1Char('=') + again.Variables().value(i);
    EXPECT_EQ(reread, names);
    // Looked up in lower case. The value must be the one from the second store, with its quotes,
    // percent signs and CRLF unchanged.
    EXPECT_EQ(again.Variables().Value(QStringLiteral("select2")), csv);
    // the file kept its form: older programs still find the variables where they were
    EXPECT_EQ(again.listsInPropertyStream(), inStream);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw file contains a <Variables element exactly when the variables were not in the
    // property stream.
    EXPECT_EQ(f.readAll().contains("<Variables"), !inStream);
}

INSTANTIATE_TEST_SUITE_P(Forms, VariablesOnFile,
                         ::testing::Values("dsd_boutique_clientdebt.fr3",
                                           "fmas_workdog_schet_subreports.fr3",
                                           "fmas_bank_2001_ukr_crosstab.fr3", "eticket_upd_v6.fr3",
                                           "borgis_rel_ibxquery.fr3",
                                           "fmas_jo9_ost_noversion.fr3"));

TEST(Variables, ClearEmptiesEverything) {
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(sample(QStringLiteral("eticket_upd_v6.fr3"))));
    r.Clear();
    EXPECT_EQ(r.PagesCount(), 0);
    EXPECT_EQ(r.Variables().Count(), 0);
    EXPECT_EQ(r.DataSets().Count(), 0);
    EXPECT_TRUE(r.ScriptText().isEmpty());
    // After Clear, the page object that the sample had is no longer found by name.
    EXPECT_EQ(r.FindObject(QStringLiteral("Page1")), nullptr);
}

TEST(Variables, MissingFileIsNoError) {
    TfrxReport r;
    // A missing file gives false rather than an exception, yet FileName already holds the path
    // afterwards.
    EXPECT_FALSE(r.LoadFromFile(QStringLiteral("/nonexistent/Fehlt.fr3")));
    EXPECT_EQ(r.FileName(), QStringLiteral("/nonexistent/Fehlt.fr3"));
    EXPECT_EQ(r.PagesCount(), 0);
}

TEST(Variables, NewReportWritesElements) {
    QTemporaryDir tmp;
    TfrxReport r;
    // The page is made through the class registry by its class name.
    auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxReportPage"));
    page->setName(QStringLiteral("Page1"));
    r.insertChild(std::move(page));
    r.Variables().AddVariable(QStringLiteral("Selektionen"), QStringLiteral("SELECT0"),
                              QStringLiteral("x"));
    r.DataSets().Add(QStringLiteral("frxDB"), QStringLiteral("Kunden"));
    const QString path = tmp.filePath(QStringLiteral("neu.fr3"));
    r.SaveToFile(path);
    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(path));
    EXPECT_EQ(again.Variables().Value(QStringLiteral("SELECT0")), QStringLiteral("x"));
    EXPECT_EQ(again.DataSets().dataSetName(0), QStringLiteral("Kunden"));
    // The lower-case "page1" still finds Page1, and the reloaded object must really be a
    // TfrxReportPage.
    EXPECT_NE(dynamic_cast<TfrxReportPage*>(again.FindObject(QStringLiteral("page1"))), nullptr);
}

} // namespace
} // namespace quandor
