/*
 * Loads, merges and saves report documents built from XML items, including inherited reports that
 * name a parent file. Loading moves the root's attributes onto the report, turns its first
 * Datasets and Variables children into lists and every other child into a component tree, reads
 * further lists from a hex property stream in PropData, and detects the decimal separator. For an
 * inherited report the parent is loaded recursively up to kMaxParentDepth levels; its objects are
 * cloned with ancestor links, and the file's "inherited" items are overlaid onto them by name.
 * Saving reverses this: an inherited report writes back only the attributes, list items and
 * objects that differ from the ancestor or that the file named, and a parsed stream is re-encoded
 * only when its bytes changed.
 */
#include "platform/report/report.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

namespace quandor {

namespace {

const QString kDatasets = QStringLiteral("Datasets");
const QString kVariables = QStringLiteral("Variables");
const QString kInherited = QStringLiteral("inherited");
const QString kName = QStringLiteral("Name");
const QString kInheritedName = QStringLiteral("InheritedName");
// Compared with m_loadDepth, which grows by one per parent level.
constexpr int kMaxParentDepth = 8;

// Names are compared ignoring case everywhere here: datasets, parent objects, variables and file
// names.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Makes a deep copy, needed when loading from a const document because load moves the root's
// attributes and text out of the item it reads.
std::unique_ptr<TfrxXMLItem> copyItem(const TfrxXMLItem& item) {
    auto c = std::make_unique<TfrxXMLItem>(item.name());
    c->attributes() = item.attributes();
    c->setText(item.text());
    for (int i = 0; i < item.count(); ++i)
        c->add(copyItem(*item.item(i)));
    return c;
}

// Moves the item's contents into a new component tree.
std::unique_ptr<TfrxComponent> build(TfrxXMLItem& item) {
    // The registry picks the component class from the item's tag name; children are built
    // recursively and inserted in file order.
    auto c = TfrxClassRegistry::instance().create(item.name());
    c->attributes() = item.attributes();
    c->setText(item.text());
    for (int i = 0; i < item.count(); ++i)
        c->insertChild(build(*item.item(i)));
    return c;
}

// Writes a component with all its attributes, text and children, without comparing it to any
// ancestor.
std::unique_ptr<TfrxXMLItem> writePlain(const TfrxComponent& c) {
    auto item = std::make_unique<TfrxXMLItem>(c.className());
    item->attributes() = c.attributes();
    item->setText(c.text());
    for (const TfrxComponent* ch : c.children())
        item->add(writePlain(*ch));
    return item;
}

// The attributes an overlay writes: those the child file wrote itself, and those that differ
// from the parent report's object.
TfrxXMLAttributes differences(const TfrxXMLAttributes& effective, const TfrxXMLAttributes& ancestor,
                              const QStringList& ownNames, const QStringList& skip = {}) {
    // For effective {Name=A, Left=10, Top=5}, ancestor {Name=A, Left=10, Top=0} and own names
    // {Left}, the result is Left=10 (written by the file) and Top=5 (changed). Name is dropped
    // because it is equal and not own.
    TfrxXMLAttributes out;
    for (const auto& a : effective.items()) {
        if (skip.contains(a.name, Qt::CaseInsensitive)) continue;
        const int i = ancestor.indexOf(a.name);
        if (ownNames.contains(a.name, Qt::CaseInsensitive) || i < 0 ||
            ancestor.at(i).value != a.value)
            out.append(a.name, a.value);
    }
    return out;
}

// Overlay attributes: the child's in its order, then the parent's it does not repeat.
TfrxXMLAttributes overlay(const TfrxXMLAttributes& own, const TfrxXMLAttributes& ancestor,
                          const QStringList& skipFromAncestor = {}) {
    // For own {Top=5} and ancestor {Name=A, Top=0, Left=10}, the result is {Top=5, Name=A,
    // Left=10}.
    TfrxXMLAttributes out = own;
    for (const auto& a : ancestor.items())
        if (!own.has(a.name) && !skipFromAncestor.contains(a.name, Qt::CaseInsensitive))
            out.append(a.name, a.value);
    return out;
}

QStringList namesOf(const TfrxXMLAttributes& attributes) {
    QStringList out;
    for (const auto& a : attributes.items())
        out.append(a.name);
    return out;
}

// Structural equality in child order: same class, attributes, text and child count, then each
// child pair recursively.
bool subtreeEqual(const TfrxComponent& a, const TfrxComponent& b) {
    if (a.className() != b.className() || !(a.attributes() == b.attributes()) ||
        a.text() != b.text() || a.childCount() != b.childCount())
        return false;
    for (int i = 0; i < a.childCount(); ++i)
        if (!subtreeEqual(*a.child(i), *b.child(i))) return false;
    return true;
}

// Walks the clone alongside the original by index, relying on the clone having the same children
// in the same order. Each copy starts unmentioned and without own attribute names until a file
// item overlays it.
void setAncestors(TfrxComponent& copy, const TfrxComponent& original) {
    copy.setAncestor(&original);
    copy.setMentionedInFile(false);
    copy.setOwnAttributeNames({});
    for (int i = 0; i < copy.childCount(); ++i)
        setAncestors(*copy.child(i), *original.child(i));
}

// Declared ahead because needsWrite and childrenNeedWrite call each other.
bool needsWrite(const TfrxComponent& c);

bool childrenNeedWrite(const TfrxComponent& c) {
    for (const TfrxComponent* ch : c.children()) {
        // A child without an ancestor was added by this file and is always written.
        if (!ch->ancestor()) return true;
        // Unnamed children cannot be matched by name on load, so they count as changed whenever
        // their subtree differs; named children are checked recursively.
        if (ch->name().isEmpty() ? !subtreeEqual(*ch, *ch->ancestor()) : needsWrite(*ch))
            return true;
    }
    return false;
}

bool needsWrite(const TfrxComponent& c) {
    // Precondition: c has an ancestor. Every caller checks ancestor() before calling.
    if (c.mentionedInFile() || !(c.attributes() == c.ancestor()->attributes())) return true;
    return childrenNeedWrite(c);
}

void writeChildren(const TfrxComponent& c, TfrxXMLItem& item);

std::unique_ptr<TfrxXMLItem> writeOverlay(const TfrxComponent& c) {
    auto item = std::make_unique<TfrxXMLItem>(kInherited);
    TfrxXMLAttributes attrs =
        differences(c.attributes(), c.ancestor()->attributes(), c.ownAttributeNames());
    // Name is put first so the item can be matched to its parent object on the next load. If Name
    // is already among the differences, it keeps its position.
    if (!attrs.has(kName)) {
        TfrxXMLAttributes named;
        named.append(kName, c.name());
        for (const auto& a : attrs.items())
            named.append(a.name, a.value);
        attrs = named;
    }
    item->attributes() = attrs;
    // Text is written only when it differs; on load an empty text keeps the parent's.
    if (c.text() != c.ancestor()->text()) item->setText(c.text());
    writeChildren(c, *item);
    return item;
}

// Applies the same rules per child as the root loop in SaveToDocument.
void writeChildren(const TfrxComponent& c, TfrxXMLItem& item) {
    for (const TfrxComponent* ch : c.children()) {
        if (!ch->ancestor()) {
            item.add(writePlain(*ch));
        } else if (ch->name().isEmpty()) {
            if (!subtreeEqual(*ch, *ch->ancestor())) item.add(writePlain(*ch));
        } else if (needsWrite(*ch)) {
            item.add(writeOverlay(*ch));
        }
    }
}

// Merges the objects a child file wrote under `target` with the parent's objects, which
// `target` holds as copies. The child file's order wins; parent objects it does not name follow.
void mergeChildren(TfrxComponent& target, std::vector<std::unique_ptr<TfrxComponent>> fileChildren,
                   QStringList& warnings) {
    // target's current children, which are copies of parent objects, go into a pool. A matched
    // entry is moved out and leaves a null, so each parent object is used at most once.
    std::vector<std::unique_ptr<TfrxComponent>> pool;
    while (target.childCount() > 0)
        pool.push_back(target.takeChild(target.child(0)));
    // A plain unnamed item of some class in the file replaces all of the parent's unnamed objects
    // of that class; those are dropped when the pool is emptied.
    std::set<QString> overriddenTags;
    for (const auto& f : fileChildren)
        if (f->className() != kInherited && f->name().isEmpty())
            overriddenTags.insert(f->className());

    std::vector<std::unique_ptr<TfrxComponent>> result;
    for (auto& f : fileChildren) {
        if (f->className() != kInherited) {
            result.push_back(std::move(f));
            continue;
        }
        auto it = std::find_if(pool.begin(), pool.end(),
                               [&](const auto& p) { return p && sameName(p->name(), f->name()); });
        // An inherited item with no parent object is kept as it is, without an ancestor, and a
        // warning is recorded.
        if (it == pool.end()) {
            warnings.append(
                QStringLiteral("Das geerbte Objekt '%1' fehlt im Elternreport.").arg(f->name()));
            result.push_back(std::move(f));
            continue;
        }
        std::unique_ptr<TfrxComponent> m = std::move(*it);
        // The file's attributes come first, then those of the parent's original that the file
        // lacks.
        m->attributes() = overlay(f->attributes(), m->ancestor()->attributes());
        // Own names are recorded so that saving writes them even when they equal the parent's
        // values.
        m->setOwnAttributeNames(namesOf(f->attributes()));
        m->setMentionedInFile(true);
        if (!f->text().isEmpty()) m->setText(f->text());
        std::vector<std::unique_ptr<TfrxComponent>> grand;
        while (f->childCount() > 0)
            grand.push_back(f->takeChild(f->child(0)));
        // The file item's children are merged recursively into the copy, with the copy's own
        // children as the pool.
        mergeChildren(*m, std::move(grand), warnings);
        result.push_back(std::move(m));
    }
    // Parent objects the file did not name follow the file's objects, in the parent's order.
    for (auto& p : pool) {
        if (!p) continue;
        if (p->name().isEmpty() && overriddenTags.count(p->className())) continue;
        result.push_back(std::move(p));
    }
    for (auto& r : result)
        target.insertChild(std::move(r));
}

// Files found in `folder` whose name equals `name` ignoring case, as on the original platform.
QString findInFolder(const QString& folder, const QString& name) {
    if (name.isEmpty()) return QString();
    const QDir dir(folder);
    // The exact name is tried first; the folder is scanned only when that misses.
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (sameName(entry, name)) return dir.filePath(entry);
    return QString();
}

} // namespace

TfrxReport::TfrxReport() : TfrxComponent(QStringLiteral("TfrxReport")) {}
TfrxReport::~TfrxReport() = default;

// Restores the defaults (CRLF, standalone, comma separator) that load later overwrites from the
// document. m_fileName is left as it is.
void TfrxReport::resetState() {
    clearChildren();
    attributes().clear();
    setText(QString());
    m_variables.Clear();
    m_dataSets.Clear();
    m_warnings.clear();
    m_dataSetsNode = m_variablesNode = nullptr;
    m_stream.clear();
    m_streamBytes.clear();
    m_streamValid = m_dataSetsInStream = m_variablesInStream = false;
    m_dataSetsForm = m_variablesForm = fr3::PropList();
    m_inheritedForm = false;
    m_parentReport.reset();
    m_parentFile.clear();
    m_lineEnd = "\r\n";
    m_standalone = true;
    m_decimalSeparator = QLatin1Char(',');
    setAncestor(nullptr);
    setOwnAttributeNames({});
}

void TfrxReport::Clear() {
    resetState();
}

std::vector<TfrxPage*> TfrxReport::pages() const {
    std::vector<TfrxPage*> out;
    for (TfrxComponent* c : children())
        if (auto* p = dynamic_cast<TfrxPage*>(c)) out.push_back(p);
    return out;
}

TfrxCustomDataset* TfrxReport::findDataSet(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (TfrxComponent* c : allObjects())
        if (auto* d = dynamic_cast<TfrxCustomDataset*>(c))
            if (sameName(d->userName(), name)) return d;
    return nullptr;
}

// Returns false only when the path is not a file. A load that throws resets the report and
// rethrows.
bool TfrxReport::LoadFromFile(const QString& fileName) {
    resetState();
    m_fileName = fileName;
    if (!QFileInfo(fileName).isFile()) return false;
    try {
        TfrxXMLDocument doc;
        doc.LoadFromFile(fileName);
        LoadFromDocument(std::move(doc), fileName);
    } catch (...) {
        resetState();
        throw;
    }
    return true;
}

// This overload parses a deep copy, because load moves attributes and text out of the root.
void TfrxReport::LoadFromDocument(const TfrxXMLDocument& document, const QString& fileName) {
    resetState();
    if (!document.root())
        throw EReportError(QStringLiteral("Die Datei '%1' enthält keinen Report.").arg(fileName));
    auto copy = copyItem(*document.root());
    load(*copy, document, fileName);
}

// The rvalue overload loads from the document's own root without copying it.
void TfrxReport::LoadFromDocument(TfrxXMLDocument&& document, const QString& fileName) {
    resetState();
    if (!document.root())
        throw EReportError(QStringLiteral("Die Datei '%1' enthält keinen Report.").arg(fileName));
    load(*document.root(), document, fileName);
}

void TfrxReport::load(TfrxXMLItem& rootItem, const TfrxXMLDocument& document,
                      const QString& fileName) {
    TfrxXMLItem* root = &rootItem;
    // Document-wide settings are kept so that saving reproduces the line ends and the standalone
    // flag.
    m_warnings = document.warnings();
    m_lineEnd = document.lineEnd();
    m_standalone = document.standalone();
    // An "inherited" root tag marks a child report; its parent is resolved only after everything
    // local is loaded.
    m_inheritedForm = root->name() == kInherited;
    attributes() = std::move(root->attributes());
    setText(std::move(root->mutableText()));
    loadLists(*root);
    loadPropertyStream();

    // The file's decimal separator, from its first fractional number.
    static const QRegularExpression fractional(QStringLiteral("^-?\\d+([.,])\\d+$"));
    for (TfrxComponent* c : allObjects()) {
        bool found = false;
        for (const auto& a : c->attributes().items()) {
            const auto m = fractional.match(a.value);
            if (m.hasMatch()) {
                m_decimalSeparator = m.capturedView(1).at(0);
                found = true;
                break;
            }
        }
        if (found) break;
    }

    if (m_inheritedForm) resolveParent(fileName);
}

void TfrxReport::loadLists(TfrxXMLItem& root) {
    auto readItems = [](const TfrxXMLItem& list, std::vector<TfrxListItem>& out) {
        for (int k = 0; k < list.count(); ++k) {
            TfrxListItem item;
            item.attributes = list.item(k)->attributes();
            out.push_back(std::move(item));
        }
    };
    for (int i = 0; i < root.count(); ++i) {
        TfrxXMLItem& item = *root.item(i);
        // Only the first Datasets and first Variables children become lists; a later one is built
        // as an ordinary component. A bare component carrying the list's attributes keeps its
        // place so saving writes the list back there.
        if (item.name() == kDatasets && !m_dataSetsNode) {
            readItems(item, m_dataSets.items());
            m_dataSetsNode = insertChild(std::make_unique<TfrxComponent>(kDatasets));
            m_dataSetsNode->attributes() = item.attributes();
        } else if (item.name() == kVariables && !m_variablesNode) {
            readItems(item, m_variables.items());
            m_variablesNode = insertChild(std::make_unique<TfrxComponent>(kVariables));
            m_variablesNode->attributes() = item.attributes();
        } else {
            insertChild(build(item));
        }
    }
}

void TfrxReport::loadPropertyStream() {
    // PropData holds the stream as hex. If decoding or splitting fails, m_streamValid stays false
    // and writeStream leaves the attribute untouched.
    const int index = attributes().indexOf(QStringLiteral("PropData"));
    if (index < 0) return;
    bool ok = false;
    m_streamBytes = fr3::fromHex(attributes().at(index).value, &ok);
    auto entries = ok ? fr3::splitPropStream(m_streamBytes) : std::nullopt;
    if (!entries) {
        m_warnings.append(
            QStringLiteral(
                "Die Datei '%1' enthält unlesbare Eigenschaftsdaten; sie bleiben unverändert.")
                .arg(m_fileName));
        return;
    }
    m_stream = std::move(*entries);
    m_streamValid = true;
    // Valid UTF-8 gives an empty code page; otherwise one is guessed from the bytes and passed to
    // readPropList.
    const QByteArray codePage =
        fr3::isValidUtf8(m_streamBytes.constData(), m_streamBytes.constEnd())
            ? QByteArray()
            : fr3::guessCodePage(m_streamBytes);
    for (const auto& e : m_stream) {
        // A list is taken from the stream only when no XML list exists, and only the first entry
        // of each name. Each item keeps its raw stream bytes for rewriting.
        if (e.name == "Datasets" && !m_dataSetsNode && !m_dataSetsInStream) {
            if (auto list = fr3::readPropList(e.value, codePage)) {
                for (auto& it : list->items)
                    m_dataSets.items().push_back({it.attributes, it.raw, {}, {}, false});
                // The items now live in the report, so the stored form is only the list's shell;
                // writeStream refills it with the current items.
                list->items.clear();
                m_dataSetsForm = *list;
                m_dataSetsInStream = true;
            }
        } else if (e.name == "Variables" && !m_variablesNode && !m_variablesInStream) {
            if (auto list = fr3::readPropList(e.value, codePage)) {
                for (auto& it : list->items)
                    m_variables.items().push_back({it.attributes, it.raw, {}, {}, false});
                list->items.clear();
                m_variablesForm = *list;
                m_variablesInStream = true;
            }
        }
    }
}

void TfrxReport::resolveParent(const QString& fileName) {
    const QString written = prop(QStringLiteral("ParentReport"));
    if (written.isEmpty()) {
        m_warnings.append(
            QStringLiteral(
                "Der geerbte Report '%1' nennt keinen Elternreport; er wird allein geladen.")
                .arg(fileName));
        return;
    }
    // The depth limit stops chains of parents, including cycles, from loading without end.
    if (m_loadDepth >= kMaxParentDepth) {
        m_warnings.append(
            QStringLiteral(
                "Die Elternreports von '%1' sind zu tief verschachtelt; '%2' wird nicht geladen.")
                .arg(fileName, written));
        return;
    }
    // As written, then relative to the child's folder, then by file name in that folder.
    const QString normalized = QString(written).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = QFileInfo(fileName).absolutePath();
    QString found;
    if (QFileInfo(normalized).isFile())
        found = normalized;
    else if (QFileInfo(QDir(folder).filePath(normalized)).isFile())
        found = QDir(folder).filePath(normalized);
    else {
        // With no slash, lastIndexOf gives -1 and the whole string is taken as the file name.
        QString base = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
        found = findInFolder(folder, base);
        // "..\.Name.fr3" occurs: a stray dot before the file name
        while (found.isEmpty() && base.startsWith(QLatin1Char('.'))) {
            base = base.mid(1);
            found = findInFolder(folder, base);
        }
    }
    // A parent that resolves to the child file itself is treated as not found, which prevents
    // direct self-inheritance.
    if (found.isEmpty() ||
        QFileInfo(found).canonicalFilePath() == QFileInfo(fileName).canonicalFilePath()) {
        m_warnings.append(QStringLiteral("Der Elternreport '%1' von '%2' wurde nicht gefunden; der "
                                         "Report wird allein geladen.")
                              .arg(written, fileName));
        return;
    }
    auto parent = std::make_unique<TfrxReport>();
    parent->m_loadDepth = m_loadDepth + 1;
    // Read errors from the parent become warnings, and the child is kept as loaded alone.
    try {
        parent->LoadFromFile(found);
    } catch (const Exception& e) {
        m_warnings.append(QStringLiteral("Der Elternreport '%1' von '%2' ist nicht lesbar (%3); "
                                         "der Report wird allein geladen.")
                              .arg(written, fileName, e.message()));
        return;
    }
    // The parent is kept alive because the root, cloned objects and matched components point to
    // its components as ancestors.
    m_parentReport = std::move(parent);
    m_parentFile = found;
    mergeWithParent();
}

void TfrxReport::mergeWithParent() {
    const TfrxReport& parent = *m_parentReport;
    for (const QString& w : parent.m_warnings)
        m_warnings.append(w);

    // root attributes
    setOwnAttributeNames(namesOf(attributes()));
    // PropData is never taken from the parent; the child's stream stays its own.
    attributes() = overlay(attributes(), parent.attributes(), {QStringLiteral("PropData")});
    setAncestor(&parent);
    // A comma here may only be the default; when the root has no Left attribute, the parent's
    // separator is adopted.
    if (m_decimalSeparator == QLatin1Char(',') && !hasProp(QStringLiteral("Left")))
        m_decimalSeparator = parent.m_decimalSeparator;

    // datasets: the child's list when it has one, otherwise the parent's
    if (!m_dataSetsNode && !m_dataSetsInStream) {
        for (const auto& item : parent.m_dataSets.items()) {
            TfrxListItem copy;
            copy.attributes = item.attributes;
            copy.ancestor = item.attributes;
            m_dataSets.items().push_back(std::move(copy));
        }
    }

    // variables: the parent's, overlaid by the child's entries
    std::vector<TfrxListItem> merged;
    // `used` marks parent variables already claimed, so two child entries cannot match the same
    // one.
    std::vector<bool> used(parent.m_variables.items().size(), false);
    for (auto& item : m_variables.items()) {
        // A child entry refers to a parent variable through InheritedName. Entries without it, or
        // naming no unused parent variable, stay the child's own, with no ancestor.
        const int k = item.attributes.indexOf(kInheritedName);
        int found = -1;
        if (k >= 0) {
            const QString n = item.attributes.at(k).value;
            for (int i = 0; i < parent.m_variables.Count(); ++i)
                if (!used[static_cast<size_t>(i)] && sameName(parent.m_variables.name(i), n)) {
                    found = i;
                    break;
                }
        }
        if (found >= 0) {
            used[static_cast<size_t>(found)] = true;
            const TfrxXMLAttributes& p =
                parent.m_variables.items()[static_cast<size_t>(found)].attributes;
            item.ownNames = namesOf(item.attributes);
            // Name and InheritedName are never copied from the parent's variable.
            item.attributes = overlay(item.attributes, p, {kName, kInheritedName});
            item.ancestor = p;
            item.mentioned = true;
        }
        merged.push_back(std::move(item));
    }
    // Parent variables the child did not mention follow in parent order, identified by
    // InheritedName and not marked as mentioned.
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) continue;
        const TfrxXMLAttributes& p = parent.m_variables.items()[i].attributes;
        TfrxListItem copy;
        copy.attributes.append(kInheritedName, parent.m_variables.name(static_cast<int>(i)));
        copy.attributes = overlay(copy.attributes, p, {kName, kInheritedName});
        copy.ancestor = p;
        merged.push_back(std::move(copy));
    }
    m_variables.items() = std::move(merged);

    // objects
    std::vector<std::unique_ptr<TfrxComponent>> fileChildren;
    while (childCount() > 0)
        fileChildren.push_back(takeChild(child(0)));
    // The parent's list placeholders are skipped. Other objects are cloned and linked to their
    // originals before the file's items are merged over them.
    for (const TfrxComponent* pc : parent.children()) {
        if (pc == parent.m_dataSetsNode || pc == parent.m_variablesNode) continue;
        auto copy = pc->clone();
        setAncestors(*copy, *pc);
        insertChild(std::move(copy));
    }
    mergeChildren(*this, std::move(fileChildren), m_warnings);
}

