#pragma once

#include <QWidget>
#include <vector>

class QAction;
class QHBoxLayout;
class QToolButton;

namespace quandor {

// A row of action buttons with icon and caption, and other controls between them. When the
// row is too narrow for every caption, the buttons show only their icon (the caption stays
// their tool tip), so nothing overlaps or is cut.
class TButtonBar : public QWidget {
    Q_OBJECT
  public:
    explicit TButtonBar(QWidget* parent = nullptr);

    QToolButton* AddAction(QAction* action);
    void AddWidget(QWidget* widget, int stretch = 0, int usableWidth = 0);
    void AddSpacing(int width);
    void AddStretch();
    const std::vector<QToolButton*>& Buttons() const { return m_buttons; }
    // True while the buttons show only their icons.
    bool Compact() const { return m_compact; }

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fit();
    int widthNeeded(bool compact) const;

    QHBoxLayout* m_layout;
    std::vector<QToolButton*> m_buttons;
    std::vector<std::pair<QWidget*, int>> m_others; // widget and the width it needs at least
    bool m_compact = false;
};

} // namespace quandor
