// Every real report file of the samples prepares against generated data: a fixture dataset
// for each dataset name the file uses, with the fields its expressions name, three rows of
// numbers. The memos without expressions show their text on the pages.
#include "engine_test_util.h"

#include "platform/report/engine/datasets.h"
#include "platform/report/io/reportfile.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace quandor::test {
namespace {

QString samplesDir() {
    // The macro is a string literal, so it joins "/fr3" by literal concatenation.
    return QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3");
}

std::vector<std::string> reportFiles() {
    std::vector<std::string> out;
    // The files come sorted by name, and one file named in the condition is left out.
    for (const QString& f :
         QDir(samplesDir()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        if (f != QLatin1String("slc_not_a_report_designer_ini.fr3")) out.push_back(f.toStdString());
    return out;
}

// Dataset name (lower case: names are compared without regard to case) -> field names, as
// the file's expressions, bands and views use them.
std::map<QString, std::set<QString>> usedDatasets(const TfrxReport& report) {
    // Captures a dataset name and a quoted field name: in D."Nr" group 1 is D and group 2 is Nr.
    // The Unicode option lets \w match letters beyond ASCII.
    static const QRegularExpression field(QStringLiteral("([\\w]+)\\.\"([^\"]*)\""),
                                          QRegularExpression::UseUnicodePropertiesOption);
    std::map<QString, std::set<QString>> out;
    auto scan = [&](const QString& text) {
        for (auto it = field.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // The key is lower-cased so names differing only in case share one entry; the set
            // drops repeated fields.
            out[m.captured(1).toLower()].insert(m.captured(2));
        }
    };
    scan(report.ScriptText());
    for (const TfrxComponent* c : report.allObjects()) {
        for (const auto& a : c->attributes().items())
            scan(a.value);
        const QString ds = c->prop(QStringLiteral("DataSetName"));
        // Keeps only the part after the last dot: "Form1.frxDBDataset1" gives "frxDBDataset1", and
        // a name without a dot stays whole.
        const QString component = c->prop(QStringLiteral("DataSet")).section(u'.', -1);
        for (const QString& name : {ds, component})
            if (!name.isEmpty()) {
                auto& fields = out[name.toLower()];
                // Indexing the map already created the entry, so a band that names a dataset
                // without a DataField still gets a fixture, with no fields.
                if (c->hasProp(QStringLiteral("DataField")))
                    fields.insert(c->prop(QStringLiteral("DataField")));
            }
        // Indexing alone registers the dataset with an empty field set.
        if (auto* d = dynamic_cast<const TfrxCustomDataset*>(c)) out[d->userName().toLower()];
    }
    // Datasets the report declares get an entry even when nothing reads them.
    for (int i = 0; i < report.DataSets().Count(); ++i)
        out[report.DataSets().dataSetName(i).toLower()];
    return out;
}

class EngineSamples : public ::testing::TestWithParam<std::string> {};

TEST_P(EngineSamples, PreparesAgainstGeneratedData) {
    const QString file = samplesDir() + u'/' + QString::fromStdString(GetParam());
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(file));
    bool hasPage = false;
    for (TfrxPage* p : report.pages())
        hasPage = hasPage || dynamic_cast<TfrxReportPage*>(p);
    // Without a TfrxReportPage there is nothing to prepare, so the test is skipped rather than
    // failed.
    if (!hasPage) GTEST_SKIP() << "no report page: an inherited report whose parent is missing";
    ReportEngineOptions options;
    // what the host program would supply for names the file does not declare
    options.hostVariable = [](const QString&, Variant& value) {
        // Every name the report does not declare resolves to 1, and returning true reports it as
        // found.
        value = 1;
        return true;
    };
    for (const auto& [name, fields] : usedDatasets(report)) {
        QStringList names(fields.begin(), fields.end());
        std::vector<std::vector<Variant>> rows;
        for (int r = 1; r <= 3; ++r)
            rows.emplace_back(names.size(), Variant(r));
        options.datasets.add(name, std::make_shared<FixtureDataset>(names, rows));
    }
    ReportEngine engine;
    try {
        engine.start(report, options);
        engine.prepareAll();
    } catch (const Exception& e) {
        // An engine exception becomes a test failure carrying its message, and the test stops
        // there.
        FAIL() << e.message().toStdString();
    }
    ASSERT_FALSE(engine.cancelled());
    ASSERT_GT(engine.pageCount(), 0);

    std::map<QString, QString> shown; // object -> text without blanks, first print
    int placeholders = 0;
    const pages::PreparedReport& prepared = engine.preparedReport();
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const pages::Item& item : prepared.page(p)->items) {
            if (auto* t = std::get_if<pages::Text>(&item))
                shown.emplace(t->source.object, t->lines.join(QString()).remove(
                                                    QRegularExpression(QStringLiteral("\\s"))));
            if (std::holds_alternative<pages::Placeholder>(item)) ++placeholders;
        }
    std::printf("%s: %d pages, %d placeholders\n", GetParam().c_str(), prepared.pageCount(),
                placeholders);
    int staticMemos = 0, staticShown = 0;
    for (const TfrxComponent* c : report.allObjects()) {
        auto* memo = dynamic_cast<const TfrxCustomMemoView*>(c);
        // A memo whose text holds '[' is counted as having an expression. Memos that are empty or
        // only blanks are skipped too.
        if (!memo || memo->memoText().contains(u'[') || memo->memoText().trimmed().isEmpty())
            continue;
        ++staticMemos;
        const auto it = shown.find(memo->name());
        if (it == shown.end()) continue; // its band did not print with this data
        ++staticShown;
        QString text = memo->memoText();
        if (memo->boolProp(QStringLiteral("AllowHTMLTags"), false))
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        EXPECT_EQ(it->second, text.remove(QRegularExpression(QStringLiteral("\\s"))))
            << memo->name().toStdString();
    }
    std::printf("%s: %d pages, %d placeholders, %d of %d memos without expression printed\n",
                GetParam().c_str(), prepared.pageCount(), placeholders, staticShown, staticMemos);
}

INSTANTIATE_TEST_SUITE_P(Files, EngineSamples, ::testing::ValuesIn(reportFiles()),
                         [](const auto& info) {
                             // Drops the 4-character ".fr3" and turns every non-alphanumeric
                             // character into '_', so "a-b.fr3" gives the test name "a_b";
                             // googletest accepts only letters, digits and underscores there.
                             std::string n = info.param.substr(0, info.param.size() - 4);
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
} // namespace quandor::test
