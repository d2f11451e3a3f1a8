#pragma once

#include <functional>

namespace quandor {

// Work that must run before the process exits (the embedded database engine must be shut
// down explicitly; its own exit handlers crash now and then). Hooks run once, newest first.
void registerShutdownHook(std::function<void()> hook);
void runShutdownHooks();

} // namespace quandor
