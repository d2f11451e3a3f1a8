/*
 * Turns a parsed report document into a TfrxReport and back again. Reading moves the root's
 * attributes into the report, turns the first Datasets and Variables elements (or the matching
 * entries of the hex PropData stream) into lists, and builds every other element into a component.
 * For an inherited report it then loads the parent file, clones the parent's objects under the
 * child, and merges the child's own elements onto those clones. Writing follows the same shape in
 * reverse, and for an inherited report emits only what differs from the parent.
 */
#include "platform/report/io/reportfile.h"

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
// A report at this depth does not load its parent, so a chain stops after eight ancestors, and a
// cycle between files ends here too.
constexpr int kMaxParentDepth = 8;

// Used for object names, variable names and file names, so "Header" and "HEADER" match.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Deep copy, so the const read path can consume the copy while the caller's document stays as it
// was.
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
    // The element name picks the component class through the registry; children are built
    // recursively in file order.
    auto c = TfrxClassRegistry::instance().create(item.name());
    c->attributes() = item.attributes();
    c->setText(item.text());
    for (int i = 0; i < item.count(); ++i)
        c->insertChild(build(*item.item(i)));
    return c;
}

// Writes the whole subtree as ordinary elements, with no reference to any parent report.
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
    // An attribute goes out if the child file wrote it, the ancestor lacks it, or its value
    // differs. Example: effective {Name=X, Left=10, Top=5}, ancestor {Name=X, Left=10, Top=8}, own
    // {Name} gives {Name=X, Top=5}.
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
    // Example: own {Top=5}, ancestor {Name=X, Top=8, Left=1} gives {Top=5, Name=X, Left=1}.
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

// Children are compared by position, so the same children in another order count as different.
bool subtreeEqual(const TfrxComponent& a, const TfrxComponent& b) {
    if (a.className() != b.className() || !(a.attributes() == b.attributes()) ||
        a.text() != b.text() || a.childCount() != b.childCount())
        return false;
    for (int i = 0; i < a.childCount(); ++i)
        if (!subtreeEqual(*a.child(i), *b.child(i))) return false;
    return true;
}

// Walks the clone and its source in step, which needs both trees to have the same shape. Mentioned
// and own names are cleared so an untouched copy compares as unchanged until the merge marks it.
void setAncestors(TfrxComponent& copy, const TfrxComponent& original) {
    copy.setAncestor(&original);
    copy.setMentionedInFile(false);
    copy.setOwnAttributeNames({});
    for (int i = 0; i < copy.childCount(); ++i)
        setAncestors(*copy.child(i), *original.child(i));
}

bool needsWrite(const TfrxComponent& c);

// A child without an ancestor is new in this file and always forces a write. An unnamed child
// cannot be matched by name, so it is compared as a whole subtree.
bool childrenNeedWrite(const TfrxComponent& c) {
    for (const TfrxComponent* ch : c.children()) {
        if (!ch->ancestor()) return true;
        if (ch->name().isEmpty() ? !subtreeEqual(*ch, *ch->ancestor()) : needsWrite(*ch))
            return true;
    }
    return false;
}

bool needsWrite(const TfrxComponent& c) {
    // Callers only pass components that have an ancestor. The component is written when the file
    // named it, when its attributes differ from the parent's, or when some descendant needs
    // writing.
    if (c.mentionedInFile() || !(c.attributes() == c.ancestor()->attributes())) return true;
    return childrenNeedWrite(c);
}

void writeChildren(const TfrxComponent& c, TfrxXMLItem& item);

std::unique_ptr<TfrxXMLItem> writeOverlay(const TfrxComponent& c) {
    auto item = std::make_unique<TfrxXMLItem>(kInherited);
    TfrxXMLAttributes attrs =
        differences(c.attributes(), c.ancestor()->attributes(), c.ownAttributeNames());
    // Reading finds the parent object by Name, so Name is put first whenever the differences
    // dropped it; without it the overlay could not be matched on the next load.
    if (!attrs.has(kName)) {
        TfrxXMLAttributes named;
        named.append(kName, c.name());
        for (const auto& a : attrs.items())
            named.append(a.name, a.value);
        attrs = named;
    }
    item->attributes() = attrs;
    // Text is written only when it differs, so an unchanged parent text is not duplicated in the
    // child file.
    if (c.text() != c.ancestor()->text()) item->setText(c.text());
    writeChildren(c, *item);
    return item;
}

