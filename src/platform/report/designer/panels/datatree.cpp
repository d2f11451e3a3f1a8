/*
 * Fills a panel tree with what a report expression can use: datasets with their fields, report
 * variables grouped by category, system variables and script functions, each under its own
 * heading. refresh rebuilds the whole tree from the current report, the host dataset list and the
 * connection, and runs whenever one of these is set. Leaf items keep their expression, and field
 * items also keep a "Dataset.Field" key, in item data roles; the widget turns these into drag
 * data, and a double click turns them into insertRequested. datasetNames and fieldNames read the
 * first heading, so they show the state of the last refresh.
 */
#include "platform/report/designer/panels/datatree.h"

#include "platform/report/engine/datacomponents.h"
#include "platform/report/engine/datasets.h"
#include "platform/report/engine/querydataset.h"
#include "platform/report/model/report.h"
#include "platform/report/script/globalunit.h"
#include "platform/rtl/exception.h"

#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quandor {

// MIME type that carries a field as "Dataset.Field" to the design surface.
const QString DataTree::FieldMimeType = QStringLiteral("application/x-quandor-field");

namespace {

// Custom roles start at Qt::UserRole so that they do not clash with Qt's built-in item roles.
enum Role { ExpressionRole = Qt::UserRole, FieldRole, DescriptionRole };

// Fields drag as "Dataset.Field" for the design surface and as a memo expression for text
// editors; variables and functions as their expression.
class DataTreeWidget : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    QStringList mimeTypes() const override {
        return {DataTree::FieldMimeType, QStringLiteral("text/plain")};
    }
    // Only single-item drags are allowed; headings have no expression, so returning nullptr stops
    // a drag from starting.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.size() != 1) return nullptr;
        const QTreeWidgetItem* item = items.constFirst();
        const QString expression = DataTree::expressionOf(item);
        if (expression.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        const QString field = item->data(0, FieldRole).toString();
        // A field sends both formats, and its text is wrapped in brackets, e.g. <Orders."Name">
        // becomes [<Orders."Name">].
        if (!field.isEmpty()) {
            data->setData(DataTree::FieldMimeType, field.toUtf8());
            data->setText(QLatin1Char('[') + expression + QLatin1Char(']'));
        } else {
            data->setText(expression);
        }
        return data;
    }
};

// Headings are enabled but cannot be selected or dragged, and they have no expression, so
// double-clicking one inserts nothing.
QTreeWidgetItem* heading(QTreeWidgetItem* parent, const QString& text) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTreeWidgetItem* entry(QTreeWidgetItem* parent, const QString& text, const QString& expression,
                       const QString& description) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    item->setData(0, ExpressionRole, expression);
    item->setData(0, DescriptionRole, description);
    if (!description.isEmpty()) item->setToolTip(0, description);
    return item;
}

// The fields a dataset has; a query only knows them once its statement is prepared.
QStringList fieldsOf(ReportDataset& dataset) {
    // Opening is tried only when no names are known yet; it may throw, and the callers in
    // addDatasets catch this. The dataset is left open afterwards.
    QStringList names = dataset.fieldNames();
    if (names.isEmpty()) {
        dataset.open();
        names = dataset.fieldNames();
    }
    return names;
}

struct DatasetEntry {
    QString name;
    QStringList fields;
    // Stays empty when the fields were read, or when no way to read them was found.
    QString problem; // why the fields are missing
};

// The names the system variables go by, with what they give.
struct SystemVariable {
    const char* name;
    const char* description;
};
constexpr SystemVariable systemVariables[] = {
    {"Date", "Datum des Berichtslaufs"},
    {"Time", "Uhrzeit des Berichtslaufs"},
    {"Page#", "Nummer der aktuellen Seite"},
    {"TotalPages#", "Anzahl der Seiten (der Bericht wird dafür zweimal aufbereitet)"},
    {"Line#", "Nummer der aktuellen Zeile im Datenband"},
    {"CopyName#", "Name des aktuellen Exemplars beim Druck mehrerer Exemplare"},
};

} // namespace

