// A file size limit (ulimit -f) sends SIGXFSZ to a process whose write would
// pass it, and that signal ends the process by default: the log or the state
// file would then stop part-way with nothing said. Caught instead, the write
// fails with EFBIG, which the writers report like a full disk.
#pragma once

namespace orvane {

// Catches SIGXFSZ for the rest of the run. A handler, not SIG_IGN, because an
// ignored signal stays ignored in the programs the run menu starts, and a
// handler does not.
void CatchFileSizeSignal();

}  // namespace orvane
