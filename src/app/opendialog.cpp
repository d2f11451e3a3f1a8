#include "app/opendialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quandor {

namespace {
TOpenDialog::Responder& responder() {
    static TOpenDialog::Responder r;
    return r;
}
} // namespace

void TOpenDialog::SetResponder(Responder r) {
    responder() = std::move(r);
}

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

bool TOpenDialog::Execute(QWidget* parent) {
    if (responder()) return responder()(*this);
    QStringList nameFilters;
    for (const Filter& f : Filters) {
        QStringList patterns;
        for (const QString& m : f.Masks.split(u';', Qt::SkipEmptyParts))
            patterns << CaseFreePattern(m.trimmed());
        nameFilters << QStringLiteral("%1 (%2)").arg(f.Name, patterns.join(u' '));
    }
    QFileDialog dlg(parent, Title);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setNameFilters(nameFilters);
    if (FilterIndex >= 1 && FilterIndex <= nameFilters.size())
        dlg.selectNameFilter(nameFilters.at(FilterIndex - 1));
    if (!FileName.isEmpty()) dlg.selectFile(FileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    FileName = dlg.selectedFiles().first();
    const qsizetype chosen = nameFilters.indexOf(dlg.selectedNameFilter());
    if (chosen >= 0) FilterIndex = static_cast<int>(chosen) + 1;
    return true;
}

} // namespace quandor
