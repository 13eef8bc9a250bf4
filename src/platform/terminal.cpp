/*
 * Tells whether a descriptor is a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace orvane {

// A negative descriptor skips isatty, leaving errno untouched.
bool IsTerminalDescriptor(int descriptor) { return descriptor >= 0 && isatty(descriptor) == 1; }

}  // namespace orvane
