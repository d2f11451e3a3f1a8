/*
 * Records each edit of the report as an undo command on the document's undo stack and reports
 * every change through the changed signal. Attribute, move and list edits are made by the caller's
 * callback first; the command is then built from the before and after snapshots, and its first
 * redo (which QUndoStack::push runs at once) only re-reports or re-applies that state. Structure
 * commands own the objects they have taken out of the tree until they are put back. Each command,
 * on undo and redo, ends by calling notifyChanged with the touched objects and whether the tree
 * itself changed. Beside the commands sit naming of new objects and the vertical stacking of a
 * page's bands.
 */
#include "platform/report/designer/designdocument.h"

#include <QRegularExpression>
#include <QSet>
#include <QUndoCommand>
#include <algorithm>

namespace quandor::designer {

namespace {

// Copies each entry's object pointer, keeping the entries' order.
template <class Entry> std::vector<TfrxComponent*> objectsOf(const std::vector<Entry>& entries) {
    std::vector<TfrxComponent*> out;
    for (const Entry& e : entries)
        out.push_back(e.object);
    return out;
}

// Attributes of objects before and after a change; the change itself has already been made
// when the command is pushed.
class AttributesCommand : public QUndoCommand {
  public:
    // The after snapshot is taken here, so the command must be built only after the change has
    // been made.
    AttributesCommand(DesignDocument& doc, const QString& text, std::vector<TfrxComponent*> objects,
                      std::vector<TfrxXMLAttributes> before)
        : QUndoCommand(text), m_doc(doc), m_objects(std::move(objects)),
          m_before(std::move(before)) {
        for (TfrxComponent* o : m_objects)
            m_after.push_back(o->attributes());
    }
    void undo() override { apply(m_before); }
    // push calls redo at once; the objects already hold the after state, so the first call only
    // announces the change.
    void redo() override {
        if (m_first) {
            m_first = false;
            m_doc.notifyChanged(m_objects, false);
            return;
        }
        apply(m_after);
    }
    // Lets the caller drop a command whose change left every attribute as it was.
    bool changesSomething() const { return m_before != m_after; }

  private:
    // Expects one snapshot per object, in the order of m_objects.
    void apply(const std::vector<TfrxXMLAttributes>& state) {
        for (size_t i = 0; i < m_objects.size(); ++i)
            m_objects[i]->attributes() = state[i];
        m_doc.notifyChanged(m_objects, false);
    }
    DesignDocument& m_doc;
    std::vector<TfrxComponent*> m_objects;
    std::vector<TfrxXMLAttributes> m_before, m_after;
    bool m_first = true;
};

// Puts objects into the tree or takes them out; holds them while they are out.
class StructureCommand : public QUndoCommand {
  public:
    // `held` owns the object while it is out of the tree; `index` is its place among the parent's
    // children.
    struct Entry {
        TfrxComponent* parent = nullptr;
        TfrxComponent* object = nullptr;
        int index = -1;
        std::unique_ptr<TfrxComponent> held;
    };
    StructureCommand(DesignDocument& doc, const QString& text, std::vector<Entry> entries,
                     bool insert)
        : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)), m_insert(insert) {}
    void undo() override { m_insert ? takeOut() : putIn(); }
    void redo() override { m_insert ? putIn() : takeOut(); }

  private:
    // A freshly inserted entry still carries the default index -1, which is passed to insertChild
    // as it is; after a takeOut it carries the recorded place.
    void putIn() {
        for (Entry& e : m_entries)
            e.parent->insertChild(std::move(e.held), e.index);
        m_doc.notifyChanged(objects(), true);
    }
    // Recording the index at take-out lets putIn restore it: siblings at 2 and 5 are taken 5
    // first, then 2, and putIn inserts 2 then 5, so both land where they were.
    void takeOut() {
        // in reverse so that the recorded indexes stay right
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            it->index = it->parent->indexOf(it->object);
            it->held = it->parent->takeChild(it->object);
        }
        m_doc.notifyChanged(objects(), true);
    }
    std::vector<TfrxComponent*> objects() const { return objectsOf(m_entries); }
    DesignDocument& m_doc;
    std::vector<Entry> m_entries;
    bool m_insert;
};

