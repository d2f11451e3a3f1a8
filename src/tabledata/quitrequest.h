#pragma once

#include <functional>

namespace quandor {

// Asks the application to end after the current event: the main loop finishes and the
// windows close normally. Nothing here ends the process.
void RequestApplicationQuit();

// Replaces what a quit request does (tests observe requests instead of ending the loop);
// an empty handler restores the default. Returns the previous handler.
using QuitRequestHandler = std::function<void()>;
QuitRequestHandler SetQuitRequestHandler(QuitRequestHandler handler);

} // namespace quandor