void writeChildren(const TfrxComponent& c, TfrxXMLItem& item) {
    for (const TfrxComponent* ch : c.children()) {
        // Same cases as the top level of write: new objects in full, unnamed ones in full only if
        // changed, named ones as overlays only if needed.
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
    std::vector<std::unique_ptr<TfrxComponent>> pool;
    // Parent copies move into the pool; the taken slots become null, so each parent object can be
    // matched only once.
    while (target.childCount() > 0)
        pool.push_back(target.takeChild(target.child(0)));
    std::set<QString> overriddenTags;
    // Unnamed plain elements in the child replace every unnamed parent object with the same tag
    // (see the pool loop below).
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
        if (it == pool.end()) {
            warnings.append(
                QStringLiteral("Das geerbte Objekt '%1' fehlt im Elternreport.").arg(f->name()));
            // The unmatched overlay is kept as it was read, with no ancestor, so it is written
            // back in full later.
            result.push_back(std::move(f));
            continue;
        }
        std::unique_ptr<TfrxComponent> m = std::move(*it);
        // The child's attributes come first in its order, the parent's fill in; own names are kept
        // for the writer.
        m->attributes() = overlay(f->attributes(), m->ancestor()->attributes());
        m->setOwnAttributeNames(namesOf(f->attributes()));
        m->setMentionedInFile(true);
        // An empty text in the overlay leaves the parent's text in place rather than clearing it.
        if (!f->text().isEmpty()) m->setText(f->text());
        std::vector<std::unique_ptr<TfrxComponent>> grand;
        while (f->childCount() > 0)
            grand.push_back(f->takeChild(f->child(0)));
        // Grandchildren are merged the same way, against the children of the matched parent copy.
        mergeChildren(*m, std::move(grand), warnings);
        result.push_back(std::move(m));
    }
    for (auto& p : pool) {
        if (!p) continue;
        // Parent objects with no name are dropped when the child wrote its own element with that
        // tag.
        if (p->name().isEmpty() && overriddenTags.count(p->className())) continue;
        result.push_back(std::move(p));
    }
    for (auto& r : result)
        target.insertChild(std::move(r));
}

// Files found in `folder` whose name equals `name` ignoring case, as on the original platform.
QString findInFolder(const QString& folder, const QString& name) {
    // An empty name would make the path the folder itself, so it returns nothing.
    if (name.isEmpty()) return QString();
    const QDir dir(folder);
    // An exact name is tried first; only then is the folder scanned for a match ignoring case.
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (sameName(entry, name)) return dir.filePath(entry);
    return QString();
}

} // namespace

bool TfrxReport::LoadFromFile(const QString& fileName) {
    // State is cleared and the name set even when the file does not exist, in which case false is
    // returned.
    resetState();
    m_fileName = fileName;
    if (!QFileInfo(fileName).isFile()) return false;
    try {
        TfrxXMLDocument doc;
        doc.LoadFromFile(fileName);
        // The document is moved in, so the rvalue read works on its tree without copying.
        TfrxReportFile::read(*this, std::move(doc), fileName);
    } catch (...) {
        // On any exception the report is reset before rethrowing, so no half-read content remains.
        resetState();
        throw;
    }
    return true;
}

void TfrxReportFile::read(TfrxReport& r, const TfrxXMLDocument& document, const QString& fileName) {
    r.resetState();
    if (!document.root())
        throw EReportError(QStringLiteral("Die Datei '%1' enthält keinen Report.").arg(fileName));
    // Loading moves attributes and text out of the tree, so this path hands it a copy.
    auto copy = copyItem(*document.root());
    load(r, *copy, document, fileName);
}

void TfrxReportFile::read(TfrxReport& r, TfrxXMLDocument&& document, const QString& fileName) {
    r.resetState();
    if (!document.root())
        throw EReportError(QStringLiteral("Die Datei '%1' enthält keinen Report.").arg(fileName));
    load(r, *document.root(), document, fileName);
}

