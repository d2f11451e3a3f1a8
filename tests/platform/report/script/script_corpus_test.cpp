// Every Pascal script and every memo expression of the sample reports parses.

#include "platform/report/io/reportfile.h"
#include "platform/report/model/objects.h"
#include "platform/report/script/script.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quandor;

namespace {

// QUANDOR_SAMPLES_DIR must be a string literal at compile time; it is joined with "/fr3" by
// literal concatenation.
QString samplesDir() {
    return QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3");
}

// Sorted by name, so the list of skipped files and the raw-byte list below come in the same order
// and can be compared as whole lists.
QStringList sampleFiles() {
    return QDir(samplesDir()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
}

TEST(ScriptCorpusTest, SampleScriptsAndMemoExpressionsParse) {
    QStringList skipped, notReports;
    int scripts = 0, memos = 0, expressions = 0, conditions = 0;
    for (const QString& name : sampleFiles()) {
        SCOPED_TRACE(name.toStdString());
        TfrxReport report;
        try {
            // A file the reader rejects with EReportError goes into notReports, which is checked
            // at the end, and is not counted as a failure.
            report.LoadFromFile(samplesDir() + QLatin1Char('/') + name);
        } catch (const EReportError&) {
            notReports.append(name);
            continue;
        }
        // Only Pascal scripts are parsed here; reports written in C++Script go into skipped.
        if (report.scriptLanguage() == u"C++Script") {
            skipped.append(name);
            continue;
        }
        try {
            ScriptProgram::parse(report.ScriptText());
            ++scripts;
        } catch (const EScriptSyntaxError& e) {
            ADD_FAILURE() << "script: " << e.what();
        }
        // Only memos that allow expressions are parsed as memo text; each part with a valid
        // expression is counted.
        for (TfrxComponent* object : report.allObjects()) {
            if (auto memo = dynamic_cast<TfrxCustomMemoView*>(object);
                memo && memo->allowExpressions()) {
                try {
                    const MemoText text = MemoText::parse(memo->memoText());
                    ++memos;
                    for (const auto& part : text.parts())
                        if (part.expression.isValid()) ++expressions;
                } catch (const EScriptSyntaxError& e) {
                    ADD_FAILURE() << object->name().toStdString() << ": " << e.what();
                }
            }
            // group conditions and highlight conditions are expressions too
            for (const QString& attribute :
                 {QStringLiteral("Condition"), QStringLiteral("Highlight.Condition")}) {
                const QString condition = object->prop(attribute);
                // Empty or blank conditions are not parsed or counted.
                if (condition.trimmed().isEmpty()) continue;
                try {
                    ScriptExpression::parse(condition);
                    ++conditions;
                } catch (const EScriptSyntaxError& e) {
                    ADD_FAILURE() << object->name().toStdString() << " " << attribute.toStdString()
                                  << ": " << e.what();
                }
            }
        }
    }
    // Skipped are exactly the files written in the other script language; checked against
    // the raw bytes, not through the reader.
    QStringList cppFiles;
    for (const QString& name : sampleFiles()) {
        QFile f(samplesDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A plain byte search for the attribute, independent of how the reader reads
        // ScriptLanguage.
        if (f.readAll().contains("ScriptLanguage=\"C++Script\"")) cppFiles.append(name);
    }
    EXPECT_EQ(skipped, cppFiles);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("dsd_printmovement_income_cppscript.fr3")});
    EXPECT_EQ(notReports, QStringList{QStringLiteral("slc_not_a_report_designer_ini.fr3")});
    // the corpus really was walked
    EXPECT_GE(scripts, 35);
    // Lower bounds, not exact counts, so samples can be added without changing the test.
    EXPECT_GT(memos, 1000);
    EXPECT_GT(expressions, 700);
    EXPECT_GT(conditions, 20);
}

} // namespace