// Objects changed and put under other parents: undo puts each back at its old index with
// its old attributes. Like AttributesCommand, the attributes are already changed when pushed.
class MoveCommand : public QUndoCommand {
  public:
    // `index` is the place in `from` before the change; `before` and `after` are attribute
    // snapshots around the caller's change.
    struct Entry {
        TfrxComponent* object = nullptr;
        TfrxComponent *from = nullptr, *to = nullptr;
        int index = -1; // in `from`
        TfrxXMLAttributes before, after;
    };
    MoveCommand(DesignDocument& doc, const QString& text, std::vector<Entry> entries)
        : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)) {}
    // On push this re-applies the attributes the change already set and performs the reparenting;
    // entries whose parent stays the same only get their attributes.
    void redo() override {
        for (Entry& e : m_entries) {
            e.object->attributes() = e.after;
            if (e.from != e.to) e.to->insertChild(e.from->takeChild(e.object));
        }
        m_doc.notifyChanged(objects(), true);
    }
    // All reparented objects are taken out before any is put back, and they go back in ascending
    // old index: with old places 1 and 3 in one parent, inserting 1 first keeps 3 correct.
    void undo() override {
        std::vector<Entry*> order;
        for (Entry& e : m_entries) {
            e.object->attributes() = e.before;
            if (e.from != e.to) order.push_back(&e);
        }
        // ascending old index, so that each lands where it was
        std::sort(order.begin(), order.end(),
                  [](const Entry* a, const Entry* b) { return a->index < b->index; });
        std::vector<std::unique_ptr<TfrxComponent>> held;
        for (Entry* e : order)
            held.push_back(e->to->takeChild(e->object));
        for (size_t i = 0; i < order.size(); ++i)
            order[i]->from->insertChild(std::move(held[i]), order[i]->index);
        m_doc.notifyChanged(objects(), true);
    }

  private:
    std::vector<TfrxComponent*> objects() const { return objectsOf(m_entries); }
    DesignDocument& m_doc;
    std::vector<Entry> m_entries;
};

// Moves objects to the end (index -1) or the start (index 0) of their parent's child list, keeping
// the group's own order.
class ReorderCommand : public QUndoCommand {
  public:
    ReorderCommand(DesignDocument& doc, std::vector<TfrxComponent*> objects, bool toFront)
        : QUndoCommand(toFront ? QStringLiteral("Nach vorne") : QStringLiteral("Nach hinten")),
          m_doc(doc), m_objects(std::move(objects)), m_toFront(toFront) {}
    // The old places are recorded on every redo, so a redo after an undo records them afresh.
    // Going to the back runs in reverse: for A at 2 and B at 4, B goes to 0 and then A goes to 0,
    // giving A, B at the start.
    void redo() override {
        m_before.clear();
        for (TfrxComponent* o : m_objects)
            m_before.push_back(o->parent()->indexOf(o));
        auto move = [&](TfrxComponent* o) {
            TfrxComponent* parent = o->parent();
            parent->insertChild(parent->takeChild(o), m_toFront ? -1 : 0);
        };
        if (m_toFront)
            std::for_each(m_objects.begin(), m_objects.end(), move);
        else
            std::for_each(m_objects.rbegin(), m_objects.rend(), move);
        m_doc.notifyChanged(m_objects, true);
    }
    // Old places 1 and 4 restored in that order: inserting at 1 first keeps the later insert at 4
    // correct.
    void undo() override {
        // put back in ascending order of the old index so each lands where it was
        std::vector<size_t> order(m_objects.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return m_before[a] < m_before[b]; });
        for (size_t i : order) {
            TfrxComponent* o = m_objects[i];
            TfrxComponent* parent = o->parent();
            parent->insertChild(parent->takeChild(o), m_before[i]);
        }
        m_doc.notifyChanged(m_objects, true);
    }

  private:
    DesignDocument& m_doc;
    std::vector<TfrxComponent*> m_objects;
    std::vector<int> m_before;
    bool m_toFront;
};

// Keeps whole copies of the variable and dataset lists: slot 0 before the change, slot 1 the
// report's lists at construction, so it must be built after the change.
class ListsCommand : public QUndoCommand {
  public:
    ListsCommand(DesignDocument& doc, const QString& text, std::vector<TfrxListItem> variables,
                 std::vector<TfrxListItem> datasets)
        : QUndoCommand(text),
          m_doc(doc), m_variables{std::move(variables), doc.report().Variables().items()},
          m_datasets{std::move(datasets), doc.report().DataSets().items()} {}
    void undo() override { apply(0); }
    void redo() override { apply(1); }

  private:
    // Every list change is reported with the report itself as the changed object.
    void apply(int which) {
        m_doc.report().Variables().items() = m_variables[which];
        m_doc.report().DataSets().items() = m_datasets[which];
        m_doc.notifyChanged({&m_doc.report()}, false);
    }
    DesignDocument& m_doc;
    std::vector<TfrxListItem> m_variables[2], m_datasets[2];
};

} // namespace

