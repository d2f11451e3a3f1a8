#pragma once

#include "platform/report/engine/dialogrunner.h"
#include "platform/report/model/objects.h"

namespace quandor {

// A dialog page's controls with the values stored in the file; scripts are not run.
class StoredSession : public DialogSession {
  public:
    explicit StoredSession(const TfrxDialogPage& page) : m_controls(dialogControls(page)) {}
    std::vector<DialogControlState>& controls() override { return m_controls; }
    void fireEvent(const QString&, const QString&) override {}

  private:
    std::vector<DialogControlState> m_controls;
};

} // namespace quandor
