#pragma once

// The shell's sentences for failed database opens and broken connections come from the
// client's one classifier of database errors.
#include "platform/firebird/dberror.h"
