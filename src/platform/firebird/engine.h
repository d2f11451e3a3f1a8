#pragma once

namespace quandor {

// The client library installs its own SIGINT and SIGTERM handler at the first attachment; a
// signal then shuts the engine down (every later attachment answers "connection shutdown")
// while the process runs on. A program that handles these signals itself calls this once: the
// engine then refuses to shut down on a signal and stays up until the program's own orderly
// shutdown at exit.
void KeepEngineOnSignals();

} // namespace quandor
