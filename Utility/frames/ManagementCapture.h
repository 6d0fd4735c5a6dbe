#pragma once

// What opening a capture device for powerline management frames means, in
// one place for the program that opens devices itself and for the
// raw-frame helper: which capture devices count, how a device is opened and
// the fixed receive filter.

#include <pcap/pcap.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrameMessages.h"

namespace ambrel::frames {

struct PcapCloser {
    void operator()(pcap_t* handle) const { pcap_close(handle); }
};
using PcapHandlePtr = std::unique_ptr<pcap_t, PcapCloser>;

// The capture devices with a 6-byte Ethernet address, in the library's
// order, leaving out "any", loopback and pseudo devices; nullopt (and the
// library's text in `error`) when the library fails.
std::optional<std::vector<Device>> ListEthernetDevices(std::string& error);

struct OpenResult {
    PcapHandlePtr handle;
    std::string error;
    bool permissionDenied = false;
};
// Snapshot length 65536, not promiscuous, read timeout 1 ms, immediate,
// non-blocking, inbound only. The filter is installed separately.
OpenResult OpenManagementCapture(const std::string& name);

// Lets only frames of EtherType 0x887B or 0x88E1 through: seven fixed
// instructions.
bool InstallManagementFilter(pcap_t* handle, std::string& error);

}  // namespace ambrel::frames
