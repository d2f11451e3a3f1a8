#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace quandor {

class TfrxReport;

// What the catalogue shows of a report (name, author, description) and two switches of the
// report. Only OK writes the report, and only what was changed.
class ReportOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ReportOptionsDialog(TfrxReport& report, QWidget* parent = nullptr);
    bool changed() const { return m_changed; }
    void accept() override;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* authorEdit() const { return m_author; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QCheckBox* doublePassBox() const { return m_doublePass; }

  private:
    void store(const QString& attribute, const QString& value);

    TfrxReport& m_report;
    QLineEdit* m_name;
    QLineEdit* m_author;
    QPlainTextEdit* m_description;
    QCheckBox* m_doublePass;
    QCheckBox* m_maximized;
    bool m_changed = false;
};

} // namespace quandor
