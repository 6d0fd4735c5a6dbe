/*
 * Implements the capture backend on libpcap: listing Ethernet devices, looking up their MAC
 * addresses, and opening handles that send frames and hand received frames to a plain-function
 * sink. PcapCaptureBackend returns one backend that lives as long as the program, and
 * UsePcapBackend installs it. A failed Open records whether lack of permission was the cause, and
 * PcapPermissionDenied reports it.
 */
#include "PcapBackend.h"

#include <atomic>

#include "InterfaceMac.h"
#include "ManagementCapture.h"

namespace ambrel {

namespace {

// Set by each failed Open and left unchanged by successful ones; atomic so that readers on other
// threads see a whole value.
std::atomic<bool> permissionDenied{false};

class PcapHandle final : public CaptureHandle {
public:
    explicit PcapHandle(frames::PcapHandlePtr handle) : handle_(std::move(handle)) {}

    bool InstallReceiveFilter(std::string& error) override {
        return frames::InstallManagementFilter(handle_.get(), error);
    }

    bool Send(std::span<const uint8_t> frame) override {
        return pcap_sendpacket(handle_.get(), frame.data(), static_cast<int>(frame.size())) == 0;
    }

    // The sink and its context travel as pcap's user pointer inside a stack struct. The lambda
    // captures nothing, so it converts to the C callback pcap needs. The struct only has to last
    // this call, since pcap_dispatch makes its callbacks before returning. A count of 0 handles
    // one buffer's worth of packets; the result is the number handled or negative on error.
    int Dispatch(FrameSink sink, void* context) override {
        struct Target {
            FrameSink sink;
            void* context;
        } target{sink, context};
        auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
            auto* t = reinterpret_cast<Target*>(user);
            // caplen is the number of bytes captured, which can be fewer than the frame had on the
            // wire.
            t->sink(t->context, std::span<const uint8_t>(bytes, header->caplen));
        };
        return pcap_dispatch(handle_.get(), 0, callback, reinterpret_cast<u_char*>(&target));
    }

private:
    frames::PcapHandlePtr handle_;
};

class LibpcapBackend final : public CaptureBackend {
public:
    std::optional<std::vector<std::string>> ListDevices(std::string& error) override {
        auto devices = frames::ListEthernetDevices(error);
        if (!devices)
            return std::nullopt;
        std::vector<std::string> names;
        for (frames::Device& device : *devices)
            names.push_back(std::move(device.name));
        return names;
    }

    std::optional<MacAddress> QueryMac(const std::string& name) override {
        return frames::EthernetAddress(name);
    }

    std::unique_ptr<CaptureHandle> Open(const std::string& name, std::string& error) override {
        frames::OpenResult opened = frames::OpenManagementCapture(name);
        if (!opened.handle) {
            permissionDenied = opened.permissionDenied;
            error = opened.error;
            return nullptr;
        }
        return std::make_unique<PcapHandle>(std::move(opened.handle));
    }
};

}  // namespace

CaptureBackend& PcapCaptureBackend() {
    static LibpcapBackend backend;
    return backend;
}

void UsePcapBackend() {
    SetCaptureBackend(&PcapCaptureBackend());
}

bool PcapPermissionDenied() {
    return permissionDenied;
}

}  // namespace ambrel
