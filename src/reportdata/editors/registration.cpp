/*
 * Ties the report data editors into the designer's PropertyEditorRegistry and declares the stored
 * properties of TfrxSTable and TfrxSQuery. Each factory keeps the selected objects only if all of
 * them have the right class, builds the editor object and its widget, and binds the editor's
 * lifetime to the widget. It then adds a second connection that passes the new value to c.commit.
 * Qt runs slots in the order they were connected, so the editor has already changed the components
 * when the commit runs.
 */
#include "reportdata/editors/registration.h"

#include "platform/report/designer/panels/propertycatalog.h"
#include "platform/report/designer/panels/propertyeditorregistry.h"
#include "platform/rtl/exception.h"
#include "reportdata/editors/propertyeditors.h"
#include "reportdata/sdatabase.h"
#include "reportdata/sdataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace quandor {

namespace {

// The editor objects hold what their widgets work on; they live as long as the widget.
template <typename T> void keepWith(QWidget* widget, std::shared_ptr<T> editor) {
    // The lambda holds a copy of the shared_ptr, and the connection keeps the lambda until the
    // widget is destroyed, so the editor lives at least that long.
    QObject::connect(widget, &QObject::destroyed, [editor] {});
}

template <typename T> std::vector<T*> objectsAs(const PropertyEditorContext& c) {
    std::vector<T*> list;
    for (TfrxComponent* o : c.objects)
        if (auto* t = dynamic_cast<T*>(o)) list.push_back(t);
    // It is all or nothing: a selection of one table and one database gives an empty list for
    // TfrxSTable even though one object matched.
    return list.size() == c.objects.size() ? list : std::vector<T*>();
}

// The designer records what the editor set (its undo step), through the inspector.
QWidget* databaseNameEditor(const PropertyEditorContext& c, QWidget* parent) {
    const std::vector<TfrxSDatabase*> databases = objectsAs<TfrxSDatabase>(c);
    // Only a single selected connection component gets this editor.
    if (databases.size() != 1) return nullptr;
    TfrxSDatabase* db = databases.front();
    auto editor = std::make_shared<TfrxDatabaseNameProperty>(*db);
    QWidget* widget = editor->createEditor(parent);
    keepWith(widget, editor);
    // The last committed name is shared by the copies of the lambda. A commit happens only on a
    // real change, so a cancelled dialog or unchanged text records nothing.
    auto last = std::make_shared<QString>(db->DatabaseName());
    auto report = [c, db, last] {
        if (db->DatabaseName() == *last) return;
        *last = db->DatabaseName();
        c.commit(c.property.name, *last);
    };
    // createEditor builds exactly one line edit and one button, so findChild finds the ones its
    // own handlers are on.
    QObject::connect(widget->findChild<QLineEdit*>(), &QLineEdit::editingFinished, widget, report);
    QObject::connect(widget->findChild<QToolButton*>(), &QToolButton::clicked, widget, report);
    return widget;
}

QWidget* databaseEditor(const PropertyEditorContext& c, QWidget* parent) {
    const std::vector<TfrxSDataset*> datasets = objectsAs<TfrxSDataset>(c);
    if (datasets.empty()) return nullptr;
    auto editor = std::make_shared<TfrxDatabaseProperty>(datasets);
    QComboBox* box = editor->createEditor(parent);
    keepWith(box, editor);
    // The editor's own activated handler, connected inside createEditor, has already run setValue
    // when this commit runs.
    QObject::connect(box, &QComboBox::activated, box,
                     [c, box](int index) { c.commit(c.property.name, box->itemText(index)); });
    return box;
}

QWidget* tableNameEditor(const PropertyEditorContext& c, QWidget* parent) {
    const std::vector<TfrxSTable*> tables = objectsAs<TfrxSTable>(c);
    if (tables.empty()) return nullptr;
    auto editor = std::make_shared<TfrxTableNameProperty>(tables);
    // The designer's callback is passed on so that setValue makes the designer rebuild its data
    // tree.
    editor->onDataTreeChanged = c.dataTreeChanged;
    QComboBox* box = nullptr;
    try {
        box = editor->createEditor(parent);
    } catch (const Exception&) {
        // createEditor fills the list through values(), which throws when the connection cannot
        // list its tables.
        return nullptr; // the connection cannot list its tables: the name is typed
    }
    keepWith(box, editor);
    QObject::connect(box, &QComboBox::activated, box,
                     [c, box](int index) { c.commit(c.property.name, box->itemText(index)); });
    return box;
}

// Turns Latin-1 literals into a catalog entry; a property with no given default gets an empty one.
void addProperty(const char* className, const char* name, PropertyKind kind,
                 const char* defaultValue = "") {
    registerClassProperty(QString::fromLatin1(className),
                          {QString::fromLatin1(name), kind, QString::fromLatin1(defaultValue)});
}

} // namespace

void RegisterReportDataEditors() {
    static bool done = false;
    // Only the first call registers; later calls return at once.
    if (done) return;
    done = true;
    // These five are text properties of TfrxSTable.
    for (const char* name : {"TableName", "KeyFields", "Matchfields", "Matchcode", "MasterFields"})
        addProperty("TfrxSTable", name, PropertyKind::Text);
    addProperty("TfrxSTable", "Druckmodus", PropertyKind::Bool, "True");
    addProperty("TfrxSQuery", "UniDirectional", PropertyKind::Bool, "True");

    PropertyEditorRegistry& registry = PropertyEditorRegistry::instance();
    // The Database editor serves both TfrxSTable and TfrxSQuery, while TableName has an editor for
    // TfrxSTable only.
    registry.registerEditor(QStringLiteral("TfrxSDatabase"), QStringLiteral("DatabaseName"),
                            databaseNameEditor);
    registry.registerEditor(QStringLiteral("TfrxSTable"), QStringLiteral("Database"),
                            databaseEditor);
    registry.registerEditor(QStringLiteral("TfrxSQuery"), QStringLiteral("Database"),
                            databaseEditor);
    registry.registerEditor(QStringLiteral("TfrxSTable"), QStringLiteral("TableName"),
                            tableNameEditor);
}

} // namespace quandor
