#pragma once

#include "platform/report/pages/preparedpage.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace quandor::preview {

// Paper, orientation and margins of a report, in mm; the paper size already oriented as in
// prepared pages.
struct PageSetup {
    int paperSize = 9; // Windows paper code; 256 = custom
    double paperWidth = 210;
    double paperHeight = 297;
    pages::Orientation orientation = pages::Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10};
};

PageSetup pageSetupOf(const pages::Page& page);

class PageSetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PageSetupDialog(const PageSetup& setup, QWidget* parent = nullptr);
    PageSetup setup() const;

    QComboBox* paperBox() const { return m_paper; }
    QRadioButton* landscapeButton() const { return m_landscape; }
    QDoubleSpinBox* marginBox(int side) const {
        return m_margins[side];
    } // left, top, right, bottom

  private:
    void paperChosen();
    void orientationChosen();

    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_margins[4];
};

} // namespace quandor::preview
