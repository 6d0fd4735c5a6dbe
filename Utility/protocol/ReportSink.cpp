/*
 * Holds the process-wide report sink and the closer of the waiting box. Report forwards to the
 * sink that SetReportSink last installed, or to a sink that discards everything when none is set.
 * The closer is replaced under a mutex and called outside it.
 */
#include "ReportSink.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

namespace ambrel {

namespace {

class SilentSink final : public ReportSink {
public:
    void Send(WindowHandle, ResultMessage, WParam, LParam) override {}
};

// Built on first use and never destroyed: a detached worker that reports
// while the program ends must not find it gone.
template <typename T>
T& Lasting() {
    alignas(T) static std::byte storage[sizeof(T)];
    static T* const object = ::new (storage) T();
    return *object;
}

// Release on store and acquire on load, so a thread that sees a newly installed sink also sees how
// it was set up.
std::atomic<ReportSink*> installedSink{nullptr};

std::mutex closerMutex;
std::function<void()>& Closer() {
    return Lasting<std::function<void()>>();
}

}  // namespace

ReportSink& ActiveReportSink() {
    ReportSink* sink = installedSink.load(std::memory_order_acquire);
    // A null sink, installed or never set, falls back to the silent one.
    return sink != nullptr ? *sink : Lasting<SilentSink>();
}

void SetReportSink(ReportSink* sink) {
    installedSink.store(sink, std::memory_order_release);
}

void Report(WindowHandle window, ResultMessage message, WParam wParam, LParam lParam) {
    ActiveReportSink().Send(window, message, wParam, lParam);
}

void SetWaitingBoxCloser(std::function<void()> closer) {
    std::lock_guard lock(closerMutex);
    Closer() = std::move(closer);
}

void CloseWaitingBox() {
    std::function<void()> closer;
    {
        std::lock_guard lock(closerMutex);
        // Copied under the lock and called after the lock is released, so a closer that calls
        // SetWaitingBoxCloser or CloseWaitingBox does not block on closerMutex.
        closer = Closer();
    }
    if (closer)
        closer();
}

}  // namespace ambrel
