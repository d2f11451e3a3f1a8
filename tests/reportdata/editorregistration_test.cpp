// The object inspector offers the report data components' editors once they are registered,
// and an edit in them reaches the designer as a property edit.
#include "platform/report/designer/panels/objectinspector.h"
#include "reportdata/editors/registration.h"
#include "reportdata/sdataset.h"
#include "reportfixture.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace quandor::test {
namespace {

using EditorRegistration = ReportDataTest;

TEST_F(EditorRegistration, TheInspectorOffersTheComponentsEditors) {
    RegisterReportDataEditors();
    TfrxReport report;
    loadReport(report, reportText(u"<TfrxSDatabase Name=\"DB1\"/>"
                                  u"<TfrxSTable Name=\"T\" TableName=\"KUNDEN\"/>"_s,
                                  QString()));
    ObjectInspector inspector;
    QStringList edits;
    QObject::connect(&inspector, &ObjectInspector::propertyEdited,
                     [&](const QString& n, const QString& v) { edits << n + u'=' + v; });
    inspector.setObjects({report.FindObject(u"T"_s)});
    // the stored properties of the table are offered, with the default that files leave out
    EXPECT_TRUE(inspector.propertyNames().contains(u"Matchcode"_s));
    EXPECT_EQ(inspector.shownValue(u"Druckmodus"_s), u"True"_s);

    auto* database = qobject_cast<QComboBox*>(inspector.editor(u"Database"_s));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->currentText(), u"IB_Main"_s); // the default connection
    const int db1 = database->findText(u"DB1"_s);
    ASSERT_GE(db1, 0);
    database->setCurrentIndex(db1);
    Q_EMIT database->activated(db1);

    auto* tables = qobject_cast<QComboBox*>(inspector.editor(u"TableName"_s));
    ASSERT_NE(tables, nullptr);
    const int kontakte = tables->findText(u"KONTAKTE"_s);
    ASSERT_GE(kontakte, 0);
    tables->setCurrentIndex(kontakte);
    Q_EMIT tables->activated(kontakte);
    EXPECT_EQ(edits.join(u';'), u"Database=DB1;TableName=KONTAKTE"_s);

    inspector.setObjects({report.FindObject(u"DB1"_s)});
    QWidget* name = inspector.editor(u"DatabaseName"_s);
    ASSERT_NE(name, nullptr);
    auto* line = name->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(m_file.path());
    Q_EMIT line->editingFinished();
    EXPECT_EQ(edits.last(), u"DatabaseName="_s + m_file.path());
}

} // namespace
} // namespace quandor::test
