/*
 * Gathers what the system says about a network interface, judges from that and any named
 * interfaces whether it belongs in the adapter table, and filters another capture backend's device
 * list by that judgment. ReadInterfaceFacts reads the sysfs tree and falls back to the
 * SIOCGIFFLAGS and ethtool ioctls for an interface the tree does not hold. AdapterRuleBackend
 * calls its facts reader once per device on every ListDevices and hands QueryMac and Open straight
 * to the inner backend. ParseInterfaceList and InterfacesFromEnvironment turn a comma list into
 * the names, and KindText and AdapterUseText put the outcome into words.
 */
#include "AdapterRule.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ambrel {

namespace {

namespace fs = std::filesystem;

// One line of a sysfs attribute, or nothing when it cannot be read (a
// down interface refuses to tell its carrier).
std::optional<std::string> ReadAttribute(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    // Yields nothing both when the file will not open and when it holds no line; getline drops the
    // newline, so a carrier file holding 1 compares equal to "1".
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<unsigned long> ReadNumber(const fs::path& path) {
    auto text = ReadAttribute(path);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts both the hex form of the flags attribute (0x1003) and decimal ifindex values;
    // text without any digits is refused by the end check, and an out-of-range value by errno.
    const unsigned long value = std::strtoul(text->c_str(), &end, 0);
    if (errno != 0 || end == text->c_str())
        return std::nullopt;
    return value;
}

// The interface flags through the socket interface (SIOCGIFFLAGS), which
// answers for the caller's own network namespace.
std::optional<unsigned> SocketFlags(const std::string& name) {
    // ifr_name needs room for a terminating NUL, which the zeroed request supplies after the
    // copied bytes.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    const int result = ioctl(fd, SIOCGIFFLAGS, &request);
    close(fd);
    if (result != 0)
        return std::nullopt;
    // ifr_flags is a short; going through unsigned short keeps a set top bit from sign-extending
    // into the upper bits of the result.
    return static_cast<unsigned short>(request.ifr_flags);
}

// The driver's name through the ethtool interface (no privilege needed), for
// kinds sysfs does not show: a veth whose peer lives in another namespace
// may carry the same interface index as its peer.
std::string DriverName(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ)
        return "";
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    request.ifr_data = reinterpret_cast<char*>(&info);
    const int result = ioctl(fd, SIOCETHTOOL, &request);
    close(fd);
    if (result != 0)
        return "";
    // The driver field need not end in a NUL, so strnlen bounds the length by the array size.
    return std::string(info.driver, strnlen(info.driver, sizeof info.driver));
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The first match wins. Loopback comes from the flags, and a wireless interface that also has a
// device link is reported as Wireless, not Physical.
InterfaceKind KindFromTree(const fs::path& dir, const std::string& name, unsigned flags) {
    if (flags & IFF_LOOPBACK)
        return InterfaceKind::Loopback;
    if (Exists(dir / "wireless") || Exists(dir / "phy80211"))
        return InterfaceKind::Wireless;
    if (Exists(dir / "device"))
        return InterfaceKind::Physical;
    if (Exists(dir / "bridge"))
        return InterfaceKind::Bridge;
    if (Exists(dir / "tun_flags"))
        return InterfaceKind::Tun;
    // A veth's link is its peer, another interface.
    auto index = ReadNumber(dir / "ifindex");
    auto link = ReadNumber(dir / "iflink");
    // The ethtool query runs only when the indices are equal or unreadable, which is the case of a
    // veth whose peer has the same index in another namespace.
    if ((index && link && *index != *link) || DriverName(name) == "veth")
        return InterfaceKind::Veth;
    return InterfaceKind::Virtual;
}

}  // namespace

InterfaceFacts ReadInterfaceFacts(const std::string& name, const fs::path& sysfsRoot) {
    InterfaceFacts facts;
    facts.name = name;
    const fs::path dir = sysfsRoot / name;
    auto flags = ReadNumber(dir / "flags");
    // In this fallback physical stays false and bridge empty, so with nothing named such an
    // interface is never judged Used.
    if (!flags) {
        // Not in this tree: up and carrier from the socket interface.
        auto socketFlags = SocketFlags(name);
        facts.up = socketFlags && (*socketFlags & IFF_UP);
        facts.carrier = socketFlags && (*socketFlags & IFF_RUNNING);
        if (socketFlags && (*socketFlags & IFF_LOOPBACK))
            facts.kind = InterfaceKind::Loopback;
        else if (DriverName(name) == "veth")
            facts.kind = InterfaceKind::Veth;
        return facts;
    }
    facts.up = (*flags & IFF_UP) != 0;
    // Carrier is only read for an interface that is up; a down one counts as without carrier even
    // if the file would say otherwise.
    facts.carrier = facts.up && ReadAttribute(dir / "carrier") == "1";
    facts.kind = KindFromTree(dir, name, static_cast<unsigned>(*flags));
    facts.physical = Exists(dir / "device");
    // A brport entry marks a bridge member; its master link names the bridge, and "?" records
    // membership when that link cannot be read.
    if (Exists(dir / "brport")) {
        std::error_code error;
        const fs::path master = fs::read_symlink(dir / "master", error);
        facts.bridge = error ? std::string("?") : master.filename().string();
    }
    return facts;
}

AdapterUse JudgeInterface(const InterfaceFacts& facts, const std::vector<std::string>& named) {
    // Example: with named {"eth1"}, an up eth0 is NotNamed; with nothing named, an up eth0 with a
    // device link is Used. A named interface that is up is Used whatever its kind, because
    // physical is checked only when nothing is named.
    if (!named.empty() && std::find(named.begin(), named.end(), facts.name) == named.end())
        return AdapterUse::NotNamed;
    if (!facts.up)
        return AdapterUse::Down;
    if (named.empty() && !facts.physical)
        return AdapterUse::Virtual;
    return AdapterUse::Used;
}

std::string_view KindText(InterfaceKind kind) {
    switch (kind) {
        case InterfaceKind::Physical:
            return "wired";
        case InterfaceKind::Wireless:
            return "wireless";
        case InterfaceKind::Bridge:
            return "bridge";
        case InterfaceKind::Veth:
            return "veth";
        case InterfaceKind::Tun:
            return "tun/tap";
        case InterfaceKind::Loopback:
            return "loopback";
        case InterfaceKind::Virtual:
            break;
    }
    // Virtual, and any value outside the listed cases, reads as "virtual".
    return "virtual";
}

std::string AdapterUseText(AdapterUse use, const InterfaceFacts& facts) {
    switch (use) {
        case AdapterUse::Used:
            return "";
        case AdapterUse::NotNamed:
            return "not among the named interfaces";
        case AdapterUse::Down:
            return "down";
        case AdapterUse::Virtual: {
            // A loopback interface has no device link, so with nothing named it is judged Virtual;
            // it is reported by its kind alone.
            if (facts.kind == InterfaceKind::Loopback)
                return "loopback";
            std::string text(KindText(facts.kind));
            text.append(", not hardware (name it to use it)");
            return text;
        }
    }
    return "";
}

std::vector<std::string> ParseInterfaceList(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        // With no comma, substr takes the rest of the text as the last item.
        std::string_view item = text.substr(0, comma);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string_view::npos)
            names.emplace_back(item.substr(first, last - first + 1));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

std::vector<std::string> InterfacesFromEnvironment() {
    const char* value = std::getenv(kInterfacesVariable);
    return value == nullptr ? std::vector<std::string>{} : ParseInterfaceList(value);
}

AdapterRuleBackend::AdapterRuleBackend(CaptureBackend& inner, std::vector<std::string> named,
                                       InterfaceFactsReader facts)
    : inner_(inner), named_(std::move(named)), facts_(std::move(facts)) {
    // An empty reader defaults to the sysfs tree at kSysfsNetRoot.
    if (!facts_)
        facts_ = [](const std::string& name) { return ReadInterfaceFacts(name); };
}

std::optional<std::vector<std::string>> AdapterRuleBackend::ListDevices(std::string& error) {
    auto devices = inner_.ListDevices(error);
    if (!devices)
        return devices;
    // An error from the inner backend is returned unchanged; on success the survivors keep the
    // inner order.
    std::erase_if(*devices, [this](const std::string& name) {
        return JudgeInterface(facts_(name), named_) != AdapterUse::Used;
    });
    return devices;
}

// Neither QueryMac nor Open applies the rule, so a device dropped from the list can still be
// opened by name.
std::optional<MacAddress> AdapterRuleBackend::QueryMac(const std::string& name) {
    return inner_.QueryMac(name);
}

std::unique_ptr<CaptureHandle> AdapterRuleBackend::Open(const std::string& name,
                                                        std::string& error) {
    return inner_.Open(name, error);
}

}  // namespace ambrel