void TfrxReportFile::load(TfrxReport& r, TfrxXMLItem& rootItem, const TfrxXMLDocument& document,
                          const QString& fileName) {
    // The result depends on the steps below running in this order: lists and the stream are read
    // before the separator scan, and the parent is merged last.
    TfrxXMLItem* root = &rootItem;
    r.m_warnings = document.warnings();
    r.m_lineEnd = document.lineEnd();
    r.m_standalone = document.standalone();
    r.m_inheritedForm = root->name() == kInherited;
    // On the rvalue path this empties the document's root attributes; the report now owns them.
    r.attributes() = std::move(root->attributes());
    r.setText(std::move(root->mutableText()));
    loadLists(r, *root);
    loadPropertyStream(r);

    // The file's decimal separator, from its first fractional number.
    static const QRegularExpression fractional(QStringLiteral("^-?\\d+([.,])\\d+$"));
    // The first matching value in allObjects order decides. Example: "12,5" captures ','; "-3" or
    // "1.5e3" do not match.
    for (TfrxComponent* c : r.allObjects()) {
        bool found = false;
        for (const auto& a : c->attributes().items()) {
            const auto m = fractional.match(a.value);
            if (m.hasMatch()) {
                r.m_decimalSeparator = m.capturedView(1).at(0);
                found = true;
                break;
            }
        }
        if (found) break;
    }

    // Decided by the root element being named "inherited", not by any attribute.
    if (r.m_inheritedForm) resolveParent(r, fileName);
}

void TfrxReportFile::loadLists(TfrxReport& r, TfrxXMLItem& root) {
    auto readItems = [](const TfrxXMLItem& list, std::vector<TfrxListItem>& out) {
        for (int k = 0; k < list.count(); ++k) {
            TfrxListItem item;
            // Only the attributes of each entry are kept; nested content of an entry is not read.
            item.attributes = list.item(k)->attributes();
            out.push_back(std::move(item));
        }
    };
    // Only the first Datasets and Variables elements become list nodes; any later one fails the
    // null check and is built as an ordinary component.
    for (int i = 0; i < root.count(); ++i) {
        TfrxXMLItem& item = *root.item(i);
        if (item.name() == kDatasets && !r.m_dataSetsNode) {
            readItems(item, r.m_dataSets.items());
            r.m_dataSetsNode = r.insertChild(std::make_unique<TfrxComponent>(kDatasets));
            r.m_dataSetsNode->attributes() = item.attributes();
        } else if (item.name() == kVariables && !r.m_variablesNode) {
            readItems(item, r.m_variables.items());
            r.m_variablesNode = r.insertChild(std::make_unique<TfrxComponent>(kVariables));
            r.m_variablesNode->attributes() = item.attributes();
        } else {
            r.insertChild(build(item));
        }
    }
}

void TfrxReportFile::loadPropertyStream(TfrxReport& r) {
    const int index = r.attributes().indexOf(QStringLiteral("PropData"));
    // A report without PropData has no stream, and m_streamValid stays false.
    if (index < 0) return;
    bool ok = false;
    r.m_streamBytes = fr3::fromHex(r.attributes().at(index).value, &ok);
    auto entries = ok ? fr3::splitPropStream(r.m_streamBytes) : std::nullopt;
    // When the hex or the stream is unreadable, the raw attribute stays untouched and writeStream
    // skips it because m_streamValid is false.
    if (!entries) {
        r.m_warnings.append(
            QStringLiteral(
                "Die Datei '%1' enthält unlesbare Eigenschaftsdaten; sie bleiben unverändert.")
                .arg(r.m_fileName));
        return;
    }
    r.m_stream = std::move(*entries);
    r.m_streamValid = true;
    // An empty code page is passed when the whole stream is valid UTF-8; otherwise one is guessed
    // for the entire stream.
    const QByteArray codePage =
        fr3::isValidUtf8(r.m_streamBytes.constData(), r.m_streamBytes.constEnd())
            ? QByteArray()
            : fr3::guessCodePage(r.m_streamBytes);
    for (const auto& e : r.m_stream) {
        // An element list takes precedence over the stream, and only the first stream entry of
        // each name is read.
        if (e.name == "Datasets" && !r.m_dataSetsNode && !r.m_dataSetsInStream) {
            if (auto list = fr3::readPropList(e.value, codePage)) {
                for (auto& it : list->items)
                    r.m_dataSets.items().push_back({it.attributes, it.raw, {}, {}, false});
                // The list's items are cleared before storing its form, so writeStream rebuilds
                // the entries from m_dataSets.
                list->items.clear();
                r.m_dataSetsForm = *list;
                r.m_dataSetsInStream = true;
            }
        } else if (e.name == "Variables" && !r.m_variablesNode && !r.m_variablesInStream) {
            if (auto list = fr3::readPropList(e.value, codePage)) {
                for (auto& it : list->items)
                    r.m_variables.items().push_back({it.attributes, it.raw, {}, {}, false});
                list->items.clear();
                r.m_variablesForm = *list;
                r.m_variablesInStream = true;
            }
        }
    }
}

