/*
 * Sets up and shows the file-open dialog the main window shares. Execute either hands the dialog's
 * current settings to a registered responder or builds a Qt dialog with Build, runs it modally and
 * copies back the chosen file and the 1-based filter index. Build turns each Filter's masks into
 * patterns that ignore case, puts a proxy in front of the file model so sizes and dates read the
 * German way, and opens in InitialDir or the home folder. The responder is a single process-wide
 * function, so setting it affects every TOpenDialog.
 */
#include "app/opendialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace quandor {

namespace {
// A function-local static, created on first use and shared by all dialogs.
TOpenDialog::Responder& responder() {
    static TOpenDialog::Responder r;
    return r;
}
} // namespace

void TOpenDialog::SetResponder(Responder r) {
    responder() = std::move(r);
}

// Only characters with distinct lower and upper forms become a bracket class; wildcards, digits
// and dots pass unchanged, e.g. "*.fr3" gives "*.[fF][rR]3".
QString TOpenDialog::CaseFreePattern(const QString& mask) {
    QString out;
    for (const QChar c : mask) {
        const QChar lo = c.toLower();
        const QChar up = c.toUpper();
        if (lo != up)
            out += u'[' + QString(lo) + QString(up) + u']';
        else
            out += c;
    }
    return out;
}

namespace {
// Each filter becomes "Name (patterns)": masks are split at ";", empty ones dropped, the rest
// trimmed, made case-free and joined by blanks, e.g. Name "Reports", Masks "*.fr3;*.txt" gives
// "Reports (*.[fF][rR]3 *.[tT][xX][tT])".
QStringList nameFiltersOf(const std::vector<TOpenDialog::Filter>& filters) {
    QStringList nameFilters;
    for (const TOpenDialog::Filter& f : filters) {
        QStringList patterns;
        for (const QString& m : f.Masks.split(u';', Qt::SkipEmptyParts))
            patterns << TOpenDialog::CaseFreePattern(m.trimmed());
        nameFilters << QStringLiteral("%1 (%2)").arg(f.Name, patterns.join(u' '));
    }
    return nameFilters;
}

// Sizes and dates as a German user reads them ("2,05 kB", "16.12.26 14:05"): the file
// model formats them in the system's locale, which is often English.
class GermanFileDetails : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only the display text of column 1 (size) and column 3 (date) is rewritten; every other
        // role and column passes through unchanged.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        if (index.column() == 3)
            return german.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source)) return QString();
        // Two decimals with 1024-based units.
        return german.formattedDataSize(files->size(source), 2, QLocale::DataSizeTraditionalFormat);
    }
};

} // namespace

std::unique_ptr<QFileDialog> TOpenDialog::Build(QWidget* parent) const {
    const QStringList nameFilters = nameFiltersOf(Filters);
    auto dlg = std::make_unique<QFileDialog>(parent, Title);
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setOption(QFileDialog::HideNameFilterDetails, true);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setNameFilters(nameFilters);
    dlg->setProxyModel(new GermanFileDetails(dlg.get()));
    // Files the filter does not list are not shown at all (not just greyed).
    if (auto* model = dlg->findChild<QFileSystemModel*>()) model->setNameFilterDisables(false);
    // An index outside the list leaves Qt's default, the first filter.
    if (FilterIndex >= 1 && FilterIndex <= nameFilters.size())
        dlg->selectNameFilter(nameFilters.at(FilterIndex - 1));
    const QFileInfo dir(InitialDir);
    dlg->resize(760, 460); // room for whole names, sizes and dates
    if (auto* details = dlg->findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c = 1; c < 4; ++c)
            details->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    if (auto* places = dlg->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(140);
    // An empty InitialDir, or one that is not an existing folder, falls back to the home folder.
    dlg->setDirectory(!InitialDir.isEmpty() && dir.isDir() ? dir.absoluteFilePath()
                                                           : QDir::homePath());
    return dlg;
}

bool TOpenDialog::Execute(QWidget* parent) {
    // With a responder nothing is shown; FileName and FilterIndex keep whatever the responder
    // sets.
    if (responder()) return responder()(*this);
    const std::unique_ptr<QFileDialog> dlg = Build(parent);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
    FileName = dlg->selectedFiles().first();
    // indexOf gives -1 when the text is not in the list, and FilterIndex then keeps its old value.
    const qsizetype chosen = dlg->nameFilters().indexOf(dlg->selectedNameFilter());
    if (chosen >= 0) FilterIndex = static_cast<int>(chosen) + 1;
    return true;
}

} // namespace quandor
