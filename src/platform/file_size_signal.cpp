/*
 * Gives SIGXFSZ a handler that does nothing.
 */
#include "platform/file_size_signal.h"

#include <signal.h>

namespace orvane {

namespace {
void Ignore(int) {}
}  // namespace

void CatchFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    // Restartable system calls interrupted by the handler resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace orvane
