#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Clock.h"

namespace ambrel::test {

// A clock whose sleeps pass at once: a sleep only moves the time on, and is
// recorded. Installs itself as the protocol clock for its lifetime.
class FakeClock final : public Clock {
public:
    FakeClock() { SetProtocolClock(this); }
    ~FakeClock() override { SetProtocolClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint64_t NowMs() override { return now_; }
    void SleepMs(uint32_t milliseconds) override {
        now_ += milliseconds;
        slept_ += milliseconds;
        if (milliseconds <= kPollPassMs)
            return;
        std::lock_guard lock(mutex_);
        pauses_.push_back(milliseconds);
    }
    // The total of every sleep so far.
    uint64_t SleptMs() const { return slept_; }

    // The pauses since the last ForgetPauses, in order: every sleep but the
    // 1 ms passes of the confirmation wait, which only count its ticks.
    std::vector<uint32_t> Pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }
    void ForgetPauses() {
        std::lock_guard lock(mutex_);
        pauses_.clear();
    }

private:
    static constexpr uint32_t kPollPassMs = 1;

    std::atomic<uint64_t> now_{1000};
    std::atomic<uint64_t> slept_{0};
    mutable std::mutex mutex_;
    std::vector<uint32_t> pauses_;
};

}  // namespace ambrel::test
