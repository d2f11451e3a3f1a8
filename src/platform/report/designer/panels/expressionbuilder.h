#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quandor {

class DataTree;

// Edits an expression, a memo text or plain lines. For expressions and memo texts the data
// tree beside the text inserts fields, variables and functions at the cursor (in a memo text
// wrapped in brackets).
class ExpressionBuilder : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Expression, MemoText, PlainText };
    // source: the designer's data tree, whose report and data the builder lists; may be null.
    ExpressionBuilder(Mode mode, const QString& text, const DataTree* source,
                      QWidget* parent = nullptr);
    QString text() const;
    QPlainTextEdit* editor() const { return m_editor; }
    DataTree* dataTree() const { return m_tree; }
    void insert(const QString& expression);

  private:
    Mode m_mode;
    QPlainTextEdit* m_editor;
    DataTree* m_tree = nullptr;
};

} // namespace quandor
