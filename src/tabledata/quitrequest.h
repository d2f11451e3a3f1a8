#pragma once

#include <functional>

namespace quandor {

// Asks the application to end after the current event: the main loop finishes and the
// windows close normally. Nothing here ends the process. In headless mode the loop ends with
// exit code 1: the run did not finish, and the questions that ended it are in
// HeadlessQuestions() for the caller's error file.
void RequestApplicationQuit();
// Whether the application was asked to end since the last clear (a batch run stops there).
bool ApplicationQuitRequested();
void ClearApplicationQuitRequest();

// Replaces what a quit request does (tests observe requests instead of ending the loop);
// an empty handler restores the default. Returns the previous handler.
using QuitRequestHandler = std::function<void()>;
QuitRequestHandler SetQuitRequestHandler(QuitRequestHandler handler);

} // namespace quandor
