/*
 * Edits a report page's paper size, orientation and margins, and writes them in one setPaper call
 * on OK. The format box, size boxes and orientation buttons keep each other consistent: a chosen
 * format fills the sizes in the present orientation, turning the sheet swaps width and height, and
 * a typed size selects the matching format or the custom entry. Each handler blocks the signals of
 * the widgets it sets, so no change loops back into another handler.
 */
#include "platform/report/designer/panels/designerpagesetupdialog.h"
#include "platform/report/designer/panels/dialogbuttons.h"

#include "platform/report/model/objects.h"
#include "platform/report/pages/paperformats.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace quandor {

namespace {

// Sides within 0.05 mm count as equal, so a typed 210,04 still matches 210.
bool near(double a, double b) {
    return std::fabs(a - b) < 0.05;
}

// The value is set after the range, since the spin box's default maximum would otherwise clip it.
QDoubleSpinBox* mmBox(QWidget* parent, double value, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(1);
    box->setRange(0, max);
    box->setSuffix(QStringLiteral(" mm"));
    box->setLocale(QLocale(QLocale::German, QLocale::Germany)); // "210,0 mm" on every machine
    box->setValue(value);
    return box;
}

} // namespace

DesignerPageSetupDialog::DesignerPageSetupDialog(TfrxReportPage& page, QWidget* parent)
    : QDialog(parent), m_page(page) {
    setWindowTitle(QStringLiteral("Seite einrichten"));
    m_paper = new QComboBox(this);
    // Labels use four significant digits and a decimal comma, e.g. 215.9 reads "215,9"; the item
    // data is the format code that findData and sizeTyped look up.
    for (const pages::PaperFormat& p : pages::kPaperFormats)
        m_paper->addItem(QStringLiteral("%1 (%2 × %3 mm)")
                             .arg(QString::fromLatin1(p.name))
                             .arg(p.width, 0, 'g', 4)
                             .arg(p.height, 0, 'g', 4)
                             .replace(QLatin1Char('.'), QLatin1Char(',')),
                         p.code);
    m_paper->addItem(QStringLiteral("Benutzerdefiniert"), pages::kCustomPaper);
    const int index = m_paper->findData(page.paperSize());
    // An unknown page size selects the last item, the custom entry added just above.
    m_paper->setCurrentIndex(index >= 0 ? index : m_paper->count() - 1);
    m_width = mmBox(this, page.paperWidth(), 5000);
    m_height = mmBox(this, page.paperHeight(), 5000);
    m_portrait = new QRadioButton(QStringLiteral("&Hochformat"), this);
    m_landscape = new QRadioButton(QStringLiteral("&Querformat"), this);
    (page.orientation() == TfrxPrinterOrientation::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);
    const double margins[4] = {page.leftMargin(), page.topMargin(), page.rightMargin(),
                               page.bottomMargin()};
    for (int i = 0; i < 4; ++i)
        m_margins[i] = mmBox(this, margins[i], 1000);

    auto* paperGroup = new QGroupBox(QStringLiteral("Papier"), this);
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(QStringLiteral("&Format:"), m_paper);
    paperForm->addRow(QStringLiteral("&Breite:"), m_width);
    paperForm->addRow(QStringLiteral("Hö&he:"), m_height);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    paperForm->addRow(QStringLiteral("Ausrichtung:"), orientation);
    auto* marginGroup = new QGroupBox(QStringLiteral("Ränder"), this);
    auto* marginForm = new QFormLayout(marginGroup);
    marginForm->addRow(QStringLiteral("&Links:"), m_margins[0]);
    marginForm->addRow(QStringLiteral("&Oben:"), m_margins[1]);
    marginForm->addRow(QStringLiteral("&Rechts:"), m_margins[2]);
    marginForm->addRow(QStringLiteral("&Unten:"), m_margins[3]);
    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paperGroup);
    layout->addWidget(marginGroup);
    layout->addWidget(buttons);

    // Connected only after the initial values are set, so building the dialog runs no handler; the
    // two radio buttons share a parent and exclude each other, so toggled(false) on m_landscape
    // also covers a switch to portrait.
    connect(m_paper, &QComboBox::activated, this, &DesignerPageSetupDialog::paperChosen);
    connect(m_landscape, &QRadioButton::toggled, this, &DesignerPageSetupDialog::orientationChosen);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, &DesignerPageSetupDialog::sizeTyped);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, &DesignerPageSetupDialog::sizeTyped);
}

// A chosen format sets the size in the present orientation.
void DesignerPageSetupDialog::paperChosen() {
    const pages::PaperFormat* p = pages::paperFormat(m_paper->currentData().toInt());
    if (!p) return;
    const bool landscape = m_landscape->isChecked();
    // Blocked so that setValue does not run sizeTyped, which could reselect the box from
    // half-updated sizes.
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setValue(landscape ? p->height : p->width);
    m_height->setValue(landscape ? p->width : p->height);
}

// Width and height are those of the oriented sheet: turning it swaps them.
void DesignerPageSetupDialog::orientationChosen(bool landscape) {
    const double w = m_width->value(), h = m_height->value();
    // Sizes that already fit stay, e.g. 297 × 210 for landscape, and a square sheet never swaps;
    // 210 × 297 turned to landscape becomes 297 × 210.
    if ((landscape && w >= h) || (!landscape && w <= h)) return;
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setValue(h);
    m_height->setValue(w);
}

// A typed size that is no known format makes the paper custom.
void DesignerPageSetupDialog::sizeTyped() {
    // Sorting the sides matches a format in either orientation, e.g. typed 297 × 210 finds one
    // listed as 210 × 297; without a match the code stays custom, and of several matches the last
    // in the list wins.
    const double w = qMin(m_width->value(), m_height->value());
    const double h = qMax(m_width->value(), m_height->value());
    int code = pages::kCustomPaper;
    for (const pages::PaperFormat& p : pages::kPaperFormats)
        if (near(p.width, w) && near(p.height, h)) code = p.code;
    const QSignalBlocker block(m_paper);
    m_paper->setCurrentIndex(m_paper->findData(code));
}

void DesignerPageSetupDialog::accept() {
    TfrxPaper paper;
    paper.size = m_paper->currentData().toInt();
    paper.width = m_width->value();
    paper.height = m_height->value();
    paper.landscape = m_landscape->isChecked();
    for (int i = 0; i < 4; ++i)
        paper.margins[i] = m_margins[i]->value();
    // changed() reports what setPaper returns, then the dialog closes as accepted.
    m_changed = m_page.setPaper(paper);
    QDialog::accept();
}

} // namespace quandor
