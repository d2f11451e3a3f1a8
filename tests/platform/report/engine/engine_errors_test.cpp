// Bad input ends the preparation with a message naming the object; the prepared pages are
// gone and the same report prepares once the fault is mended.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"

#include <gtest/gtest.h>

namespace quandor::test {
namespace {

// One way of breaking the report, and the words its error message must contain.
struct BadCase {
    const char* name;
    QString memoText;
    // Properties set on the MD band after it is built, so they can replace its DataSetName or add
    // a Child.
    std::vector<std::pair<const char*, QString>> bandAttrs;
    QString script;
    bool failingDataset;
    // Each part must appear somewhere in the message; their order is not checked.
    QStringList messageParts; // what the message must name
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(EngineErrors, StopWithMessageNamingTheObjectAndPrepareAgainOnceMended) {
    const BadCase& c = GetParam();
    ReportBuilder r;
    auto* p = r.page();
    r.memo(r.band(p, "TfrxPageHeader", "PH", 0, 20), "Kopf", 0, 0, 100, 20, QStringLiteral("Kopf"));
    auto* md = r.band(p, "TfrxMasterData", "MD", 30, 20, {{"DataSetName", "D"}});
    // Applied after the band's own DataSetName, so the "DataBandNamingNothing" case points the
    // band at the absent "Fehlt".
    for (const auto& [k, v] : c.bandAttrs)
        md->setProp(QString::fromLatin1(k), v);
    auto* memo = r.memo(md, "Memo1", 0, 0, 100, 20, c.memoText);
    r.report.setScriptText(c.script);
    auto data = std::make_shared<FixtureDataset>(QStringList{QStringLiteral("V")},
                                                 std::vector<std::vector<Variant>>{{1}, {2}});
    // The dataset is made to fail with this text, which the "FailingDataset" case expects to see
    // in the message.
    if (c.failingDataset) data->setFailure(QStringLiteral("Verbindung zur Datenbank verloren"));
    ReportEngineOptions options;
    options.datasets.add(QStringLiteral("D"), data);

    ReportEngine engine;
    QString message;
    // Both start and prepareAll may throw. If neither does, the message stays empty and every part
    // check fails.
    try {
        engine.start(r.report, options);
        engine.prepareAll();
    } catch (const Exception& e) {
        message = e.message();
    }
    for (const QString& part : c.messageParts)
        EXPECT_TRUE(message.contains(part))
            << message.toStdString() << " lacks " << part.toStdString();
    // After the failure no prepared page is left over.
    EXPECT_EQ(engine.pageCount(), 0);
    // Preparing must not write evaluated text back into the design's memo.
    EXPECT_EQ(memo->prop(QStringLiteral("Text")), c.memoText); // the design is untouched

    // mended: a plain memo, a dataset that works, no script, no loop
    memo->setProp(QStringLiteral("Text"), QStringLiteral("[D.\"V\"]"));
    // Undoes the DataSetName that a case may have replaced.
    md->setProp(QStringLiteral("DataSetName"), QStringLiteral("D"));
    // Removes the Child property, so the band no longer names itself in the "ChildNamingItself"
    // case.
    md->removeProp(QStringLiteral("Child"));
    r.report.setScriptText(QString());
    // An empty failure text is used to make the dataset work again.
    data->setFailure(QString());
    // The same engine and options are started again, so the second run shows that nothing from the
    // failed run is still in the way.
    engine.start(r.report, options);
    engine.prepareAll();
    // The header fills 0 to 20, so the two data rows of 20 units print at 20 and 40, carrying the
    // values 1 and 2.
    EXPECT_EQ(printedRows(engine).join(u'\n').toStdString(),
              QStringList({row(1, "PH", "Kopf", 0, "Kopf"), row(1, "MD", "Memo1", 20, "1"),
                           row(1, "MD", "Memo1", 40, "2")})
                  .join(u'\n')
                  .toStdString());
}

// The raised text "Wert fehlt" must reach the message together with the band MD and its event
// OnBeforePrint.
const QString raising =
    QStringLiteral("procedure MDOnBeforePrint(Sender: TfrxComponent);\r\n"
                   "begin\r\n  raise Exception.Create('Wert fehlt');\r\nend;\r\n\r\n"
                   "begin\r\nend.");

// Each case is named after its first field.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineErrors,
    ::testing::Values(
        BadCase{
            "SyntaxError", QStringLiteral("[D.\"V\" + ]"), {}, {}, false, {"Memo1", "D.\"V\" + "}},
        BadCase{"MissingDataset", QStringLiteral("[X.\"V\"]"), {}, {}, false, {"Memo1", "\"X\""}},
        BadCase{"MissingField", QStringLiteral("[D.\"Nope\"]"), {}, {}, false, {"Memo1", "Nope"}},
        BadCase{"RaisingScript",
                QStringLiteral("[D.\"V\"]"),
                {{"OnBeforePrint", "MDOnBeforePrint"}},
                raising,
                false,
                {"MD", "OnBeforePrint", "Wert fehlt"}},
        BadCase{"ChildNamingItself",
                QStringLiteral("x"),
                {{"Child", "MD"}},
                {},
                false,
                {"MD", "Child"}},
        BadCase{"DataBandNamingNothing",
                QStringLiteral("x"),
                {{"DataSetName", "Fehlt"}},
                {},
                false,
                {"MD", "Fehlt"}},
        BadCase{"FailingDataset",
                QStringLiteral("x"),
                {},
                {},
                true,
                {"D:", "Verbindung zur Datenbank verloren"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A data band with neither dataset nor RowCount prints nothing and says so.
TEST(EngineWarnings, DataBandWithoutDataPrintsNoRowsAndWarns) {
    // The "Leer" band has neither a DataSetName nor a RowCount.
    ReportBuilder r;
    auto* p = r.page();
    r.memo(r.band(p, "TfrxMasterData", "Leer", 0, 20), "M", 0, 0, 100, 20, QStringLiteral("nie"));
    r.memo(r.band(p, "TfrxReportSummary", "RS", 30, 20), "E", 0, 0, 100, 20,
           QStringLiteral("Ende"));
    ReportEngine engine;
    engine.start(r.report, {});
    engine.prepareAll();
    // Nothing prints before the summary, so it stands at top 0 of page 1.
    EXPECT_EQ(printedRows(engine), QStringList{row(1, "RS", "E", 0, "Ende")});
    // Exactly one warning is given, and it names the empty band.
    ASSERT_EQ(engine.warnings().size(), 1);
    EXPECT_TRUE(engine.warnings()[0].contains(QLatin1String("Leer")));
}

} // namespace
} // namespace quandor::test
