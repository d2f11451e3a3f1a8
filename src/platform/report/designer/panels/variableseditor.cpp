/*
 * A dialog that edits a copy of the report's variable list, held by value in m_variables, and
 * shows it as a two-level tree. Each tree item stores its index in that flat list, and
 * currentIndex reads the index back. Every edit changes the copy and then calls rebuild, which
 * refills the tree from the list and reselects an item by index. accept writes the copy into the
 * report only when its items differ, and records that for changed().
 */
#include "platform/report/designer/panels/variableseditor.h"
#include "platform/report/designer/panels/dialogbuttons.h"

#include "platform/report/designer/panels/expressionbuilder.h"
#include "platform/report/model/report.h"
#include "platform/ui/messagebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quandor {

namespace {

// Column 0 of each tree item keeps its position in m_variables under this role, so every item
// leads back to its list entry, even after a rebuild.
constexpr int IndexRole = Qt::UserRole;

// Equal only when both lists have the same count and equal attributes at every index in the same
// order; streamRaw plays no part in the comparison.
bool sameItems(const TfrxVariables& a, const TfrxVariables& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!(a.items()[i].attributes == b.items()[i].attributes)) return false;
    return true;
}

// Writes InheritedName only when the item has InheritedName and no Name; in every other case Name
// is set, and it is added if missing.
void setName(TfrxListItem& item, const QString& name) {
    // inherited entries carry their name as InheritedName
    if (!item.attributes.has(QStringLiteral("Name")) &&
        item.attributes.has(QStringLiteral("InheritedName")))
        item.attributes.set(QStringLiteral("InheritedName"), name);
    else
        item.attributes.set(QStringLiteral("Name"), name);
    // The item's streamRaw is dropped whenever its attributes change here; setCurrentValue does
    // the same after a value change.
    item.streamRaw.clear();
}

} // namespace

// m_variables is a value member, so assigning report.Variables() gives the dialog its own list;
// the report is touched only in accept.
VariablesEditor::VariablesEditor(TfrxReport& report, QWidget* parent, const DataTree* tree)
    : QDialog(parent), m_report(report), m_dataTree(tree), m_variables(report.Variables()) {
    setWindowTitle(QStringLiteral("Variablen bearbeiten"));
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Wert")});
    m_value = new QLineEdit(this);
    m_value->setPlaceholderText(QStringLiteral("Ausdruck, z. B. 'Text' oder <Kunden.\"Name\">"));
    auto* builder = new QToolButton(this);
    builder->setText(QStringLiteral("…"));
    builder->setToolTip(QStringLiteral("Ausdruckseditor"));

    auto* addCat = new QPushButton(QStringLiteral("Neue &Kategorie…"), this);
    auto* addVar = new QPushButton(QStringLiteral("Neue &Variable…"), this);
    auto* rename = new QPushButton(QStringLiteral("&Umbenennen…"), this);
    auto* remove = new QPushButton(QStringLiteral("&Löschen"), this);
    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {addCat, addVar, rename, remove})
        side->addWidget(b);
    side->addStretch(1);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(QStringLiteral("&Wert:"), this));
    valueRow->addWidget(m_value, 1);
    valueRow->addWidget(builder);
    // Item 0 of the row is the label just added, so Alt+W moves the focus to the value field.
    static_cast<QLabel*>(valueRow->itemAt(0)->widget())->setBuddy(m_value);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addLayout(valueRow, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);

    // Returns the trimmed input, or an empty string on Cancel; the callers treat an all-blank
    // entry like Cancel and do nothing.
    auto ask = [this](const QString& title, const QString& label, const QString& text) {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok).trimmed();
        return ok ? name : QString();
    };
    connect(addCat, &QPushButton::clicked, this, [this, ask] {
        const QString name = ask(QStringLiteral("Neue Kategorie"), QStringLiteral("Name:"), {});
        if (!name.isEmpty()) addCategory(name);
    });
    connect(addVar, &QPushButton::clicked, this, [this, ask] {
        const QString name = ask(QStringLiteral("Neue Variable"), QStringLiteral("Name:"), {});
        if (!name.isEmpty()) addVariable(name);
    });
    connect(rename, &QPushButton::clicked, this, [this, ask] {
        const int i = currentIndex();
        if (i < 0) return;
        // Category names are stored with a leading space, so trimming shows the bare name in the
        // dialog, and an unchanged bare name skips the rename.
        const QString old = m_variables.name(i).trimmed();
        const QString name = ask(QStringLiteral("Umbenennen"), QStringLiteral("Neuer Name:"), old);
        if (!name.isEmpty() && name != old) renameCurrent(name);
    });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    // editingFinished fires on Enter or when the field loses focus; setCurrentValue ignores text
    // equal to the stored value.
    connect(m_value, &QLineEdit::editingFinished, this,
            [this] { setCurrentValue(m_value->text()); });
    connect(builder, &QToolButton::clicked, this, [this] {
        const int i = currentIndex();
        if (i < 0 || m_variables.isCategory(i)) return;
        ExpressionBuilder dialog(ExpressionBuilder::Mode::Expression, m_variables.value(i),
                                 m_dataTree, this);
        if (dialog.exec() == QDialog::Accepted) setCurrentValue(dialog.text());
    });
    // The value field is enabled and filled only for a variable; for a category or no selection it
    // is cleared and disabled.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        const int i = currentIndex();
        const bool variable = i >= 0 && !m_variables.isCategory(i);
        m_value->setEnabled(variable);
        m_value->setText(variable ? m_variables.value(i) : QString());
    });
    // With -1 nothing is selected, so the value field starts disabled.
    rebuild(-1);
    resize(560, 420);
}

