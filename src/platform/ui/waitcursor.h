#pragma once

#include <Qt>

namespace quandor {

// Shows a busy cursor for its lifetime and restores the previous cursor afterwards, also
// when the work in between raises.
class WaitCursor {
  public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // The cursor shown while a database statement runs.
    static constexpr Qt::CursorShape SqlWait = Qt::BusyCursor;

  private:
    bool m_active = false;
};

} // namespace quandor