void TfrxReportFile::resolveParent(TfrxReport& r, const QString& fileName) {
    const QString written = r.prop(QStringLiteral("ParentReport"));
    if (written.isEmpty()) {
        r.m_warnings.append(
            QStringLiteral(
                "Der geerbte Report '%1' nennt keinen Elternreport; er wird allein geladen.")
                .arg(fileName));
        return;
    }
    // The depth check comes before any file access, so a too-deep chain never opens its next file.
    if (r.m_loadDepth >= kMaxParentDepth) {
        r.m_warnings.append(
            QStringLiteral(
                "Die Elternreports von '%1' sind zu tief verschachtelt; '%2' wird nicht geladen.")
                .arg(fileName, written));
        return;
    }
    // As written, then relative to the child's folder, then by file name in that folder.
    const QString normalized = QString(written).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Paths in the file may use backslashes; they are normalized before any lookup.
    const QString folder = QFileInfo(fileName).absolutePath();
    QString found;
    // A relative path here resolves against the process's working directory, before the child's
    // folder is tried.
    if (QFileInfo(normalized).isFile())
        found = normalized;
    else if (QFileInfo(QDir(folder).filePath(normalized)).isFile())
        found = QDir(folder).filePath(normalized);
    else {
        QString base = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
        found = findInFolder(folder, base);
        // "..\.Name.fr3" occurs: a stray dot before the file name
        while (found.isEmpty() && base.startsWith(QLatin1Char('.'))) {
            base = base.mid(1);
            found = findInFolder(folder, base);
        }
    }
    // A report naming itself as parent is treated as not found, which avoids loading it as its own
    // parent.
    if (found.isEmpty() ||
        QFileInfo(found).canonicalFilePath() == QFileInfo(fileName).canonicalFilePath()) {
        r.m_warnings.append(
            QStringLiteral("Der Elternreport '%1' von '%2' wurde nicht gefunden; der "
                           "Report wird allein geladen.")
                .arg(written, fileName));
        return;
    }
    auto parent = std::make_unique<TfrxReport>();
    // The depth travels down the chain so the guard at the top of this method stops recursion.
    parent->m_loadDepth = r.m_loadDepth + 1;
    try {
        parent->LoadFromFile(found);
    } catch (const Exception& e) {
        r.m_warnings.append(QStringLiteral("Der Elternreport '%1' von '%2' ist nicht lesbar (%3); "
                                           "der Report wird allein geladen.")
                                .arg(written, fileName, e.message()));
        return;
    }
    r.m_parentReport = std::move(parent);
    r.m_parentFile = found;
    mergeWithParent(r);
}

