#pragma once

#include <functional>

namespace quandor::exporting {

// Told after each page (or row block) of a long export: `done` of `total`. Returning false
// cancels the export: nothing is written under the target name, EAbort is raised.
using Progress = std::function<bool(int done, int total)>;

// Calls `progress` when there is one and raises EAbort when it asks to stop.
void step(const Progress& progress, int done, int total);

} // namespace quandor::exporting
