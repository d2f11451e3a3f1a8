/*
 * Shows the selected objects' shared properties and events in two tree tabs, each value edited by
 * a widget placed in column 1 of its row. setObjects, refresh, setUnits and setDataTree all end in
 * rebuild, which rebuilds the property rows, reusing them when the objects and rows are unchanged,
 * and always rebuilds the event rows. Every edit, whether from a property editor, an event box or
 * a jump that names a new handler, goes through edited and leaves as the propertyEdited signal;
 * the model is only read here. Rows are found again by the attribute name kept in NameRole.
 */
#include "platform/report/designer/panels/objectinspector.h"

#include "platform/report/designer/panels/propertyeditors.h"
#include "platform/report/designer/panels/scriptoutline.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quandor {

namespace {

// NameRole holds a row's full attribute name, e.g. "Font.Color" beneath a "Color" caption;
// ShownRole holds the text the row shows, empty where the objects differ.
constexpr int NameRole = Qt::UserRole;
constexpr int ShownRole = Qt::UserRole + 1;

QTreeWidget* makeTree(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Eigenschaft"), QStringLiteral("Wert")});
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; the widgets set with setItemWidget do all the editing.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return tree;
}

bool containsName(const std::vector<PropertyInfo>& list, const QString& name) {
    for (const PropertyInfo& p : list)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TfrxReport* reportOf(const TfrxComponent* object) {
    // A report is its own report; any other object asks report(), which buildEvents allows to be
    // null.
    if (auto* r = dynamic_cast<const TfrxReport*>(object)) return const_cast<TfrxReport*>(r);
    return object->report();
}

} // namespace

ObjectInspector::ObjectInspector(QWidget* parent) : QWidget(parent) {
    m_tabs = new QTabWidget(this);
    m_properties = makeTree(m_tabs);
    m_events = makeTree(m_tabs);
    m_events->setHeaderLabels({QStringLiteral("Ereignis"), QStringLiteral("Prozedur")});
    m_tabs->addTab(m_properties, QStringLiteral("Eigenschaften"));
    m_tabs->addTab(m_events, QStringLiteral("Ereignisse"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // Double-clicking an event row jumps to its handler, naming one first if there is none.
    connect(m_events, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { jumpToEvent(item->data(0, NameRole).toString()); });
}

void ObjectInspector::setObjects(std::vector<TfrxComponent*> objects) {
    m_objects = std::move(objects);
    rebuild();
}

void ObjectInspector::refresh() {
    rebuild();
}

void ObjectInspector::setUnits(DesignUnits units) {
    m_units = units;
    // Emptying m_builtFor fails buildProperties' sameRows test, so every editor is made again with
    // the new unit.
    m_builtFor.clear(); // every row anew
    rebuild();
}

void ObjectInspector::setDataTree(const DataTree* tree) {
    m_dataTree = tree;
    // Likewise, so every editor context gets the new data tree.
    m_builtFor.clear();
    rebuild();
}

void ObjectInspector::rebuild() {
    // Rebuilding replaces items and editors, which would move the view; the scroll position is put
    // back afterwards.
    const int scroll = m_properties->verticalScrollBar()->value();
    buildProperties();
    buildEvents();
    m_properties->verticalScrollBar()->setValue(scroll);
}

void ObjectInspector::edited(const QString& name, const QString& value) {
    // The edit itself is emitted first and the ParentFont change after it; a mixed ParentFont
    // shows empty and so is also set to False.
    Q_EMIT propertyEdited(name, value);
    // a view given a font of its own no longer takes its band's
    if (name.startsWith(QLatin1String("Font."), Qt::CaseInsensitive) &&
        findRow(m_properties, QStringLiteral("ParentFont")) &&
        shownValue(QStringLiteral("ParentFont")) != u"False")
        Q_EMIT propertyEdited(QStringLiteral("ParentFont"), QStringLiteral("False"));
}

std::vector<PropertyInfo> ObjectInspector::commonProperties() const {
    // Requires at least one object, which buildProperties checks; keeps the first object's list
    // and order, dropping every name some other object lacks, compared without case.
    std::vector<PropertyInfo> common = propertiesOf(*m_objects.front());
    for (size_t i = 1; i < m_objects.size(); ++i) {
        const std::vector<PropertyInfo> other = propertiesOf(*m_objects[i]);
        std::erase_if(common, [&](const PropertyInfo& p) { return !containsName(other, p.name); });
    }
    // a name is each object's own
    if (m_objects.size() > 1)
        std::erase_if(common, [](const PropertyInfo& p) { return p.name == u"Name"; });
    return common;
}

PropertyEditorContext ObjectInspector::contextFor(const PropertyInfo& p) {
    PropertyEditorContext c;
    c.objects = m_objects;
    c.property = p;
    c.units = m_units;
    c.dataTree = m_dataTree;
    // Editors commit through edited, so the ParentFont rule also applies to their edits.
    c.commit = [this](const QString& name, const QString& value) { edited(name, value); };
    c.dataTreeChanged = [this] { Q_EMIT dataTreeChanged(); };
    // The first object's value is shown unless any object differs, e.g. values "2" and "3" give
    // mixed with an empty value.
    c.value = m_objects.front()->prop(p.name, p.defaultValue);
    for (const TfrxComponent* o : m_objects)
        if (o->prop(p.name, p.defaultValue) != c.value) c.mixed = true;
    if (c.mixed) c.value.clear();
    return c;
}

void ObjectInspector::setEditor(Row& row, const PropertyEditorContext& c) {
    row.shown = quandor::shownValue(c);
    row.item->setData(0, ShownRole, row.shown);
    QWidget* editor = nullptr;
    // A factory registered for these objects and this name wins; otherwise the property's kind
    // chooses the editor. setItemWidget deletes the widget it replaces.
    if (const PropertyEditorRegistry::Factory* factory =
            PropertyEditorRegistry::instance().find(m_objects, row.property.name))
        editor = (*factory)(c, nullptr);
    if (!editor) editor = createTypedEditor(c, nullptr);
    m_properties->setItemWidget(row.item, 1, editor);
}

void ObjectInspector::buildProperties() {
    if (m_objects.empty()) {
        m_properties->clear();
        m_rows.clear();
        return;
    }
    const std::vector<PropertyInfo> common = commonProperties();
    // The same rows as before (a refresh after an edit or a move): only rows whose value
    // changed get a new editor, so a drag renews two of fifty and the others keep their state.
    bool sameRows = m_builtFor == m_objects && common.size() == m_rows.size();
    // Rows match only if name and kind agree position by position, and m_builtFor holds the same
    // pointers in the same order.
    for (size_t i = 0; sameRows && i < common.size(); ++i)
        sameRows =
            common[i].name == m_rows[i].property.name && common[i].kind == m_rows[i].property.kind;
    if (sameRows) {
        for (Row& row : m_rows) {
            const PropertyEditorContext c = contextFor(row.property);
            // A row is renewed when its shown text, value or mixed state differs from what its
            // editor was made for.
            if (quandor::shownValue(c) != row.shown || c.value != row.value ||
                c.mixed != row.mixed) {
                row.value = c.value;
                row.mixed = c.mixed;
                setEditor(row, c);
            }
        }
        return;
    }

    m_properties->clear();
    m_rows.clear();
    m_builtFor = m_objects;
    QHash<QString, QTreeWidgetItem*> groups;
    for (const PropertyInfo& p : common) {
        const PropertyEditorContext c = contextFor(p);
        // Members nest under the group row made earlier for their parent, found by lower-case
        // name; a member whose group row does not exist yet stays at the top level under its full
        // name.
        QTreeWidgetItem* parent =
            p.parent.isEmpty()
                ? m_properties->invisibleRootItem()
                : groups.value(p.parent.toLower(), m_properties->invisibleRootItem());
        // the font's height is edited in points
        const QString caption = p.kind == PropertyKind::FontSize ? QStringLiteral("Größe (pt)")
                                : p.parent.isEmpty() || parent == m_properties->invisibleRootItem()
                                    ? p.name
                                    : p.name.mid(p.parent.size() + 1);
        // A nested member's caption drops its group prefix, e.g. "Font.Color" under "Font" reads
        // "Color".
        auto* item = new QTreeWidgetItem(parent, {caption});
        item->setData(0, NameRole, p.name);
        item->setToolTip(0, p.name);
        // Only Font and DisplayFormat rows become groups, so they must come before their members
        // in the list, as the catalogue adds them.
        if (p.kind == PropertyKind::Font || p.kind == PropertyKind::DisplayFormat)
            groups.insert(p.name.toLower(), item);
        // shown starts empty and is filled by setEditor right after.
        m_rows.push_back({p, item, c.value, {}, c.mixed});
        setEditor(m_rows.back(), c);
    }
    m_properties->expandAll();
}

void ObjectInspector::buildEvents() {
    // Event rows are always rebuilt, never reused.
    m_events->clear();
    if (m_objects.empty()) return;
    QStringList common = eventsOf(*m_objects.front());
    for (size_t i = 1; i < m_objects.size(); ++i) {
        const QStringList other = eventsOf(*m_objects[i]);
        // Only events every object has stay, compared without case.
        common.erase(std::remove_if(
                         common.begin(), common.end(),
                         [&](const QString& e) { return !other.contains(e, Qt::CaseInsensitive); }),
                     common.end());
    }
    const TfrxReport* report = reportOf(m_objects.front());
    // Procedure names come from an outline of the report's script; without a report the box lists
    // none.
    const QStringList procedures =
        report ? outlineScript(report->ScriptText()).names() : QStringList();
    for (const QString& event : common) {
        QString value = m_objects.front()->prop(event);
        bool mixed = false;
        for (const TfrxComponent* o : m_objects)
            if (o->prop(event) != value) mixed = true;
        if (mixed) value.clear();
        auto* item = new QTreeWidgetItem(m_events, {event});
        item->setData(0, NameRole, event);
        item->setData(0, ShownRole, value);

        auto* box = new QComboBox;
        box->setEditable(true);
        // The empty first entry lets the user pick no handler, which edited passes on as an empty
        // value.
        box->addItem(QString());
        box->addItems(procedures);
        box->setCurrentText(value);
        if (mixed) box->lineEdit()->setPlaceholderText(QStringLiteral("(verschieden)"));
        // value is captured at build time; only text that differs after trimming is written, so
        // reselecting the current handler emits nothing.
        auto report = [this, event, box, value] {
            const QString text = box->currentText().trimmed();
            if (text != value) edited(event, text);
        };
        connect(box, &QComboBox::textActivated, box, report);
        connect(box->lineEdit(), &QLineEdit::returnPressed, box, report);
        auto* jump = new QToolButton;
        jump->setText(QStringLiteral("→"));
        jump->setToolTip(QStringLiteral("Zur Prozedur im Code springen"));
        connect(jump, &QToolButton::clicked, this, [this, event] { jumpToEvent(event); });
        auto* editor = new QWidget;
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(box, 1);
        layout->addWidget(jump);
        // Focus given to the row's widget goes on to the combo box.
        editor->setFocusProxy(box);
        m_events->setItemWidget(item, 1, editor);
    }
}

void ObjectInspector::jumpToEvent(const QString& eventName) {
    QTreeWidgetItem* item = findRow(m_events, eventName);
    if (!item || m_objects.empty()) return;
    // ShownRole is empty both where no handler is set and where the objects differ, so either case
    // names a new one.
    QString procedure = item->data(0, ShownRole).toString();
    if (procedure.isEmpty()) {
        // the usual name: the object's name followed by the event's
        QString owner = m_objects.front()->name();
        if (owner.isEmpty()) owner = QStringLiteral("Report");
        // E.g. an object named "Memo1" with OnBeforePrint gets "Memo1OnBeforePrint", and one
        // without a name gets "Report" plus the event; the name is written before the jump is
        // requested.
        procedure = owner + eventName;
        edited(eventName, procedure);
    }
    Q_EMIT eventJumpRequested(procedure);
}

QTreeWidgetItem* ObjectInspector::findRow(QTreeWidget* tree, const QString& name) const {
    // Walks every row, nested ones included, and returns the first whose name matches without
    // case.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, NameRole).toString().compare(name, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

QStringList ObjectInspector::propertyNames() const {
    QStringList names;
    // Group rows such as "Font" are listed too, since they carry a name as well.
    for (QTreeWidgetItemIterator it(m_properties); *it; ++it)
        names << (*it)->data(0, NameRole).toString();
    return names;
}

QString ObjectInspector::shownValue(const QString& name) const {
    const QTreeWidgetItem* item = findRow(m_properties, name);
    return item ? item->data(0, ShownRole).toString() : QString();
}

QWidget* ObjectInspector::editor(const QString& name) const {
    QTreeWidgetItem* item = findRow(m_properties, name);
    return item ? m_properties->itemWidget(item, 1) : nullptr;
}

QStringList ObjectInspector::eventNames() const {
    QStringList names;
    for (QTreeWidgetItemIterator it(m_events); *it; ++it)
        names << (*it)->data(0, NameRole).toString();
    return names;
}

QWidget* ObjectInspector::eventEditor(const QString& name) const {
    QTreeWidgetItem* item = findRow(m_events, name);
    return item ? m_events->itemWidget(item, 1) : nullptr;
}

} // namespace quandor
