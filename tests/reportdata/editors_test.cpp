// The designer's property editors as plain widgets.
#include "reportdata/editors/propertyeditors.h"
#include "reportdata/sdataset.h"
#include "reportfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quandor::test {
namespace {

// Answers the next modal file dialog with the file, or cancels it for an empty name.
void answerFileDialog(const QString& file) {
    // The lambda is queued on the event loop before edit() opens its modal dialog, so it runs
    // while that dialog is showing on the same thread.
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // If no file dialog is modal, the lambda does nothing.
        if (!dialog) return;
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(file);
        // accept is invoked by name, so the dialog finishes as if it had been confirmed with the
        // selected file.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

using Editors = ReportDataTest;

TEST_F(Editors, DatabaseNameDialogFiltersFolderAndResult) {
    testdb::TempDatabase other(testdb::TempDatabase::Content::Empty);
    TfrxSDatabase db;
    db.SetDatabaseName(m_file.path());
    db.SetConnected(true);
    TfrxDatabaseNameProperty editor(db);
    EXPECT_EQ(TfrxDatabaseNameProperty::nameFilters(),
              (QStringList{u"Datenbanken (*.gdb *.fdb)"_s, u"Alle Dateien (*)"_s}));
    // createDialog builds the dialog without showing it, so its folder, the working folder, and
    // its two name filters can be checked.
    const auto dialog = editor.createDialog();
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir::currentPath());
    EXPECT_EQ(dialog->nameFilters(), TfrxDatabaseNameProperty::nameFilters());

    // An empty answer cancels the dialog: edit reports false and the stored name is unchanged.
    answerFileDialog(QString());
    EXPECT_FALSE(editor.edit());
    EXPECT_EQ(db.DatabaseName(), m_file.path());

    answerFileDialog(other.path());
    EXPECT_TRUE(editor.edit());
    EXPECT_EQ(db.DatabaseName(), other.path());
    EXPECT_TRUE(db.Connected()); // connected before: connected to the new file
    EXPECT_EQ(db.Connection().DatabaseName(), other.path());
    // The new file is an empty database, so the live connection now lists no tables.
    EXPECT_EQ(db.Connection().GetTableNames(), QStringList());

    // a file that cannot be opened: the error reaches the caller, the name stays
    EXPECT_THROW(editor.apply(other.folder() + u"/fehlt.fdb"_s), Exception);
    EXPECT_EQ(db.DatabaseName(), other.folder() + u"/fehlt.fdb"_s);
}

TEST_F(Editors, DatabaseReferenceShowsOwnDefaultOrNotAssigned) {
    TfrxReport report;
    loadReport(report, reportText(u"<TfrxSDatabase Name=\"DB1\"/><TfrxSDatabase Name=\"DB2\"/>"
                                  u"<TfrxSTable Name=\"T\" TableName=\"KUNDEN\"/>"_s,
                                  QString()));
    auto* table = dynamic_cast<TfrxSTable*>(report.FindObject(u"T"_s));
    TfrxDatabaseProperty property({table});
    // values lists only the report's own connection components; the default connection IB_Main is
    // not among them.
    EXPECT_EQ(property.values(), (QStringList{u"DB1"_s, u"DB2"_s}));
    const struct {
        const char* name;
        std::function<void()> setUp;
        QString shown;
    } cases[] = {
        {"default connection", [] {}, u"IB_Main"_s},
        {"no default connection", [&] { m_package.SetDefaultDatabase(nullptr); },
         u"(Nicht zugeordnet)"_s},
        {"own connection", [&] { property.setValue(u"DB2"_s); }, u"DB2"_s},
        {"cleared",
         [&] {
             property.setValue(QString());
             m_package.SetDefaultDatabase(m_main.get());
         },
         u"IB_Main"_s},
    };
    // The cases run in order and build on each other. The default is removed in the second case
    // and restored only in the fourth, after the own reference has been cleared.
    for (const auto& c : cases) {
        c.setUp();
        EXPECT_EQ(property.displayValue(), c.shown) << c.name;
        // A fresh editor is made for each case, so the widget is checked to start on the same text
        // that the property displays.
        std::unique_ptr<QComboBox> box(property.createEditor(nullptr));
        EXPECT_EQ(box->currentText(), c.shown) << c.name;
    }
    // choosing in the widget sets the reference
    std::unique_ptr<QComboBox> box(property.createEditor(nullptr));
    const int index = box->findText(u"DB1"_s);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // activated is emitted by hand because setCurrentIndex alone does not emit it, and the
    // reference is set on activation.
    Q_EMIT box->activated(index);
    EXPECT_EQ(table->Database(), report.FindObject(u"DB1"_s));
}

TEST_F(Editors, TableNamesSortedFromTheConnectionForSeveralSelectedTables) {
    TfrxSTable first, second;
    // One property serves two selected tables. Neither table names a Database, so the names come
    // from the fixture's default connection.
    TfrxTableNameProperty property({&first, &second});
    int rebuilt = 0;
    // This counts how often a change of the table name asks for the data tree to be rebuilt: once
    // for the one choice, although two tables changed.
    property.onDataTreeChanged = [&rebuilt] { ++rebuilt; };
    const QStringList names = property.values();
    EXPECT_EQ(names, m_main->GetTableNames());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char16_t* t : {u"BELEG", u"KONTAKTE", u"KUNDEN", u"PROTOKOLL"})
        EXPECT_TRUE(names.contains(QString::fromUtf16(t)));

    std::unique_ptr<QComboBox> box(property.createEditor(nullptr));
    EXPECT_EQ(box->count(), names.size());
    const int index = box->findText(u"KONTAKTE"_s);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    EXPECT_EQ(first.TableName(), u"KONTAKTE"_s);
    EXPECT_EQ(second.TableName(), u"KONTAKTE"_s);
    EXPECT_EQ(rebuilt, 1);

    // without a connection the list stays empty
    m_package.SetDefaultDatabase(nullptr);
    TfrxSTable lonely;
    EXPECT_TRUE(TfrxTableNameProperty({&lonely}).values().isEmpty());
}

} // namespace
} // namespace quandor::test
