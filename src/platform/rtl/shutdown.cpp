/*
 * Keeps a process-wide list of hooks in a function-local static. registerShutdownHook appends to
 * it, and runShutdownHooks takes hooks from the back and runs them until the list is empty.
 */
#include "platform/rtl/shutdown.h"

#include <vector>

namespace quandor {

namespace {
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void registerShutdownHook(std::function<void()> hook) {
    hooks().push_back(std::move(hook));
}

void runShutdownHooks() {
    auto& list = hooks();
    while (!list.empty()) {
        // Each hook is moved out and removed before it runs, so a hook that registers another hook
        // has that one run in the same loop, and no hook runs twice.
        auto hook = std::move(list.back());
        list.pop_back();
        hook();
    }
}

} // namespace quandor