DataTree::DataTree(QWidget* parent) : QWidget(parent) {
    m_tree = new DataTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(true);
    // The tree is a drag source only and accepts no drops.
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reserving three lines keeps the tree from resizing each time a description of a different
    // length is shown.
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 3);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showDescription(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString expression = expressionOf(item);
        if (!expression.isEmpty()) Q_EMIT insertRequested(expression);
    });
    // Without a report, only the system variables and functions get entries; the other two
    // headings stay empty.
    refresh();
}

void DataTree::setReport(TfrxReport* report) {
    m_report = report;
    refresh();
}

void DataTree::setHostData(const ReportDataSetList* datasets, TDbConnection* connection) {
    m_hostDatasets = datasets;
    m_connection = connection;
    refresh();
}

QString DataTree::expressionOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, ExpressionRole).toString() : QString();
}

void DataTree::refresh() {
    // Clearing deletes every item, so item pointers held from before become invalid.
    m_tree->clear();
    addDatasets(heading(m_tree->invisibleRootItem(), QStringLiteral("Datenquellen")));
    addVariables(heading(m_tree->invisibleRootItem(), QStringLiteral("Variablen")));
    addSystemVariables(heading(m_tree->invisibleRootItem(), QStringLiteral("Systemvariablen")));
    addFunctions(heading(m_tree->invisibleRootItem(), QStringLiteral("Funktionen")));
    // Only the four top-level headings are expanded here; dataset headings stay collapsed.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setExpanded(true);
    showDescription(nullptr);
}

QStringList DataTree::datasetNames() const {
    QStringList names;
    // Datenquellen is the first heading because refresh adds it first; these readers depend on
    // that order.
    const QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    return names;
}

QStringList DataTree::fieldNames(const QString& dataset) const {
    QStringList names;
    const QTreeWidgetItem* root = m_tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        const QTreeWidgetItem* item = root->child(i);
        // Only the first name that matches without regard to case is used.
        if (item->text(0).compare(dataset, Qt::CaseInsensitive) != 0) continue;
        for (int j = 0; j < item->childCount(); ++j)
            names << item->child(j)->text(0);
        break;
    }
    return names;
}

void DataTree::addDatasets(QTreeWidgetItem* root) {
    std::vector<DatasetEntry> entries;
    // Lets a later source skip a name an earlier one already listed; the report's own components
    // are never checked against it, so they are always listed.
    QSet<QString> seen; // lower-case user names
    // Turns either exception type into the entry's problem text, so one unreadable dataset does
    // not stop the tree from filling; other exception types are not caught here.
    auto read = [&](DatasetEntry& e, auto&& fields) {
        try {
            e.fields = fields();
        } catch (const Exception& error) {
            e.problem = error.message();
        } catch (const std::exception& error) {
            e.problem = QString::fromLocal8Bit(error.what());
        }
    };
    auto add = [&](DatasetEntry e) {
        seen.insert(e.name.toLower());
        entries.push_back(std::move(e));
    };
    // For each dataset component, fields come from the first source that applies: a host dataset
    // with the same user name, the component's own dataset, a query run on the connection, or a
    // host component named by the dataset's source.
    if (m_report) {
        for (TfrxComponent* c : m_report->allObjects()) {
            auto* dataset = dynamic_cast<TfrxCustomDataset*>(c);
            if (!dataset) continue;
            DatasetEntry e{dataset->userName(), {}, {}};
            if (m_hostDatasets && m_hostDatasets->find(e.name)) {
                read(e, [&] { return fieldsOf(*m_hostDatasets->find(e.name)); });
            } else if (auto* component = dynamic_cast<ReportDataComponent*>(c)) {
                read(e, [&] {
                    // Called before the component is asked for its dataset; a null dataset gives
                    // an empty field list.
                    component->beforeStartReport();
                    std::shared_ptr<ReportDataset> records = component->reportDataset();
                    return records ? fieldsOf(*records) : QStringList();
                });
            } else if (auto* query = dynamic_cast<TfrxIBXQuery*>(c)) {
                read(e, [&] {
                    // Every parameter of the statement resolves to null; the query exists only to
                    // learn its field names and is destroyed afterwards.
                    QueryDataset records(e.name, m_connection, query->sql(),
                                         [](const QString&) { return Variant::Null(); });
                    return fieldsOf(records);
                });
            } else if (auto* db = dynamic_cast<TfrxDBDataset*>(c); db && m_hostDatasets) {
                // When no host component has the source name, the entry is listed without fields
                // or a problem.
                if (ReportDataset* source = m_hostDatasets->findComponent(db->dataSourceName()))
                    read(e, [&] { return fieldsOf(*source); });
            }
            add(std::move(e));
        }
    }
    if (m_hostDatasets) {
        // Host datasets are listed only when no earlier entry has the same name, ignoring case.
        for (const QString& name : m_hostDatasets->userNames()) {
            if (seen.contains(name.toLower())) continue;
            DatasetEntry e{name, {}, {}};
            read(e, [&] { return fieldsOf(*m_hostDatasets->find(name)); });
            add(std::move(e));
        }
    }
    if (m_report) {
        // Names in the report's dataset list that were not found above are listed with no fields
        // and a note that the program supplies them.
        const TfrxReportDataSets& listed = m_report->DataSets();
        for (int i = 0; i < listed.Count(); ++i)
            if (!seen.contains(listed.dataSetName(i).toLower()))
                add({listed.dataSetName(i), {}, QStringLiteral("Wird vom Programm geliefert")});
    }

    for (const DatasetEntry& e : entries) {
        QTreeWidgetItem* item = heading(root, e.name);
        item->setData(0, DescriptionRole,
                      e.problem.isEmpty()
                          ? QStringLiteral("Datenquelle %1").arg(e.name)
                          : QStringLiteral("Felder nicht lesbar: %1").arg(e.problem));
        item->setToolTip(0, item->data(0, DescriptionRole).toString());
        for (const QString& field : e.fields) {
            QTreeWidgetItem* f =
                entry(item, field, QStringLiteral("<%1.\"%2\">").arg(e.name, field), {});
            f->setData(0, FieldRole, e.name + QLatin1Char('.') + field);
        }
    }
}

