/*
 * Turns termination signals into a Qt signal through a self-pipe. The handler writes the signal
 * number as one byte, and a QSocketNotifier on the read end calls Drain on the creating thread.
 * Drain emits Received once per byte. A set writeEnd marks the single active watcher, and the
 * destructor restores the saved handlers before closing the pipe.
 */
#include "EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace ambrel {
namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// The writing end of the pipe, read by the handler (async-signal-safe use
// only: one write of one byte).
volatile std::sig_atomic_t writeEnd = -1;
std::array<struct sigaction, kEndSignals.size()> previous{};

extern "C" void OnEndSignal(int signalNumber) {
    // errno is restored so the interrupted code never sees the write's error.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0)
        (void)!write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (writeEnd >= 0)
        return;  // another watcher is in place
    int ends[2];
    // Non-blocking: on a full pipe the handler's write fails instead of blocking.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd = ends[1];

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &action, &previous[i]);

    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &EndSignals::Drain);
}

EndSignals::~EndSignals() {
    if (readEnd_ < 0)
        return;
    for (size_t i = 0; i < kEndSignals.size(); ++i)
        sigaction(kEndSignals[i], &previous[i], nullptr);
    notifier_.reset();
    const int write = writeEnd;
    // Unset before closing, so the handler never writes to a closed or reused descriptor.
    writeEnd = -1;
    close(write);
    close(readEnd_);
}

void EndSignals::Drain() {
    unsigned char byte = 0;
    while (read(readEnd_, &byte, 1) == 1)
        emit Received(byte);
}

}  // namespace ambrel
