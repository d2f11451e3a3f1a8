#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace quandor {

class TfrxReportPage;

// Paper size, orientation and margins of a report page, in millimetres. Only OK writes the
// page, and only what was changed; the page's bands follow a new printable width.
class DesignerPageSetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DesignerPageSetupDialog(TfrxReportPage& page, QWidget* parent = nullptr);
    bool changed() const { return m_changed; }
    void accept() override;

    QComboBox* paperBox() const { return m_paper; }
    QDoubleSpinBox* widthBox() const { return m_width; }
    QDoubleSpinBox* heightBox() const { return m_height; }
    QRadioButton* landscapeButton() const { return m_landscape; }
    QDoubleSpinBox* marginBox(int side) const { return m_margins[side]; } // left top right bottom

  private:
    void paperChosen();
    void orientationChosen(bool landscape);
    void sizeTyped();

    TfrxReportPage& m_page;
    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_margins[4];
    bool m_changed = false;
};

} // namespace quandor
