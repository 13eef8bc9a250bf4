// Whether an output goes to a terminal (aligned columns) or to a pipe (tabs).
#pragma once

namespace orvane {

bool IsTerminalDescriptor(int descriptor);

}  // namespace orvane
