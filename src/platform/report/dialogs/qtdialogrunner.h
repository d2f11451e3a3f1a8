#pragma once

#include "platform/report/engine/dialogrunner.h"

namespace quandor {

// Shows a dialog page as a modal Qt dialog. Buttons with a ModalResult close it (1 OK, 2
// Cancel); OnClick handlers run in the report script, which may change any control.
class QtDialogRunner : public DialogRunner {
  public:
    bool run(const TfrxDialogPage& page, DialogSession& session) override;
};

} // namespace quandor
