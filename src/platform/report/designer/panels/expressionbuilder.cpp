/*
 * Dialog that edits a text in a monospaced editor and, except in plain-text mode, beside a
 * DataTree that takes the source tree's host data and report when one is given; the tree's insert
 * requests land at the editor's cursor.
 */
#include "platform/report/designer/panels/expressionbuilder.h"
#include "platform/report/designer/panels/dialogbuttons.h"

#include "platform/report/designer/panels/datatree.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace quandor {

ExpressionBuilder::ExpressionBuilder(Mode mode, const QString& text, const DataTree* source,
                                     QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    setWindowTitle(mode == Mode::Expression ? QStringLiteral("Ausdruck bearbeiten")
                                            : QStringLiteral("Text bearbeiten"));
    m_editor = new QPlainTextEdit(this);
    QString shown = text;
    // Lines are edited with "\n" alone; text() restores "\r\n" for memo and plain text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_editor->setPlainText(shown);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_editor->setFont(fixed);
    auto* splitter = new QSplitter(this);
    if (mode != Mode::PlainText) {
        m_tree = new DataTree(splitter);
        if (source) {
            m_tree->setHostData(source->hostDatasets(), source->connection());
            m_tree->setReport(source->report());
        }
        connect(m_tree, &DataTree::insertRequested, this, &ExpressionBuilder::insert);
        splitter->addWidget(m_tree);
    }
    splitter->addWidget(m_editor);
    // The editor is always the last widget, so it takes the extra width with or without the tree.
    splitter->setStretchFactor(splitter->count() - 1, 1);
    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(720, 420);
    m_editor->setFocus();
}

QString ExpressionBuilder::text() const {
    QString t = m_editor->toPlainText();
    // Expression text comes back with "\n" line breaks as edited.
    if (m_mode != Mode::Expression) t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void ExpressionBuilder::insert(const QString& expression) {
    // In a memo text a field "<Page#>" goes in as "[<Page#>]"; focus returns to the editor after
    // the double click in the tree.
    m_editor->insertPlainText(
        m_mode == Mode::MemoText ? QLatin1Char('[') + expression + QLatin1Char(']') : expression);
    m_editor->setFocus();
}

} // namespace quandor
