// The data tree lists what expressions can refer to: datasets with their fields (a query's
// columns from the business database, a program dataset's fields), variables by category,
// system variables and the script functions by category; a dragged field carries its name.
#include "platform/report/designer/panels/datatree.h"

#include "platform/firebird/database.h"
#include "platform/report/engine/datasets.h"
#include "platform/report/model/report.h"
#include "reportlib/registration.h"
#include "testdb.h"

#include <QMimeData>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace quandor::test {
namespace {

// Returns the first direct child whose first-column text equals text, or nullptr; only one level
// is searched, so a nested item is reached by chaining calls, as in child(child(heading, dataset),
// field).
QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

// The headings hang under the tree widget's invisible root item, so the root is searched like any
// other parent.
QTreeWidgetItem* topLevel(const DataTree& tree, const QString& text) {
    return child(tree.tree()->invisibleRootItem(), text);
}

// The first-column texts of the direct children in tree order, so a test can check names and their
// order at once as a joined string such as "NR,NAME,ORT".
QStringList childTexts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

void addQuery(TfrxReport& report, TfrxComponent& dataPage, const QString& name,
              const QString& sql) {
    // The query is made through the class registry by class name; the static_cast below relies on
    // that class deriving from TfrxCustomQuery. The data page then takes the object over.
    auto query = TfrxClassRegistry::instance().create(QStringLiteral("TfrxIBXQuery"));
    query->setName(name);
    static_cast<TfrxCustomQuery&>(*query).setSql(sql);
    dataPage.insertChild(std::move(query));
    (void)report;
}

// Each test gets a fresh empty database with one table, a report whose data page holds two
// queries, two variable categories, and a host list with one program dataset.
class DataTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The function branch of the tree is built from what is registered here.
        RegisterReportFunctions();
        {
            // The table is created and committed on a connection that closes at the end of the
            // block, before m_file.connect() opens the one the tree uses, so that connection sees
            // the table when it prepares "Kunden".
            testdb::Connection c(m_file.path());
            c.exec(QStringLiteral("create table KUNDEN (NR integer not null, NAME varchar(30), "
                                  "ORT varchar(30))"));
            c.tr->Commit();
        }
        m_db = m_file.connect();
        auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxDataPage"));
        page->setName(QStringLiteral("Data"));
        TfrxComponent* dataPage = m_report.insertChild(std::move(page));
        addQuery(m_report, *dataPage, QStringLiteral("Kunden"),
                 QStringLiteral("select NR, NAME, ORT from KUNDEN"));
        // GIBTESNICHT is not a table of the database, so preparing this query fails; the dataset
        // test expects it listed without fields and with the error in its tooltip.
        addQuery(m_report, *dataPage, QStringLiteral("Kaputt"),
                 QStringLiteral("select * from GIBTESNICHT"));
        // The variables test expects the categories in this insertion order: "Selektionen,Kopf".
        m_report.Variables().AddCategory(QStringLiteral("Selektionen"));
        m_report.Variables().AddVariable(QStringLiteral("Selektionen"), QStringLiteral("SELECT0"),
                                         QStringLiteral("''"));
        m_report.Variables().AddCategory(QStringLiteral("Kopf"));
        m_report.Variables().AddVariable(QStringLiteral("Kopf"), QStringLiteral("Titel"),
                                         QStringLiteral("'Kundenliste'"));
        // The program dataset has field names but no rows; listing its fields needs no data.
        m_host.add(QStringLiteral("Belege"),
                   std::make_shared<FixtureDataset>(
                       QStringList{QStringLiteral("BELEGNR"), QStringLiteral("BETRAG")},
                       std::vector<std::vector<Variant>>{}));
    }

    // Members are destroyed in reverse order, so m_db closes its connection before the temporary
    // database goes.
    testdb::TempDatabase m_file{testdb::TempDatabase::Content::Empty};
    std::unique_ptr<TpFIBDatabase> m_db;
    TfrxReport m_report;
    ReportDataSetList m_host;
};

TEST_F(DataTreeTest, ListsDatasetsWithTheirFields) {
    DataTree tree;
    tree.setHostData(&m_host, m_db.get());
    tree.setReport(&m_report);
    QTreeWidgetItem* datasets = topLevel(tree, QStringLiteral("Datenquellen"));
    ASSERT_NE(datasets, nullptr);
    // The report's queries come first, in the data page's order, then the host's datasets.
    EXPECT_EQ(childTexts(datasets).join(u',').toStdString(), "Kunden,Kaputt,Belege");
    EXPECT_EQ(childTexts(child(datasets, QStringLiteral("Kunden"))).join(u',').toStdString(),
              "NR,NAME,ORT");
    EXPECT_EQ(childTexts(child(datasets, QStringLiteral("Belege"))).join(u',').toStdString(),
              "BELEGNR,BETRAG");
    // a query that cannot be prepared is listed without fields, its error as the tooltip
    QTreeWidgetItem* broken = child(datasets, QStringLiteral("Kaputt"));
    EXPECT_EQ(broken->childCount(), 0);
    EXPECT_TRUE(broken->toolTip(0).contains(QLatin1String("GIBTESNICHT")))
        << broken->toolTip(0).toStdString();
}

