/*
 * Lays out tool buttons and other widgets in one horizontal row and switches every button between
 * caption-beside-icon and icon only depending on the room available. AddAction keeps each created
 * button in m_buttons; AddWidget keeps other controls together with the least width they need.
 * After each resize and each font or style change, fit compares the width needed with captions
 * against the bar's width, and minimumSizeHint reports the icon-only width so the surrounding
 * layout may shrink the bar that far.
 */
#include "platform/ui/buttonbar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace quandor {

TButtonBar::TButtonBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
}

QToolButton* TButtonBar::AddAction(QAction* action) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(false);
    m_layout->addWidget(b);
    m_buttons.push_back(b);
    return b;
}

void TButtonBar::AddWidget(QWidget* widget, int stretch, int usableWidth) {
    widget->setParent(this);
    m_layout->addWidget(widget, stretch);
    m_others.emplace_back(widget, usableWidth);
}

void TButtonBar::AddSpacing(int width) {
    m_layout->addSpacing(width);
}

void TButtonBar::AddStretch() {
    m_layout->addStretch(1);
}

// Adds the margins, each item that is not hidden and one spacing between counted items: margins
// 4+4, buttons of 60 and 30 and spacing 4 give 8+90+4 = 102. Spacers have no widget and count with
// their minimum width.
int TButtonBar::widthNeeded(bool compact) const {
    const QMargins m = m_layout->contentsMargins();
    int width = m.left() + m.right();
    int items = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem* item = m_layout->itemAt(i);
        QWidget* w = item->widget();
        if (w && w->isHidden()) continue;
        ++items;
        if (auto* b = qobject_cast<QToolButton*>(w)) {
            // The size the button asks for in the other style, without switching it.
            const Qt::ToolButtonStyle own = b->toolButtonStyle();
            const Qt::ToolButtonStyle wanted =
                compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
            if (own == wanted) {
                width += b->sizeHint().width();
            } else {
                // A throwaway button with the same font, icon, text and icon size is measured, so
                // the real button does not change style or trigger a new layout during the
                // calculation.
                QToolButton probe;
                probe.setFont(b->font());
                probe.setIcon(b->icon());
                probe.setText(b->text());
                probe.setIconSize(b->iconSize());
                probe.setToolButtonStyle(wanted);
                width += probe.sizeHint().width();
            }
            continue;
        }
        // Other widgets count with the larger of their layout minimum and the width given to
        // AddWidget.
        int least = item->minimumSize().width();
        for (const auto& [other, usable] : m_others)
            if (other == w) least = std::max(least, usable);
        width += least;
    }
    return width + std::max(0, items - 1) * m_layout->spacing();
}

void TButtonBar::fit() {
    // The decision always measures the caption form, so the captions come back once the bar is
    // wide enough again; returning early when nothing changes avoids restyling every button on
    // each resize.
    const bool compact = widthNeeded(false) > width();
    if (compact == m_compact) return;
    m_compact = compact;
    for (QToolButton* b : m_buttons)
        b->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

QSize TButtonBar::minimumSizeHint() const {
    return {widthNeeded(true), QWidget::minimumSizeHint().height()};
}

void TButtonBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void TButtonBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

} // namespace quandor
