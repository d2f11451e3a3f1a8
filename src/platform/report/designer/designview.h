#pragma once

// A page's design surface in a scrolling view with rulers in centimetres along the top and
// the left edge (zero at the printable area's corner).

#include "platform/report/designer/designcanvas.h"

#include <QScrollArea>

namespace quandor::designer {

class Ruler;

class DesignView : public QScrollArea {
    Q_OBJECT
  public:
    DesignView(DesignDocument& document, TfrxPage& page, QWidget* parent = nullptr);
    DesignCanvas* canvas() const { return m_canvas; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeRulers();
    DesignCanvas* m_canvas;
    Ruler* m_top;
    Ruler* m_left;
};

} // namespace quandor::designer