DesignDocument::DesignDocument(TfrxReport& report, QObject* parent)
    : QObject(parent), m_report(report) {
    m_undo.setUndoLimit(0); // unlimited
}

// With no objects, nothing happens and the change callback is not run. The change stays applied
// even when no command is pushed, which only happens when it altered nothing.
void DesignDocument::changeAttributes(const QString& text,
                                      const std::vector<TfrxComponent*>& objects,
                                      const std::function<void()>& change) {
    if (objects.empty()) return;
    std::vector<TfrxXMLAttributes> before;
    for (TfrxComponent* o : objects)
        before.push_back(o->attributes());
    change();
    auto command = std::make_unique<AttributesCommand>(*this, text, objects, std::move(before));
    if (!command->changesSomething()) return;
    m_undo.push(command.release());
}

// An empty value removes the property instead of storing it empty.
void DesignDocument::setProperty(const std::vector<TfrxComponent*>& objects, const QString& name,
                                 const QString& value) {
    changeAttributes(QStringLiteral("%1 ändern").arg(name), objects, [&] {
        for (TfrxComponent* o : objects) {
            if (value.isEmpty())
                o->removeProp(name);
            else
                o->setProp(name, value);
        }
    });
}

// Ownership of each new object passes into the command; pushing runs its redo, which puts the
// objects under their parents.
void DesignDocument::insertObjects(
    const QString& text,
    std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> objects) {
    if (objects.empty()) return;
    std::vector<StructureCommand::Entry> entries;
    for (auto& [parent, object] : objects) {
        StructureCommand::Entry e;
        e.parent = parent;
        e.object = object.get();
        e.held = std::move(object);
        entries.push_back(std::move(e));
    }
    m_undo.push(new StructureCommand(*this, text, std::move(entries), true));
}

// Objects without a parent are skipped as well; when nothing remains, no command is pushed.
void DesignDocument::removeObjects(const QString& text,
                                   const std::vector<TfrxComponent*>& objects) {
    // an object whose parent goes too goes with it
    const QSet<const TfrxComponent*> chosen(objects.begin(), objects.end());
    std::vector<StructureCommand::Entry> entries;
    for (TfrxComponent* o : objects) {
        bool inside = false;
        for (const TfrxComponent* p = o->parent(); p && !inside; p = p->parent())
            inside = chosen.contains(p);
        if (inside || !o->parent()) continue;
        StructureCommand::Entry e;
        e.parent = o->parent();
        e.object = o;
        entries.push_back(std::move(e));
    }
    if (entries.empty()) return;
    m_undo.push(new StructureCommand(*this, text, std::move(entries), false));
}

// `parents` runs parallel to `objects`; a null entry keeps the current parent. When no object
// changes parent this is a plain attribute change.
void DesignDocument::moveObjects(const QString& text, const std::vector<TfrxComponent*>& objects,
                                 const std::vector<TfrxComponent*>& parents,
                                 const std::function<void()>& change) {
    bool reparents = false;
    for (size_t i = 0; i < objects.size(); ++i)
        reparents = reparents || (parents[i] && parents[i] != objects[i]->parent());
    if (!reparents) return changeAttributes(text, objects, change);
    std::vector<MoveCommand::Entry> entries(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        MoveCommand::Entry& e = entries[i];
        e.object = objects[i];
        e.from = objects[i]->parent();
        e.to = parents[i] ? parents[i] : e.from;
        // Places and attributes are captured before the change runs, since undo restores from
        // them.
        e.index = e.from->indexOf(e.object);
        e.before = e.object->attributes();
    }
    change();
    for (MoveCommand::Entry& e : entries)
        e.after = e.object->attributes();
    m_undo.push(new MoveCommand(*this, text, std::move(entries)));
}

// Parentless objects cannot be reordered and are dropped; with none left, no command is pushed.
void DesignDocument::reorder(const std::vector<TfrxComponent*>& objects, bool toFront) {
    std::vector<TfrxComponent*> movable;
    for (TfrxComponent* o : objects)
        if (o->parent()) movable.push_back(o);
    if (movable.empty()) return;
    // in their current order, so that a group keeps its own stacking
    std::sort(movable.begin(), movable.end(), [](TfrxComponent* a, TfrxComponent* b) {
        // Objects under different parents are ordered by address, which only makes the sort
        // consistent.
        return a->parent() == b->parent() ? a->parent()->indexOf(a) < b->parent()->indexOf(b)
                                          : a < b;
    });
    m_undo.push(new ReorderCommand(*this, std::move(movable), toFront));
}