void TfrxReportFile::mergeWithParent(TfrxReport& r) {
    const TfrxReport& parent = *r.m_parentReport;
    // The parent's warnings come first, including those from its own ancestors.
    for (const QString& w : parent.m_warnings)
        r.m_warnings.append(w);

    // root attributes
    r.setOwnAttributeNames(namesOf(r.attributes()));
    // PropData is not taken from the parent because the stream belongs to the child file.
    r.attributes() = overlay(r.attributes(), parent.attributes(), {QStringLiteral("PropData")});
    r.setAncestor(&parent);
    // When the child's separator is ',' and the root has no Left attribute, the parent's separator
    // is used instead.
    if (r.m_decimalSeparator == QLatin1Char(',') && !r.hasProp(QStringLiteral("Left")))
        r.m_decimalSeparator = parent.m_decimalSeparator;

    // datasets: the child's list when it has one, otherwise the parent's
    if (!r.m_dataSetsNode && !r.m_dataSetsInStream) {
        // Each copied entry keeps the parent's attributes as ancestor, so dataSetsChanged can tell
        // whether it was edited.
        for (const auto& item : parent.m_dataSets.items()) {
            TfrxListItem copy;
            copy.attributes = item.attributes;
            copy.ancestor = item.attributes;
            r.m_dataSets.items().push_back(std::move(copy));
        }
    }

    // variables: the parent's, overlaid by the child's entries
    std::vector<TfrxListItem> merged;
    // Marks parent entries already claimed, so two child entries can never overlay the same parent
    // variable.
    std::vector<bool> used(parent.m_variables.items().size(), false);
    for (auto& item : r.m_variables.items()) {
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
        // A child entry with no InheritedName or no free match keeps no ancestor and is written as
        // a new variable.
        if (found >= 0) {
            used[static_cast<size_t>(found)] = true;
            const TfrxXMLAttributes& p =
                parent.m_variables.items()[static_cast<size_t>(found)].attributes;
            item.ownNames = namesOf(item.attributes);
            // Name and InheritedName are not copied from the parent, so the child's own naming
            // stays as written.
            item.attributes = overlay(item.attributes, p, {kName, kInheritedName});
            item.ancestor = p;
            item.mentioned = true;
        }
        merged.push_back(std::move(item));
    }
    // Parent variables the child did not mention follow in parent order. Example: parent A, B and
    // child entry InheritedName=b give b (overlaid), then A.
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) continue;
        const TfrxXMLAttributes& p = parent.m_variables.items()[i].attributes;
        TfrxListItem copy;
        // These entries carry only InheritedName and the parent's other attributes, with mentioned
        // left false.
        copy.attributes.append(kInheritedName, parent.m_variables.name(static_cast<int>(i)));
        copy.attributes = overlay(copy.attributes, p, {kName, kInheritedName});
        copy.ancestor = p;
        merged.push_back(std::move(copy));
    }
    r.m_variables.items() = std::move(merged);

    // objects
    std::vector<std::unique_ptr<TfrxComponent>> fileChildren;
    while (r.childCount() > 0)
        fileChildren.push_back(r.takeChild(r.child(0)));
    // The parent's list nodes are skipped; its lists were already merged above.
    for (const TfrxComponent* pc : parent.children()) {
        if (pc == parent.m_dataSetsNode || pc == parent.m_variablesNode) continue;
        auto copy = pc->clone();
        setAncestors(*copy, *pc);
        r.insertChild(std::move(copy));
    }
    // The child's elements read earlier are now merged over the parent copies.
    mergeChildren(r, std::move(fileChildren), r.m_warnings);
}

void TfrxReportFile::writeStream(const TfrxReport& r, TfrxXMLAttributes& attrs) {
    const int index = attrs.indexOf(QStringLiteral("PropData"));
    // An invalid stream is never rebuilt, so its PropData value is written exactly as read.
    if (index < 0 || !r.m_streamValid) return;
    std::vector<fr3::PropStreamEntry> entries = r.m_stream;
    auto put = [&](const char* name, const fr3::PropList& form,
                   const std::vector<TfrxListItem>& items) {
        fr3::PropList list = form;
        for (const auto& item : items)
            list.items.push_back({item.attributes, item.streamRaw});
        const QByteArray value = fr3::writePropList(list);
        // An existing entry is replaced in place; otherwise the new one goes before an empty-named
        // last entry, or at the end.
        for (auto& e : entries)
            if (e.name == name) {
                e.value = value;
                return;
            }
        // before the end mark, when the stream has one
        auto at = entries.end();
        if (!entries.empty() && entries.back().name.isEmpty()) --at;
        entries.insert(at, {name, value});
    };
    if (r.m_dataSetsInStream) put("Datasets", r.m_dataSetsForm, r.m_dataSets.items());
    // Variables also go into the stream when there is no Variables element, there are variables,
    // and datasets already live in the stream.
    if (r.m_variablesInStream ||
        (!r.m_variablesNode && r.m_variables.Count() > 0 && r.m_dataSetsInStream))
        put("Variables", r.m_variablesForm, r.m_variables.items());
    const QByteArray bytes = fr3::joinPropStream(entries);
    // The hex is replaced only when the bytes changed, so an untouched stream keeps its original
    // text.
    if (bytes != r.m_streamBytes) attrs.at(index).value = fr3::toHex(bytes);
}

