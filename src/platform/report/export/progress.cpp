/*
 * Reports progress to an optional callback and turns a false answer into EAbort.
 */
#include "progress.h"

#include "platform/rtl/exception.h"

namespace quandor::exporting {

void step(const Progress& progress, int done, int total) {
    if (progress && !progress(done, total)) throw EAbort();
}

} // namespace quandor::exporting
