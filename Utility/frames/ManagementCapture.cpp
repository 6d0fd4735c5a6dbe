/*
 * Decides which capture devices count and how each is opened and filtered. ListEthernetDevices
 * drops pseudo devices and any device without a 6-byte Ethernet address, OpenManagementCapture
 * configures and activates a handle, and InstallManagementFilter attaches the fixed kReceiveFilter
 * program. Opening and filtering are separate calls, and a caller applies the filter after
 * opening, as FrameServer does.
 */
#include "ManagementCapture.h"

#include <array>
#include <string_view>

#include "InterfaceMac.h"

namespace ambrel::frames {

namespace {

constexpr uint16_t kEtherTypeHomePlugAv = 0x887B;

// Loads the EtherType halfword at offset 12. A match on 0x887B falls through to accept the whole
// frame; otherwise it jumps one ahead to the same test for 0x88E1, and anything else reaches the
// final return 0, which drops the frame.
struct bpf_insn kReceiveFilter[] = {
    BPF_STMT(BPF_LD + BPF_H + BPF_ABS, 12),
    BPF_JUMP(BPF_JMP + BPF_JEQ + BPF_K, kEtherTypeHomePlugAv, 0, 1),
    BPF_STMT(BPF_RET + BPF_K, 0xFFFFFFFF),
    BPF_STMT(BPF_LD + BPF_H + BPF_ABS, 12),
    BPF_JUMP(BPF_JMP + BPF_JEQ + BPF_K, kAllowedEtherType, 0, 1),
    BPF_STMT(BPF_RET + BPF_K, 0xFFFFFFFF),
    BPF_STMT(BPF_RET + BPF_K, 0),
};
static_assert(std::size(kReceiveFilter) == 7);

bool IsPseudoDevice(std::string_view name, bpf_u_int32 flags) {
    if (flags & PCAP_IF_LOOPBACK)
        return true;
    if (name == "any")
        return true;
    // Matched by prefix, so numbered variants such as usbmon1 are left out too.
    for (std::string_view prefix : {"bluetooth", "usbmon", "dbus", "nflog", "nfqueue"}) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::vector<Device>> ListEthernetDevices(std::string& error) {
    std::array<char, PCAP_ERRBUF_SIZE> errorText{};
    pcap_if_t* all = nullptr;
    if (pcap_findalldevs(&all, errorText.data()) != 0) {
        error = errorText.data();
        return std::nullopt;
    }
    std::vector<Device> devices;
    for (pcap_if_t* device = all; device != nullptr; device = device->next) {
        // Copied into a string of its own before the list is freed at the end.
        std::string name = device->name;
        if (IsPseudoDevice(name, device->flags))
            continue;
        auto mac = EthernetAddress(name);
        // Devices whose address cannot be read, or is not Ethernet, are skipped without an error.
        if (!mac)
            continue;
        devices.push_back(Device{std::move(name), *mac});
    }
    pcap_freealldevs(all);
    return devices;
}

bool InstallManagementFilter(pcap_t* handle, std::string& error) {
    bpf_program program{static_cast<u_int>(std::size(kReceiveFilter)), kReceiveFilter};
    if (pcap_setfilter(handle, &program) != 0) {
        error = pcap_geterr(handle);
        return false;
    }
    return true;
}

OpenResult OpenManagementCapture(const std::string& name) {
    OpenResult result;
    std::array<char, PCAP_ERRBUF_SIZE> errorText{};
    PcapHandlePtr handle(pcap_create(name.c_str(), errorText.data()));
    if (!handle) {
        result.error = errorText.data();
        return result;
    }
    pcap_set_snaplen(handle.get(), 65536);
    pcap_set_promisc(handle.get(), 0);
    pcap_set_timeout(handle.get(), 1);
    // Frames are handed over as they arrive, and a poll never blocks: the
    // waits pace themselves with their own 1 ms sleep.
    pcap_set_immediate_mode(handle.get(), 1);
    const int status = pcap_activate(handle.get());
    // Only negative statuses fail; positive warnings from pcap_activate are treated as success.
    if (status < 0) {
        result.permissionDenied = status == PCAP_ERROR_PERM_DENIED;
        result.error = pcap_geterr(handle.get());
        return result;
    }
    pcap_setnonblock(handle.get(), 1, errorText.data());
    // Our own requests are of no interest to the waits.
    pcap_setdirection(handle.get(), PCAP_D_IN);
    result.handle = std::move(handle);
    return result;
}

}  // namespace ambrel::frames
