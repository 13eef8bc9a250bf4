#include "platform/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace orvane {

namespace {

// A signal handler may do almost nothing; it writes the signal's number into
// a socket that the event loop watches.
int SignalSockets[2] = {-1, -1};
const int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t written = ::write(SignalSockets[0], &byte, 1);
}

void RestoreDefaultHandlers() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : HandledSignals) ::sigaction(number, &action, nullptr);
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
    if (SignalSockets[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalSockets) != 0) {
        SignalSockets[0] = SignalSockets[1] = -1;
        return;
    }
    Notifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TTerminationSignals::Drain);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : HandledSignals) ::sigaction(number, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals() { RestoreDefaultHandlers(); }

void TTerminationSignals::Drain() {
    unsigned char byte = 0;
    bool received = false;
    while (::read(SignalSockets[1], &byte, 1) == 1) received = true;
    if (!received) return;
    // A second signal while the close runs ends the program the usual way.
    RestoreDefaultHandlers();
    emit TerminationRequested(byte);
}

}  // namespace orvane
