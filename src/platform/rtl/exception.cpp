/*
 * Abort throws the silent EAbort, so it never returns to its caller.
 */
#include "platform/rtl/exception.h"

namespace quandor {

void Abort() {
    throw EAbort();
}

} // namespace quandor