// The callback returns whether it changed anything; when it returns false the snapshots are
// discarded and no command is pushed.
void DesignDocument::changeLists(const QString& text, const std::function<bool()>& change) {
    std::vector<TfrxListItem> variables = m_report.Variables().items();
    std::vector<TfrxListItem> datasets = m_report.DataSets().items();
    if (!change()) return;
    auto* command = new ListsCommand(*this, text, std::move(variables), std::move(datasets));
    m_undo.push(command);
}

QString DesignDocument::uniqueName(const QString& className, const TfrxComponent* pending) const {
    QString base = className;
    // TfrxMemoView: Memo, TfrxTableObject: TableObject, TsxTable: sxTable
    if (base.startsWith(QLatin1String("Tfrx")))
        base = base.mid(4);
    else if (base.startsWith(u'T'))
        base = base.mid(1);
    // A suffix is cut only when something is left, so a bare "View" stays as it is.
    for (const char* tail : {"View", "Control"})
        if (base.endsWith(QLatin1String(tail)) && base.size() > int(qstrlen(tail)))
            base.chop(int(qstrlen(tail)));
    // Takes the highest number already used after the base, matched case-insensitively, plus one:
    // with Memo1 and memo3 present the result is Memo4.
    int highest = 0;
    const QRegularExpression pattern(QStringLiteral("^%1(\\d+)$").arg(base),
                                     QRegularExpression::CaseInsensitiveOption);
    std::vector<TfrxComponent*> named = m_report.allObjects();
    // Objects not yet in the report, such as one about to be inserted, count too, so its children
    // do not get names already taken.
    if (pending) {
        const std::vector<TfrxComponent*> more = pending->allObjects();
        named.insert(named.end(), more.begin(), more.end());
    }
    for (const TfrxComponent* o : named)
        if (const auto m = pattern.match(o->name()); m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    return base + QString::number(highest + 1);
}

// Named against the report's current objects only.
std::unique_ptr<TfrxComponent> DesignDocument::createObject(const QString& className) const {
    auto object = TfrxClassRegistry::instance().create(className);
    object->setName(uniqueName(className));
    return object;
}

// The first page that is a data page, or nullptr when the report has none.
TfrxPage* DesignDocument::dataPage() const {
    for (TfrxPage* p : m_report.pages())
        if (dynamic_cast<TfrxDataPage*>(p)) return p;
    return nullptr;
}

std::vector<TfrxComponent*> bandsOf(const TfrxReportPage& page) {
    const std::vector<TfrxBand*> bands = page.bands();
    return {bands.begin(), bands.end()};
}

// Rank of a band's section in the page's top-to-bottom layout; every band kind not listed shares
// the middle rank 3.
int bandSection(const TfrxBand& band) {
    switch (band.kind()) {
    case TfrxBandKind::ReportTitle:
        return 0;
    case TfrxBandKind::PageHeader:
        return 1;
    case TfrxBandKind::ColumnHeader:
        return 2;
    case TfrxBandKind::ReportSummary:
        return 4;
    case TfrxBandKind::ColumnFooter:
        return 5;
    case TfrxBandKind::PageFooter:
        return 6;
    case TfrxBandKind::Overlay:
        return 7;
    default:
        return 3; // headers, groups, data bands, footers, child bands
    }
}

// The first stable sort orders by top; the second, also stable, groups by section while keeping
// that top order within each section. Bands are then stacked from kBandGap with one gap between
// them: with heights 20 and 30 the tops are gap and 2·gap+20.
void DesignDocument::arrangeBands(TfrxReportPage& page) {
    std::vector<TfrxBand*> bands = page.bands();
    std::stable_sort(bands.begin(), bands.end(),
                     [](const TfrxBand* a, const TfrxBand* b) { return a->top() < b->top(); });
    std::stable_sort(bands.begin(), bands.end(), [](const TfrxBand* a, const TfrxBand* b) {
        return bandSection(*a) < bandSection(*b);
    });
    double y = kBandGap;
    for (TfrxBand* b : bands) {
        // Tops already within 0.001 of their place are left untouched.
        if (std::abs(b->top() - y) > 0.001) b->setTop(y);
        y += b->height() + kBandGap;
    }
}

// The single path by which every command reports a change; `structure` is true when objects
// entered, left or moved in the tree.
void DesignDocument::notifyChanged(const std::vector<TfrxComponent*>& objects, bool structure) {
    Q_EMIT changed(objects, structure);
}

} // namespace quandor::designer
