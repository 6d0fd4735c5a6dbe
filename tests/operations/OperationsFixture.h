/*
 * Sets up each operations test with one simulated adapter "eth0", a fake clock and a device model
 * reset before and after the test. A test attaches a network with Attach, calls FindLocal to
 * discover the local device and clear the log, runs an operation, then reads Requests or Log to
 * see what reached the simulated devices. AddFaultAt ties a fault to a progress report, so a
 * failure can be injected partway through an operation. RecordingSink captures the reports of the
 * worker routines for as long as it lives.
 */
#pragma once

// A simulated powerline network behind one fake adapter, a clock whose
// pauses pass at once and are recorded, and helpers to look at what the devices received.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DeviceModel.h"
#include "Discovery.h"
#include "FakeClock.h"
#include "Network.h"
#include "Progress.h"
#include "ReportSink.h"
#include "SimCaptureBackend.h"
#include "Transport.h"

namespace ambrel::test {

inline constexpr MacAddress kAdapterMac{0x02, 0xAA, 0x00, 0x00, 0x00, 0x10};
inline constexpr MacAddress kLocalMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline constexpr uint8_t kFirstGenerationId = 2;
inline constexpr uint8_t kSecondGenerationId = 0x21;

// Station addresses differ only in the last byte, so StationMac(9) is 02:00:00:00:10:09.
inline MacAddress StationMac(uint8_t n) {
    return {0x02, 0x00, 0x00, 0x00, 0x10, n};
}

// The network key is derived only when a name is given; otherwise the config keeps its default
// key, and the password is moved in as given.
inline plcsim::DeviceConfig Device(const MacAddress& mac, uint8_t id,
                                   std::optional<std::string> networkName = std::nullopt,
                                   std::optional<std::string> password = std::nullopt) {
    plcsim::DeviceConfig config;
    config.mac = mac;
    config.deviceId = id;
    if (networkName)
        config.networkKey = DeriveNetworkKey(*networkName);
    config.password = std::move(password);
    return config;
}

// Records every report of the worker routines.
class RecordingSink final : public ReportSink {
public:
    struct Entry {
        WindowHandle window;
        ResultMessage message;
        WParam wParam;
        LParam lParam;
    };
    // Installs itself as the report sink for its lifetime; the destructor sets the sink back to
    // null.
    RecordingSink() { SetReportSink(this); }
    ~RecordingSink() override { SetReportSink(nullptr); }
    void Send(WindowHandle window, ResultMessage message, WParam wParam, LParam lParam) override {
        entries.push_back({window, message, wParam, lParam});
    }
    std::vector<Entry> entries;
};

class OperationsTest : public ::testing::Test {
protected:
    // The model is reset before the backend is installed, so no state from an earlier test
    // survives into this one.
    void SetUp() override {
        ResetDeviceModel();
        backend_.AddAdapter("eth0", kAdapterMac);
        SetCaptureBackend(&backend_);
    }
    // The observer is cleared first because observers set by AddFaultAt capture this fixture;
    // adapters are closed while the backend they were opened on is still installed.
    void TearDown() override {
        SetProgressObserver({});
        CloseAdapters();
        ResetDeviceModel();
        SetCaptureBackend(nullptr);
    }

    DeviceModel& Model() { return TheDeviceModel(); }
    // The network is moved into the backend, and the returned reference is the same network that
    // Net() later looks up by adapter name.
    plcsim::Network& Attach(plcsim::DeviceConfig local) {
        return backend_.AttachNetwork("eth0", plcsim::Network(std::move(local)));
    }
    plcsim::Network& Net() { return backend_.NetworkOf("eth0"); }
    plcsim::SimDevice& Local() { return Net().Local(); }
    plcsim::SimDevice& Station(size_t index) { return Net().Stations()[index]; }

    // Finds the local device and forgets what the devices received and the
    // pauses made so far.
    void FindLocal() {
        // Discovery's result is stored in the model as 1 or 0 before the assertion checks it.
        Model().localFound = ScanForLocalDevice() ? 1 : 0;
        ASSERT_TRUE(Model().localFound);
        // Clearing here means Requests and Log show only what the test itself caused, not the
        // discovery requests.
        backend_.ResponderOf("eth0").ClearLog();
        clock_.ForgetPauses();
    }

    // The requests the network received, as "A050" or "A0B0/11", with runs
    // of the same request folded into "A020 x16".
    std::vector<std::string> Requests() {
        std::vector<std::string> folded;
        std::string last;
        int run = 0;
        // Emits the pending run: a single request as it is, several as "type xN"; a run of zero
        // emits nothing.
        auto flush = [&] {
            if (run > 0)
                folded.push_back(run == 1 ? last : last + " x" + std::to_string(run));
        };
        for (const auto& record : backend_.ResponderOf("eth0").Log()) {
            // 16 bytes hold the longest form, "A0B0/11", plus its terminator.
            char text[16];
            if (record.operation) {
                std::snprintf(text, sizeof text, "%04X/%02X", record.type, *record.operation);
            } else {
                std::snprintf(text, sizeof text, "%04X", record.type);
            }
            // Example: A020 sixteen times then A028 gives a run of 16, flushed as "A020 x16" when
            // A028 arrives, then "A028" by the final flush.
            if (text == last) {
                ++run;
                continue;
            }
            flush();
            last = text;
            run = 1;
        }
        flush();
        return folded;
    }
    const std::vector<plcsim::LogRecord>& Log() { return backend_.ResponderOf("eth0").Log(); }

    // Faults added when the operation reports the given progress.
    void AddFaultAt(Step step, uint32_t done, plcsim::Fault fault) {
        // Replaces any earlier observer; the fault is added on each report whose step and done
        // count both match, and this is captured, which is why TearDown clears the observer.
        SetProgressObserver([this, step, done, fault](const Progress& progress) {
            if (progress.step == step && progress.done == done)
                Net().faults.Add(fault);
        });
    }

    FakeClock clock_;
    SimCaptureBackend backend_;
};

// Sets only kind, message type and count; every other Fault field keeps its default.
inline plcsim::Fault FaultOf(plcsim::FaultKind kind, uint16_t type, unsigned count = 1) {
    plcsim::Fault fault;
    fault.kind = kind;
    fault.messageType = type;
    fault.remaining = count;
    return fault;
}

}  // namespace ambrel::test
