/*
 * Lists the shared sample report files and builds generated data so a loaded report can be
 * prepared without its database. addGeneratedData collects field names under lower-cased dataset
 * names from three places: name."field" references in the script and in every attribute of every
 * object, the DataField of objects bound to a dataset, and the datasets the report declares. Each
 * collected name then gets a fixture dataset of numbers, and every host variable is answered with
 * 1.
 */
#include "sampledata.h"

#include "platform/report/engine/datasets.h"

#include <QDir>
#include <QRegularExpression>
#include <map>
#include <set>

namespace quandor::testpages {

QStringList sampleReportFiles() {
    QStringList files = QDir(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3"))
                            .entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // This file lies among the samples but is no report, so it is taken out of the list.
    files.removeAll(QStringLiteral("slc_not_a_report_designer_ini.fr3"));
    return files;
}

void addGeneratedData(const TfrxReport& report, ReportEngineOptions& options, int rows) {
    // Dataset names compare without regard to case: keyed in lower case.
    std::map<QString, std::set<QString>> fields;
    // Matches a word, a dot and a double-quoted field: Orders."Total" gives dataset Orders and
    // field Total. The pattern is static, so it is compiled only once.
    static const QRegularExpression reference(QStringLiteral("(\\w+)\\.\"([^\"]*)\""),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const auto scan = [&](const QString& text) {
        for (auto it = reference.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            fields[m.captured(1).toLower()].insert(m.captured(2));
        }
    };
    scan(report.ScriptText());
    for (const TfrxComponent* c : report.allObjects()) {
        for (const auto& attribute : c->attributes().items())
            scan(attribute.value);
        for (const QString& dataset : {c->prop(QStringLiteral("DataSetName")),
                                       c->prop(QStringLiteral("DataSet")).section(u'.', -1)}) {
            if (dataset.isEmpty()) continue;
            auto& used = fields[dataset.toLower()];
            if (c->hasProp(QStringLiteral("DataField")))
                used.insert(c->prop(QStringLiteral("DataField")));
        }
        if (const auto* d = dynamic_cast<const TfrxCustomDataset*>(c))
            fields[d->userName().toLower()];
    }
    for (int i = 0; i < report.DataSets().Count(); ++i)
        fields[report.DataSets().dataSetName(i).toLower()];

    for (const auto& [name, used] : fields) {
        // The fields come from a std::set, so the column names are sorted and free of duplicates.
        const QStringList names(used.begin(), used.end());
        std::vector<std::vector<Variant>> values;
        // Every cell of row r holds r. With rows = 3 and fields {A, B}, the rows are (1,1), (2,2)
        // and (3,3).
        for (int r = 1; r <= rows; ++r)
            values.emplace_back(names.size(), Variant(r));
        options.datasets.add(name, std::make_shared<FixtureDataset>(names, values));
    }
    // Any name is reported as found, with the value 1.
    options.hostVariable = [](const QString&, Variant& value) {
        value = 1;
        return true;
    };
}

} // namespace quandor::testpages