// Without setHostData there is no connection, so the query's columns cannot be read; it is still
// listed, only without children.
TEST_F(DataTreeTest, WithoutADatabaseTheQueriesHaveNoFields) {
    DataTree tree;
    tree.setReport(&m_report);
    QTreeWidgetItem* kunden =
        child(topLevel(tree, QStringLiteral("Datenquellen")), QStringLiteral("Kunden"));
    ASSERT_NE(kunden, nullptr);
    EXPECT_EQ(kunden->childCount(), 0);
}

TEST_F(DataTreeTest, ListsVariablesByCategoryAndTheSystemVariables) {
    DataTree tree;
    tree.setReport(&m_report);
    QTreeWidgetItem* variables = topLevel(tree, QStringLiteral("Variablen"));
    EXPECT_EQ(childTexts(variables).join(u',').toStdString(), "Selektionen,Kopf");
    QTreeWidgetItem* titel =
        child(child(variables, QStringLiteral("Kopf")), QStringLiteral("Titel"));
    ASSERT_NE(titel, nullptr);
    // A variable's expression is its name in angle brackets, with no category in it.
    EXPECT_EQ(DataTree::expressionOf(titel).toStdString(), "<Titel>");
    EXPECT_TRUE(titel->toolTip(0).contains(QLatin1String("'Kundenliste'")));
    QTreeWidgetItem* system = topLevel(tree, QStringLiteral("Systemvariablen"));
    for (const char* name : {"Date", "Time", "Page#", "TotalPages#", "Line#"})
        EXPECT_NE(child(system, QString::fromLatin1(name)), nullptr) << name;
}

// No report is set: the function branch needs only the registered functions.
TEST_F(DataTreeTest, ListsTheReportFunctionsWithTheirDescriptions) {
    DataTree tree;
    QTreeWidgetItem* kelo =
        child(topLevel(tree, QStringLiteral("Funktionen")), QStringLiteral("KELO"));
    ASSERT_NE(kelo, nullptr);
    // The KELO category must hold exactly the number of functions registered under it; adding or
    // removing one there changes this count.
    EXPECT_EQ(kelo->childCount(), 32);
    const struct {
        const char* name;
        const char* description;
    } rows[] = {
        {"Runden", "Rundung auf n Nachkommastellen"},
        {"MaskText", "Wendet <Mask> auf den übergebenen <String> an."},
        {"StSum", "Formatierung Wert mit tausenderpunkten mit Nachkommastellen nach Leerzeichen"},
    };
    for (const auto& row : rows) {
        QTreeWidgetItem* item = child(kelo, QString::fromUtf8(row.name));
        ASSERT_NE(item, nullptr) << row.name;
        EXPECT_EQ(item->toolTip(0).toStdString(), row.description);
        tree.tree()->setCurrentItem(item);
    }
    // the language's own functions are listed under their categories too
    EXPECT_GT(topLevel(tree, QStringLiteral("Funktionen"))->childCount(), 1);
}

TEST_F(DataTreeTest, ADraggedFieldCarriesDatasetAndFieldName) {
    DataTree tree;
    tree.setHostData(&m_host, m_db.get());
    tree.setReport(&m_report);
    QTreeWidgetItem* name =
        child(child(topLevel(tree, QStringLiteral("Datenquellen")), QStringLiteral("Kunden")),
              QStringLiteral("NAME"));
    ASSERT_NE(name, nullptr);
    QTreeWidget* widget = tree.tree();
    widget->setCurrentItem(name);
    const QModelIndexList selected = widget->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    // mimeData builds the drag payload for the selected index and the caller owns the result,
    // hence the unique_ptr.
    std::unique_ptr<QMimeData> data(widget->model()->mimeData(selected));
    ASSERT_NE(data, nullptr);
    // The field format carries the bare "Dataset.Field", while the text carries the expression
    // with the field name quoted and wrapped in square brackets.
    EXPECT_EQ(QString::fromUtf8(data->data(DataTree::FieldMimeType)).toStdString(), "Kunden.NAME");
    EXPECT_EQ(data->text().toStdString(), "[<Kunden.\"NAME\">]");
    // a heading carries nothing
    widget->setCurrentItem(topLevel(tree, QStringLiteral("Datenquellen")));
    std::unique_ptr<QMimeData> none(
        widget->model()->mimeData(widget->selectionModel()->selectedIndexes()));
    // Either no payload at all or one without the field format passes.
    EXPECT_TRUE(!none || !none->hasFormat(DataTree::FieldMimeType));
}

TEST_F(DataTreeTest, DoubleClickAsksToInsertTheExpression) {
    DataTree tree;
    tree.setHostData(&m_host, m_db.get());
    tree.setReport(&m_report);
    QStringList inserted;
    QObject::connect(&tree, &DataTree::insertRequested,
                     [&](const QString& text) { inserted << text; });
    QTreeWidgetItem* betrag =
        child(child(topLevel(tree, QStringLiteral("Datenquellen")), QStringLiteral("Belege")),
              QStringLiteral("BETRAG"));
    ASSERT_NE(betrag, nullptr);
    // The signal is emitted directly, so no widget has to be shown and no mouse event sent.
    Q_EMIT tree.tree()->itemDoubleClicked(betrag, 0);
    Q_EMIT tree.tree()->itemDoubleClicked(topLevel(tree, QStringLiteral("Variablen")), 0);
    // The heading's double click added nothing, and insertRequested carries the expression without
    // the square brackets a drag adds.
    EXPECT_EQ(inserted.join(u'|').toStdString(), "<Belege.\"BETRAG\">");
}

} // namespace
} // namespace quandor::test