// The flat list becomes the tree in order: a category item is top level, and each following
// variable is its child until the next category. Variables before the first category are top
// level. For example, [" A", x, " B", y] gives A with child x and B with child y.
void VariablesEditor::rebuild(int current) {
    m_tree->clear();
    QTreeWidgetItem* category = nullptr;
    QTreeWidgetItem* select = nullptr;
    for (int i = 0; i < m_variables.Count(); ++i) {
        QTreeWidgetItem* item;
        if (m_variables.isCategory(i)) {
            // mid(1) drops the leading space that marks a category name.
            item = category = new QTreeWidgetItem(m_tree, {m_variables.name(i).mid(1)});
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        } else {
            const QStringList texts{m_variables.name(i), m_variables.value(i)};
            item = category ? new QTreeWidgetItem(category, texts)
                            : new QTreeWidgetItem(m_tree, texts);
        }
        item->setData(0, IndexRole, i);
        // When no item has index current, select stays null, so setCurrentItem clears the
        // selection.
        if (i == current) select = item;
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(select);
    if (!select) m_value->setEnabled(false);
}

// Returns -1 when no item is current; callers use that to do nothing.
int VariablesEditor::currentIndex() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, IndexRole).toInt() : -1;
}

void VariablesEditor::refuse(const QString& message) {
    const std::unique_ptr<QMessageBox> box =
        BuildCodedMessageBox(QStringLiteral("!O"), windowTitle(), message);
    ShowMessageBox(*box);
}

// Matches a stored name exactly, or a category by its bare name when name has no leading space, so
// "A" and " A" both find category " A". The first match in tree order wins.
bool VariablesEditor::select(const QString& name) {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const int i = (*it)->data(0, IndexRole).toInt();
        if (m_variables.name(i) == name ||
            (m_variables.isCategory(i) && m_variables.name(i).mid(1) == name &&
             !name.startsWith(u' '))) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

// The duplicate check ignores case; on success the new category's index from AddCategory becomes
// the selection.
bool VariablesEditor::addCategory(const QString& name) {
    for (const QString& c : m_variables.categories())
        if (c.compare(name, Qt::CaseInsensitive) == 0) {
            refuse(QStringLiteral("Die Kategorie \"%1\" gibt es schon.").arg(name));
            return false;
        }
    rebuild(m_variables.AddCategory(name));
    return true;
}

// The new variable goes into the current item's category, or else into the first category. When
// there is no category at all, "Allgemein" is created first; for example, adding "Datum" to an
// empty list gives [" Allgemein", Datum] with Datum selected.
bool VariablesEditor::addVariable(const QString& name, const QString& value) {
    if (m_variables.IndexOf(name) >= 0) {
        refuse(QStringLiteral("Die Variable \"%1\" gibt es schon.").arg(name));
        return false;
    }
    const int current = currentIndex();
    QString category = current >= 0 ? m_variables.categoryOf(current) : QString();
    if (category.isEmpty() && !m_variables.categories().isEmpty())
        category = m_variables.categories().constFirst();
    if (category.isEmpty()) m_variables.AddCategory(QStringLiteral("Allgemein"));
    rebuild(m_variables.AddVariable(category.isEmpty() ? QStringLiteral("Allgemein") : category,
                                    name, value));
    return true;
}

bool VariablesEditor::renameCurrent(const QString& name) {
    const int i = currentIndex();
    if (i < 0) return false;
    const bool category = m_variables.isCategory(i);
    // For a variable, its own index does not count as taken; for a category, any category name
    // matching without regard to case counts.
    const bool taken = category ? m_variables.categories().contains(name, Qt::CaseInsensitive)
                                : m_variables.IndexOf(name) >= 0 && m_variables.IndexOf(name) != i;
    if (taken) {
        refuse(QStringLiteral("Den Namen \"%1\" gibt es schon.").arg(name));
        return false;
    }
    // The leading space is put back for a category, so rebuild and select keep recognising it.
    setName(m_variables.items()[static_cast<size_t>(i)], category ? QLatin1Char(' ') + name : name);
    rebuild(i);
    return true;
}

// For a category, end moves past the variables that follow it up to the next category, so they are
// deleted with it.
void VariablesEditor::deleteCurrent() {
    const int i = currentIndex();
    if (i < 0) return;
    int end = i + 1;
    if (m_variables.isCategory(i))
        while (end < m_variables.Count() && !m_variables.isCategory(end))
            ++end;
    // Deleting from the back keeps the lower indices still to be deleted valid.
    for (int k = end - 1; k >= i; --k)
        m_variables.Delete(k);
    // The entry that moved into position i is selected. For example, deleting " A" from [" A", x,
    // " B"] leaves [" B"] and selects it; on an empty list Count()-1 is -1, so nothing is
    // selected.
    rebuild(qMin(i, m_variables.Count() - 1));
}

void VariablesEditor::setCurrentValue(const QString& value) {
    const int i = currentIndex();
    // Returning on an unchanged value avoids a rebuild each time editingFinished fires without an
    // edit.
    if (i < 0 || m_variables.isCategory(i) || m_variables.value(i) == value) return;
    TfrxListItem& item = m_variables.items()[static_cast<size_t>(i)];
    item.attributes.set(QStringLiteral("Value"), value);
    item.streamRaw.clear();
    rebuild(i);
}

void VariablesEditor::accept() {
    // Text typed in the value field but not yet confirmed is committed first, so OK keeps it.
    setCurrentValue(m_value->text());
    // Writing the report only on a real difference lets changed() report false when the dialog
    // altered nothing.
    m_changed = !sameItems(m_variables, m_report.Variables());
    if (m_changed) m_report.Variables() = m_variables;
    QDialog::accept();
}

} // namespace quandor
