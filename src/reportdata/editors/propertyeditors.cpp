/*
 * Property editors for the designer's object inspector: DatabaseName is edited through a line edit
 * or a file dialog, the Database reference is picked from the report's connection components, and
 * TableName is picked from what the first selected table's connection lists. Each editor object
 * keeps the components it works on. The widgets that createEditor builds call back into apply,
 * setValue or the component through connections that capture this, so the editor object has to
 * live as long as its widget.
 */
#include "reportdata/editors/propertyeditors.h"

#include "platform/report/engine/datacomponents.h"
#include "platform/report/model/report.h"
#include "reportdata/sdatabase.h"
#include "reportdata/sdataset.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace quandor {

// ---------------------------------------------------------------- DatabaseName

QStringList TfrxDatabaseNameProperty::nameFilters() {
    // The first filter accepts *.gdb and *.fdb files and the second accepts any file; only the
    // description texts come from resources.
    return {frxResource(QStringLiteral("ftDB")) + QStringLiteral(" (*.gdb *.fdb)"),
            frxResource(QStringLiteral("ftAllFiles")) + QStringLiteral(" (*)")};
}

std::unique_ptr<QFileDialog> TfrxDatabaseNameProperty::createDialog(QWidget* parent) const {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog opens in the process's working directory, not in the folder of the current
    // DatabaseName.
    dialog->setDirectory(QDir::currentPath());
    dialog->setNameFilters(nameFilters());
    return dialog;
}

bool TfrxDatabaseNameProperty::edit(QWidget* parent) {
    const std::unique_ptr<QFileDialog> dialog = createDialog(parent);
    // A cancelled dialog, or one with no selection, returns false and leaves the component's name
    // untouched.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    apply(dialog->selectedFiles().constFirst());
    return true;
}

void TfrxDatabaseNameProperty::apply(const QString& fileName) {
    // The component is disconnected before the rename and its earlier state is restored
    // afterwards, so a connected component ends up connected to the new file. For example,
    // connected to a.fdb and choosing b.fdb gives disconnect, name b.fdb, connect to b.fdb. If
    // that connect throws, b.fdb stays set.
    const bool wasConnected = m_component.Connected();
    m_component.SetConnected(false);
    m_component.SetDatabaseName(fileName);
    m_component.SetConnected(wasConnected);
}

QWidget* TfrxDatabaseNameProperty::createEditor(QWidget* parent) {
    auto* editor = new QWidget(parent);
    auto* layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QLineEdit(m_component.DatabaseName(), editor);
    auto* button = new QToolButton(editor);
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("Datenbankdatei auswählen"));
    layout->addWidget(line, 1);
    layout->addWidget(button);
    // Typed text reaches the component only when editing finishes, and unlike apply it does not
    // disconnect and reconnect.
    QObject::connect(line, &QLineEdit::editingFinished, editor,
                     [this, line] { m_component.SetDatabaseName(line->text()); });
    QObject::connect(button, &QToolButton::clicked, editor, [this, editor, line] {
        // The line shows the new name only after a confirmed dialog; after a cancel it keeps its
        // text.
        if (edit(editor)) line->setText(m_component.DatabaseName());
    });
    return editor;
}

// ---------------------------------------------------------------- Database

QString TfrxDatabaseProperty::displayValue() const {
    if (m_components.empty()) return QString();
    // Only the first selected component decides what is shown. The order is its own connection's
    // name, then the current package object's default connection if that has a non-empty
    // objectName, then the resource text for "not assigned".
    if (TfrxSDatabase* db = m_components.front()->Database()) return db->name();
    const TfrxSComponents* package = TfrxSComponents::Current();
    if (package && package->DefaultDatabase()) {
        const QString name = package->DefaultDatabase()->objectName();
        if (!name.isEmpty()) return name;
    }
    return frxResource(QStringLiteral("prNotAssigned"));
}

QStringList TfrxDatabaseProperty::values() const {
    QStringList names;
    // Without a component or a report there is nothing to look up, so the list is empty.
    const TfrxReport* report = m_components.empty() ? nullptr : m_components.front()->report();
    if (!report) return names;
    for (TfrxComponent* c : report->allObjects())
        if (dynamic_cast<TfrxSDatabase*>(c)) names << c->name();
    return names;
}

void TfrxDatabaseProperty::setValue(const QString& name) {
    for (TfrxSDataset* component : m_components) {
        const TfrxReport* report = component->report();
        // Each component looks the name up in its own report. An empty name, a missing report or
        // an object that is not a TfrxSDatabase gives null, which clears the reference.
        auto* db = report && !name.isEmpty()
                       ? dynamic_cast<TfrxSDatabase*>(report->findObject(name))
                       : nullptr;
        component->SetDatabase(db);
    }
}

QComboBox* TfrxDatabaseProperty::createEditor(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // A leading empty item lets the user pick "no connection", which setValue turns into a cleared
    // reference.
    box->addItem(QString());
    box->addItems(values());
    box->setEditable(true);
    // The shown text can be the default connection's name, which is not among the items.
    box->setCurrentText(displayValue());
    QObject::connect(box, &QComboBox::activated, box,
                     [this, box](int index) { setValue(box->itemText(index)); });
    return box;
}

// ---------------------------------------------------------------- TableName

QStringList TfrxTableNameProperty::values() const {
    if (m_components.empty()) return {};
    // The names come from the first component's connection; a null connection gives an empty list.
    // GetTableNames can throw, and tableNameEditor catches that.
    TpFIBDatabase* db = m_components.front()->Table().Database();
    return db ? db->GetTableNames() : QStringList();
}

void TfrxTableNameProperty::setValue(const QString& name) {
    for (TfrxSTable* component : m_components)
        component->SetTableName(name);
    // The callback is optional and runs once, after every selected component has the new name.
    if (onDataTreeChanged) onDataTreeChanged();
}

QComboBox* TfrxTableNameProperty::createEditor(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(values());
    if (!m_components.empty()) box->setCurrentText(m_components.front()->TableName());
    QObject::connect(box, &QComboBox::activated, box,
                     [this, box](int index) { setValue(box->itemText(index)); });
    return box;
}

} // namespace quandor
