#pragma once

#include <functional>

class QTranslator;

namespace quandor {

class TMainform;

// Qt's own texts (dialog buttons, file dialogs, edit menus, print dialog) in German, and
// German number and date forms in Qt's widgets.
void InstallGermanQtTexts();

// The whole program: options that need no window, start-up, the main window and its event
// loop, the orderly end (the database engine last). Returns the process exit code.
// afterShow (tests) runs once the window has been shown.
int RunProgram(int argc, char** argv, const std::function<void(TMainform&)>& afterShow = {});

} // namespace quandor