void TfrxReport::writeStream(TfrxXMLAttributes& attrs) const {
    const int index = attrs.indexOf(QStringLiteral("PropData"));
    if (index < 0 || !m_streamValid) return;
    // A copy of the entries is edited, so the loaded stream is left as it was.
    std::vector<fr3::PropStreamEntry> entries = m_stream;
    // Rebuilds a list from its saved shell plus the current items with their raw bytes, then
    // replaces the entry of that name or appends one.
    auto put = [&](const char* name, const fr3::PropList& form,
                   const std::vector<TfrxListItem>& items) {
        fr3::PropList list = form;
        for (const auto& item : items)
            list.items.push_back({item.attributes, item.streamRaw});
        const QByteArray value = fr3::writePropList(list);
        for (auto& e : entries)
            if (e.name == name) {
                e.value = value;
                return;
            }
        entries.push_back({name, value});
    };
    if (m_dataSetsInStream) put("Datasets", m_dataSetsForm, m_dataSets.items());
    // Variables also go into the stream when they have no XML list but the datasets are kept in
    // the stream, such as variables taken over from a parent.
    if (m_variablesInStream || (!m_variablesNode && m_variables.Count() > 0 && m_dataSetsInStream))
        put("Variables", m_variablesForm, m_variables.items());
    const QByteArray bytes = fr3::joinPropStream(entries);
    // The hex is rewritten only when the bytes changed, so an unchanged stream keeps its exact
    // text.
    if (bytes != m_streamBytes) attrs.at(index).value = fr3::toHex(bytes);
}

