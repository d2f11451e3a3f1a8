/*
 * Edits a PageSetup in a dialog. The constructor builds the paper, orientation and margin
 * controls, fills them from the given setup, and connects the paper and orientation handlers only
 * afterwards. Choosing a format writes its size into the width and height boxes, turned to the
 * checked orientation; changing the orientation exchanges width and height when they contradict
 * it. setup() reads the controls back.
 */
#include "pagesetupdialog.h"

#include "platform/report/pages/paperformats.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quandor::preview {

// Fields are taken as they are: the page already holds its width and height in its orientation.
PageSetup pageSetupOf(const pages::Page& page) {
    return {page.paperSize, page.paperWidth, page.paperHeight, page.orientation, page.margins};
}

PageSetupDialog::PageSetupDialog(const PageSetup& setup, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Seite einrichten"));
    auto* layout = new QVBoxLayout(this);
    auto* paperGroup = new QGroupBox(QStringLiteral("Papier"), this);
    auto* paperForm = new QFormLayout(paperGroup);
    m_paper = new QComboBox(paperGroup);
    // Each entry's data is its paper code, which findData and paperChosen look up.
    for (const pages::PaperFormat& p : pages::kPaperFormats)
        m_paper->addItem(QString::fromUtf8(p.name), p.code);
    // The custom entry comes last; the constructor falls back to it for a paper code that no entry
    // holds.
    m_paper->addItem(QStringLiteral("Benutzerdefiniert"), pages::kCustomPaper);
    // Spin boxes in mm with one decimal, from 0 to max: 2000 for paper sides, 200 for margins.
    const auto spin = [](QWidget* parent, double max) {
        auto* s = new QDoubleSpinBox(parent);
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_width = spin(paperGroup, 2000);
    m_height = spin(paperGroup, 2000);
    paperForm->addRow(QStringLiteral("&Format:"), m_paper);
    paperForm->addRow(QStringLiteral("&Breite:"), m_width);
    paperForm->addRow(QStringLiteral("&Höhe:"), m_height);
    layout->addWidget(paperGroup);

    auto* orientationGroup = new QGroupBox(QStringLiteral("Ausrichtung"), this);
    auto* orientationLayout = new QVBoxLayout(orientationGroup);
    m_portrait = new QRadioButton(QStringLiteral("&Hochformat"), orientationGroup);
    m_landscape = new QRadioButton(QStringLiteral("&Querformat"), orientationGroup);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    layout->addWidget(orientationGroup);

    auto* marginGroup = new QGroupBox(QStringLiteral("Ränder"), this);
    auto* marginForm = new QFormLayout(marginGroup);
    const char* labels[] = {"&Links:", "&Oben:", "&Rechts:", "&Unten:"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(marginGroup, 200);
        marginForm->addRow(QString::fromUtf8(labels[i]), m_margins[i]);
    }
    layout->addWidget(marginGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A code not in the list selects the last entry, the custom one; width and height then stay as
    // the setup gives them.
    const int index = m_paper->findData(setup.paperSize);
    m_paper->setCurrentIndex(index >= 0 ? index : m_paper->count() - 1);
    m_width->setValue(setup.paperWidth);
    m_height->setValue(setup.paperHeight);
    (setup.orientation == pages::Orientation::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);
    const double margins[] = {setup.margins.left(), setup.margins.top(), setup.margins.right(),
                              setup.margins.bottom()};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
    // Connected after filling, so setting the index and the orientation above cannot call the
    // handlers and replace the given sizes. Only the portrait button is watched: both buttons
    // share a parent and are exclusive, so either change toggles it.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChosen);
    connect(m_portrait, &QRadioButton::toggled, this, &PageSetupDialog::orientationChosen);
}

void PageSetupDialog::paperChosen() {
    // When paperFormat gives no format for the chosen code, the sizes in the boxes stay as they
    // are.
    const pages::PaperFormat* p = pages::paperFormat(m_paper->currentData().toInt());
    if (!p) return;
    const bool landscape = m_landscape->isChecked();
    // For a format 210 wide and 297 high, landscape fills the width box with 297 and the height
    // box with 210.
    m_width->setValue(landscape ? p->height : p->width);
    m_height->setValue(landscape ? p->width : p->height);
}

void PageSetupDialog::orientationChosen() {
    // The sizes are oriented: turning the paper exchanges them.
    const bool landscape = m_landscape->isChecked();
    const double w = m_width->value(), h = m_height->value();
    // Swaps only when the sizes contradict the orientation, e.g. landscape with 210 × 297 becomes
    // 297 × 210; a square sheet or matching sizes stay.
    if ((landscape && w < h) || (!landscape && w > h)) {
        m_width->setValue(h);
        m_height->setValue(w);
    }
}

PageSetup PageSetupDialog::setup() const {
    PageSetup s;
    s.paperSize = m_paper->currentData().toInt();
    s.paperWidth = m_width->value();
    s.paperHeight = m_height->value();
    s.orientation =
        m_landscape->isChecked() ? pages::Orientation::Landscape : pages::Orientation::Portrait;
    s.margins = QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                          m_margins[3]->value());
    return s;
}

} // namespace quandor::preview
