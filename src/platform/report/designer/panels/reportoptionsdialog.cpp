/*
 * Edits a report's name, author, description and two switches in a dialog that the constructor
 * fills from the report. Nothing is written until accept runs. accept passes each value through
 * store and then closes the dialog. store skips values equal to the stored attribute, removes the
 * attribute instead of writing an empty text, and sets the flag that changed() reports. The
 * description is shown with "\n" line ends and written back with "\r\n".
 */
#include "platform/report/designer/panels/reportoptionsdialog.h"
#include "platform/report/designer/panels/dialogbuttons.h"

#include "platform/report/model/report.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quandor {

namespace {
// Attribute paths that store compares and writes. The two switches are written as "True" or
// removed.
const QString kName = QStringLiteral("ReportOptions.Name");
const QString kAuthor = QStringLiteral("ReportOptions.Author");
const QString kDescription = QStringLiteral("ReportOptions.Description.Text");
const QString kDoublePass = QStringLiteral("EngineOptions.DoublePass");
const QString kMaximized = QStringLiteral("PreviewOptions.Maximized");
} // namespace

ReportOptionsDialog::ReportOptionsDialog(TfrxReport& report, QWidget* parent)
    : QDialog(parent), m_report(report) {
    setWindowTitle(QStringLiteral("Berichtsoptionen"));
    m_name = new QLineEdit(report.reportName(), this);
    m_author = new QLineEdit(report.author(), this);
    m_description = new QPlainTextEdit(this);
    QString description = report.description();
    // The edit holds "\n" line ends only. accept turns them back into "\r\n".
    m_description->setPlainText(description.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_doublePass = new QCheckBox(QStringLiteral("&Zwei Durchläufe (für [TotalPages#])"), this);
    m_doublePass->setChecked(report.doublePass());
    m_maximized = new QCheckBox(QStringLiteral("&Vorschau maximiert öffnen"), this);
    m_maximized->setChecked(report.previewMaximized());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_name);
    form->addRow(QStringLiteral("&Autor:"), m_author);
    form->addRow(QStringLiteral("&Beschreibung:"), m_description);
    form->addRow(QString(), m_doublePass);
    form->addRow(QString(), m_maximized);
    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(480, 320);
}

// Empty texts and switches at their default are not written, as report files do.
void ReportOptionsDialog::store(const QString& attribute, const QString& value) {
    // Equal values return early, so m_changed is set only by a real difference.
    if (m_report.prop(attribute) == value) return;
    if (value.isEmpty())
        m_report.removeProp(attribute);
    else
        m_report.setProp(attribute, value);
    m_changed = true;
}

void ReportOptionsDialog::accept() {
    store(kName, m_name->text());
    store(kAuthor, m_author->text());
    QString description = m_description->toPlainText();
    // Converting back to "\r\n" makes an untouched description loaded with "\r\n" ends compare
    // equal, so it is not rewritten.
    store(kDescription, description.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    // A switch is stored only when the box differs from the report's getter. Unchecked passes an
    // empty text, so store removes the attribute.
    if (m_doublePass->isChecked() != m_report.doublePass())
        store(kDoublePass, m_doublePass->isChecked() ? QStringLiteral("True") : QString());
    if (m_maximized->isChecked() != m_report.previewMaximized())
        store(kMaximized, m_maximized->isChecked() ? QStringLiteral("True") : QString());
    QDialog::accept();
}

} // namespace quandor