TfrxXMLDocument TfrxReportFile::write(const TfrxReport& r) {
    TfrxXMLDocument doc;
    doc.setLineEnd(r.m_lineEnd);
    doc.setStandalone(r.m_standalone);
    // An inherited report whose parent was not loaded has no ancestor and is written with all
    // attributes as read.
    const bool overlayForm = r.m_inheritedForm && r.ancestor();
    auto root = std::make_unique<TfrxXMLItem>(r.m_inheritedForm ? kInherited : r.className());
    root->attributes() =
        overlayForm ? differences(r.attributes(), r.ancestor()->attributes(), r.ownAttributeNames())
                    : r.attributes();
    root->setText(r.text());
    // Rebuilds PropData from the current lists before the list elements are decided below.
    writeStream(r, root->attributes());
    // Must match the condition in writeStream; if they diverge the variables are written twice or
    // not at all.
    const bool variablesInStream =
        r.m_streamValid &&
        (r.m_variablesInStream ||
         (!r.m_variablesNode && r.m_variables.Count() > 0 && r.m_dataSetsInStream));

    auto listItem = [&](const QString& tag, const TfrxComponent* node,
                        const std::vector<TfrxListItem>& items, bool variables) {
        auto list = std::make_unique<TfrxXMLItem>(tag);
        if (node) list->attributes() = node->attributes();
        for (const auto& item : items) {
            auto xml = std::make_unique<TfrxXMLItem>(QStringLiteral("item"));
            // Unmentioned parent variables with no changes are omitted; otherwise InheritedName
            // goes first, falling back to Name, followed by the differing attributes.
            if (overlayForm && variables && item.ancestor) {
                // Comparing overlays onto an empty set ignores Name and InheritedName while
                // keeping attribute order.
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
    auto dataSetsChanged = [&] {
        for (const auto& item : r.m_dataSets.items())
            if (!item.ancestor || !(*item.ancestor == item.attributes)) return true;
        // A list that only lost or gained entries against the parent also counts as changed.
        return r.m_parentReport && r.m_parentReport->m_dataSets.Count() != r.m_dataSets.Count();
    };
    auto variablesChanged = [&] {
        for (const auto& item : r.m_variables.items())
            if (!item.ancestor || item.mentioned ||
                !(overlay(TfrxXMLAttributes(), *item.ancestor, {kName, kInheritedName}) ==
                  overlay(TfrxXMLAttributes(), item.attributes, {kName, kInheritedName})))
                return true;
        return false;
    };

    // Lists without a place in the file get one: datasets first, then variables.
    const bool needDataSets = !r.m_dataSetsNode && !(r.m_streamValid && r.m_dataSetsInStream) &&
                              (overlayForm ? dataSetsChanged() : r.m_dataSets.Count() > 0);
    const bool needVariables = !r.m_variablesNode && !variablesInStream &&
                               (overlayForm ? variablesChanged() : r.m_variables.Count() > 0);
    if (needDataSets) root->add(listItem(kDatasets, nullptr, r.m_dataSets.items(), false));
    // With a Datasets element present, the new Variables list is written right after it in the
    // loop instead.
    if (needVariables && !r.m_dataSetsNode)
        root->add(listItem(kVariables, nullptr, r.m_variables.items(), true));

    for (const TfrxComponent* c : r.children()) {
        if (c == r.m_dataSetsNode) {
            root->add(listItem(kDatasets, c, r.m_dataSets.items(), false));
            if (needVariables)
                root->add(listItem(kVariables, nullptr, r.m_variables.items(), true));
        } else if (c == r.m_variablesNode) {
            root->add(listItem(kVariables, c, r.m_variables.items(), true));
        } else if (!overlayForm || !c->ancestor()) {
            root->add(writePlain(*c));
        } else if (c->name().isEmpty()) {
            // Unnamed inherited objects cannot be overlaid by name, so they are written in full or
            // not at all.
            if (!subtreeEqual(*c, *c->ancestor())) root->add(writePlain(*c));
        } else if (needsWrite(*c)) {
            root->add(writeOverlay(*c));
        }
    }
    doc.setRoot(std::move(root));
    return doc;
}

void TfrxReport::SaveToFile(const QString& fileName) {
    // The file name changes only after the save returned without an exception.
    TfrxReportFile::write(*this).SaveToFile(fileName);
    m_fileName = fileName;
}

} // namespace quandor
