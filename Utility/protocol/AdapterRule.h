#pragma once

// Which capture devices may carry powerline frames. On a machine with
// containers or virtual machines most capture devices are veth, bridge or tap
// interfaces: each would cost a probe, and the real adapter could fall beyond
// the eighth entry of the adapter table. So the adapter table keeps the
// interfaces that are up and backed by hardware, unless the user names the
// interfaces to use (--interface, AMBREL_INTERFACES).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CaptureBackend.h"

namespace ambrel {

inline constexpr const char* kInterfacesVariable = "AMBREL_INTERFACES";
inline constexpr const char* kSysfsNetRoot = "/sys/class/net";

enum class InterfaceKind { Physical, Wireless, Bridge, Veth, Tun, Loopback, Virtual };

// What the system tells about one network interface.
struct InterfaceFacts {
    std::string name;
    bool up = false;
    bool carrier = false;
    bool physical = false;  // backed by a device (<root>/<name>/device exists)
    InterfaceKind kind = InterfaceKind::Virtual;
    std::string bridge;  // the bridge it is a member of, if any
};

// Reads the facts from the sysfs tree at `sysfsRoot` (such as
// /sys/class/net). An interface the tree does not hold (a test's network
// namespace sees the sysfs of another one) is read through the socket
// interface: up and carrier known, everything else virtual.
InterfaceFacts ReadInterfaceFacts(const std::string& name,
                                  const std::filesystem::path& sysfsRoot = kSysfsNetRoot);

using InterfaceFactsReader = std::function<InterfaceFacts(const std::string& name)>;

enum class AdapterUse {
    Used,
    NotNamed,  // other interfaces were named
    Down,
    Virtual,  // not backed by hardware and not named
};

// Whether an interface goes into the adapter table. Named interfaces are
// used whatever their kind, but only when up.
AdapterUse JudgeInterface(const InterfaceFacts& facts, const std::vector<std::string>& named);

// "bridge", "veth", ... as the user reads it.
std::string_view KindText(InterfaceKind kind);
// Why an interface is not used, in a few words; empty when it is.
std::string AdapterUseText(AdapterUse use, const InterfaceFacts& facts);

// Splits "veth0, veth1" at commas; blanks around names and empty names are
// dropped.
std::vector<std::string> ParseInterfaceList(std::string_view text);
// The names AMBREL_INTERFACES gives, or none.
std::vector<std::string> InterfacesFromEnvironment();

// A capture backend that lists only the devices of another one that pass
// JudgeInterface, in the other's order.
class AdapterRuleBackend final : public CaptureBackend {
public:
    AdapterRuleBackend(CaptureBackend& inner, std::vector<std::string> named,
                       InterfaceFactsReader facts = {});

    std::optional<std::vector<std::string>> ListDevices(std::string& error) override;
    std::optional<MacAddress> QueryMac(const std::string& name) override;
    std::unique_ptr<CaptureHandle> Open(const std::string& name, std::string& error) override;

private:
    CaptureBackend& inner_;
    std::vector<std::string> named_;
    InterfaceFactsReader facts_;
};

}  // namespace ambrel