void DataTree::addVariables(QTreeWidgetItem* root) {
    if (!m_report) return;
    const TfrxVariables& variables = m_report->Variables();
    // The variable list is flat: each category row starts a heading, and the variables after it go
    // under that heading until the next one; any variables before the first category go straight
    // under the root.
    QTreeWidgetItem* category = root;
    for (int i = 0; i < variables.Count(); ++i) {
        const QString name = variables.name(i);
        if (variables.isCategory(i)) {
            // The first character of the category name is dropped.
            category = heading(root, name.mid(1));
            category->setExpanded(true);
            continue;
        }
        const QString value = variables.value(i);
        // The expression is <Name>; an empty value is described as coming from the program.
        entry(category, name, QStringLiteral("<%1>").arg(name),
              value.isEmpty() ? QStringLiteral("Wert vom Programm")
                              : QStringLiteral("Wert: %1").arg(value));
    }
}

void DataTree::addSystemVariables(QTreeWidgetItem* root) {
    for (const SystemVariable& v : systemVariables) {
        const QString name = QString::fromLatin1(v.name);
        entry(root, name, QStringLiteral("<%1>").arg(name), QString::fromUtf8(v.description));
    }
}

void DataTree::addFunctions(QTreeWidgetItem* root) {
    const ScriptGlobalUnit& unit = GlobalUnit();
    for (const QString& categoryName : unit.categories()) {
        QTreeWidgetItem* category = heading(root, categoryName);
        for (const ScriptMethod* m : unit.methodsOfCategory(categoryName)) {
            QTreeWidgetItem* item =
                entry(category, m->declaration.name, m->declaration.name + QStringLiteral("()"),
                      m->description);
            // The panel shows the declaration above the description, while the tooltip set by
            // entry keeps only the description.
            item->setData(0, DescriptionRole,
                          m->declarationText + QLatin1Char('\n') + m->description);
        }
    }
}

void DataTree::showDescription(QTreeWidgetItem* item) {
    // A null item clears the text.
    m_description->setText(item ? item->data(0, DescriptionRole).toString() : QString());
}

} // namespace quandor