TfrxXMLDocument TfrxReport::SaveToDocument() const {
    TfrxXMLDocument doc;
    doc.setLineEnd(m_lineEnd);
    doc.setStandalone(m_standalone);
    // Overlay form needs a merged parent. An inherited file whose parent was not found is saved
    // with all its attributes under the "inherited" tag.
    const bool overlayForm = m_inheritedForm && ancestor();
    auto root = std::make_unique<TfrxXMLItem>(m_inheritedForm ? kInherited : className());
    root->attributes() =
        overlayForm ? differences(attributes(), ancestor()->attributes(), ownAttributeNames())
                    : attributes();
    root->setText(text());
    writeStream(root->attributes());
    // Mirrors the condition in writeStream, so variables written into the stream are not also
    // written as XML.
    const bool variablesInStream =
        m_streamValid && (m_variablesInStream ||
                          (!m_variablesNode && m_variables.Count() > 0 && m_dataSetsInStream));

    auto listItem = [&](const QString& tag, const TfrxComponent* node,
                        const std::vector<TfrxListItem>& items, bool variables) {
        auto list = std::make_unique<TfrxXMLItem>(tag);
        if (node) list->attributes() = node->attributes();
        for (const auto& item : items) {
            auto xml = std::make_unique<TfrxXMLItem>(QStringLiteral("item"));
            // In overlay form an inherited variable is skipped unless the file named it or its
            // attributes other than Name and InheritedName differ from the parent's. It is then
            // written as InheritedName followed by its own and changed attributes.
            if (overlayForm && variables && item.ancestor) {
                const bool changed =
                    !(overlay(TfrxXMLAttributes(), *item.ancestor, {kName, kInheritedName}) ==
                      overlay(TfrxXMLAttributes(), item.attributes, {kName, kInheritedName}));
                if (!item.mentioned && !changed) continue;
                TfrxXMLAttributes attrs;
                attrs.append(kInheritedName,
                             item.attributes.value(kInheritedName, item.attributes.value(kName)));
                const TfrxXMLAttributes rest = differences(item.attributes, *item.ancestor,
                                                           item.ownNames, {kName, kInheritedName});
                for (const auto& a : rest.items())
                    attrs.append(a.name, a.value);
                xml->attributes() = attrs;
            } else {
                xml->attributes() = item.attributes;
            }
            list->add(std::move(xml));
        }
        return list;
    };
    // Datasets count as changed when any item lacks an ancestor or differs from it, or when the
    // count differs from the parent's.
    auto dataSetsChanged = [&] {
        for (const auto& item : m_dataSets.items())
            if (!item.ancestor || !(*item.ancestor == item.attributes)) return true;
        return m_parentReport && m_parentReport->m_dataSets.Count() != m_dataSets.Count();
    };
    auto variablesChanged = [&] {
        for (const auto& item : m_variables.items())
            if (!item.ancestor || item.mentioned ||
                !(overlay(TfrxXMLAttributes(), *item.ancestor, {kName, kInheritedName}) ==
                  overlay(TfrxXMLAttributes(), item.attributes, {kName, kInheritedName})))
                return true;
        return false;
    };

    // Lists without a place in the file get one: datasets first, then variables.
    const bool needDataSets = !m_dataSetsNode && !(m_streamValid && m_dataSetsInStream) &&
                              (overlayForm ? dataSetsChanged() : m_dataSets.Count() > 0);
    const bool needVariables = !m_variablesNode && !variablesInStream &&
                               (overlayForm ? variablesChanged() : m_variables.Count() > 0);
    if (needDataSets) root->add(listItem(kDatasets, nullptr, m_dataSets.items(), false));
    // When a datasets node exists, a new variables list is placed right after it in the loop
    // below; otherwise it goes here, after any new datasets list.
    if (needVariables && !m_dataSetsNode)
        root->add(listItem(kVariables, nullptr, m_variables.items(), true));

    // Children are written in order, with each list placeholder replaced by its list.
    for (const TfrxComponent* c : children()) {
        if (c == m_dataSetsNode) {
            root->add(listItem(kDatasets, c, m_dataSets.items(), false));
            if (needVariables) root->add(listItem(kVariables, nullptr, m_variables.items(), true));
        } else if (c == m_variablesNode) {
            root->add(listItem(kVariables, c, m_variables.items(), true));
        } else if (!overlayForm || !c->ancestor()) {
            root->add(writePlain(*c));
        } else if (c->name().isEmpty()) {
            if (!subtreeEqual(*c, *c->ancestor())) root->add(writePlain(*c));
        } else if (needsWrite(*c)) {
            root->add(writeOverlay(*c));
        }
    }
    doc.setRoot(std::move(root));
    return doc;
}

void TfrxReport::SaveToFile(const QString& fileName) {
    SaveToDocument().SaveToFile(fileName);
    // The file name changes only after writing, so a save that throws leaves the old name.
    m_fileName = fileName;
}

} // namespace quandor
