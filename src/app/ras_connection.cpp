/*
 * Hands each question about a link state number to its LinkState function.
 */
#include "app/ras_connection.h"

namespace orvane {

QString RasStateName(int state) { return LinkStateName(state); }

bool IsLineHeld(int state) { return LinkStateLineHeld(state); }

bool IsConnected(int state) { return LinkStateConnected(state); }

}  // namespace orvane
