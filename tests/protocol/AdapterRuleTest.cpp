// Which interfaces go into the adapter table, over a made-up /sys/class/net.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "AdapterRule.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

// Flag words for each fake interface's flags file. They differ only in bit 0, which also decides
// whether a carrier file is written.
constexpr unsigned kUp = 0x1003;
constexpr unsigned kDown = 0x1002;

struct FakeInterface {
    const char* name;
    unsigned flags;
    // Each entry becomes an empty folder inside the interface folder, such as device, wireless,
    // brport, bridge or tun_flags.
    std::vector<const char*> entries;  // marker files and folders
    int ifindex;
    int iflink;
    // When set, a master link pointing at the sibling folder of that name is created.
    const char* master = nullptr;
};

class FakeSysfs {
public:
    explicit FakeSysfs(const std::vector<FakeInterface>& interfaces) {
        // The folder name includes the process id so parallel test processes don't collide.
        // remove_all first clears whatever an earlier aborted run left behind.
        root_ = fs::temp_directory_path() / ("ambrel-sysfs-" + std::to_string(getpid()));
        fs::remove_all(root_);
        for (const FakeInterface& i : interfaces) {
            const fs::path dir = root_ / i.name;
            fs::create_directories(dir);
            // Flags are written in hex with a 0x prefix.
            std::ofstream(dir / "flags") << "0x" << std::hex << i.flags << "\n";
            std::ofstream(dir / "ifindex") << i.ifindex << "\n";
            std::ofstream(dir / "iflink") << i.iflink << "\n";
            // Carrier "1" is written only for interfaces with bit 0 set, which is why the test can
            // expect carrier to equal up.
            if (i.flags & 1)
                std::ofstream(dir / "carrier") << "1\n";
            for (const char* entry : i.entries)
                fs::create_directories(dir / entry);
            // A relative link such as ../br0, so it resolves inside the fake root.
            if (i.master)
                fs::create_directory_symlink(fs::path("..") / i.master, dir / "master");
        }
    }
    // Removes the whole fake tree when the test ends.
    ~FakeSysfs() { fs::remove_all(root_); }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// veth7 and vethdown have an iflink different from their ifindex and no marker folders. eth1 is a
// bridge port under br0, and eth2 and vethdown are down.
const std::vector<FakeInterface> kMachine = {
    {"lo", 0x9, {}, 1, 1},
    {"eth0", kUp, {"device"}, 2, 2},
    {"wlan0", kUp, {"device", "wireless"}, 3, 3},
    {"eth1", kUp, {"device", "brport"}, 4, 4, "br0"},
    {"br0", kUp, {"bridge"}, 5, 5},
    {"eth2", kDown, {"device"}, 6, 6},
    {"veth7", kUp, {}, 7, 12},
    {"docker0", kUp, {"bridge"}, 8, 8},
    {"tap0", kUp, {"tun_flags"}, 9, 9},
    {"virbr0", kUp, {"bridge"}, 10, 10},
    {"vethdown", kDown, {}, 11, 13},
};

TEST(AdapterRuleTest, FactsAndVerdictsOverAFakeSysfs) {
    FakeSysfs sysfs(kMachine);
    struct Case {
        const char* name;
        std::vector<std::string> named;
        AdapterUse use;
        InterfaceKind kind;
        bool physical;
        const char* bridge;
    };
    using K = InterfaceKind;
    using U = AdapterUse;
    // Up interfaces with a device folder are physical and Used, even as a bridge port. Bridges,
    // veth, tun and loopback are Virtual, and a down device is Down.
    const Case cases[] = {
        {"eth0", {}, U::Used, K::Physical, true, ""},
        {"wlan0", {}, U::Used, K::Wireless, true, ""},
        {"eth1", {}, U::Used, K::Physical, true, "br0"},
        {"br0", {}, U::Virtual, K::Bridge, false, ""},
        {"eth2", {}, U::Down, K::Physical, true, ""},
        {"veth7", {}, U::Virtual, K::Veth, false, ""},
        {"docker0", {}, U::Virtual, K::Bridge, false, ""},
        {"tap0", {}, U::Virtual, K::Tun, false, ""},
        {"virbr0", {}, U::Virtual, K::Bridge, false, ""},
        {"lo", {}, U::Virtual, K::Loopback, false, ""},
        // Named interfaces are used whatever their kind, the others not.
        {"veth7", {"veth7"}, U::Used, K::Veth, false, ""},
        {"br0", {"veth7", "br0"}, U::Used, K::Bridge, false, ""},
        {"eth0", {"veth7"}, U::NotNamed, K::Physical, true, ""},
        // A down interface is not used, named or not.
        {"vethdown", {"vethdown"}, U::Down, K::Veth, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfaceFacts facts = ReadInterfaceFacts(c.name, sysfs.Root());
        EXPECT_EQ(JudgeInterface(facts, c.named), c.use);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.physical, c.physical);
        EXPECT_EQ(facts.bridge, c.bridge);
        // The carrier file exists exactly when bit 0 is set, and that same bit is what makes an
        // interface up.
        EXPECT_EQ(facts.carrier, facts.up);
    }
}

// A backend that lists every interface of the fake machine.
class ListingBackend final : public CaptureBackend {
public:
    // Returns every fake interface in kMachine order, which the rule backend treats as the
    // library's listing order.
    std::optional<std::vector<std::string>> ListDevices(std::string&) override {
        std::vector<std::string> names;
        for (const FakeInterface& i : kMachine)
            names.push_back(i.name);
        return names;
    }
    // Neither the MAC nor an open handle is needed by the listing checked here.
    std::optional<MacAddress> QueryMac(const std::string&) override { return MacAddress{}; }
    std::unique_ptr<CaptureHandle> Open(const std::string&, std::string&) override {
        return nullptr;
    }
};

TEST(AdapterRuleTest, TheBackendKeepsUsableDevicesInTheLibrarysOrder) {
    FakeSysfs sysfs(kMachine);
    ListingBackend all;
    // Facts are read from the fake root rather than the real sysfs.
    auto facts = [&](const std::string& name) { return ReadInterfaceFacts(name, sysfs.Root()); };
    std::string error;
    // Without names, only the Used interfaces remain: eth0, wlan0 and eth1. br0, the down eth2 and
    // the virtual ones drop out.
    EXPECT_EQ(AdapterRuleBackend(all, {}, facts).ListDevices(error),
              (std::vector<std::string>{"eth0", "wlan0", "eth1"}));
    // Named ones come in the library's order, not the order they were named.
    EXPECT_EQ(AdapterRuleBackend(all, {"tap0", "veth7", "absent"}, facts).ListDevices(error),
              (std::vector<std::string>{"veth7", "tap0"}));
}

TEST(AdapterRuleTest, InterfaceListsSplitAtCommas) {
    // Pieces are trimmed and empty pieces are dropped, so ",," adds nothing and a list of only
    // spaces and commas yields an empty result.
    EXPECT_EQ(ParseInterfaceList(" veth0, veth1 ,,eth0 "),
              (std::vector<std::string>{"veth0", "veth1", "eth0"}));
    EXPECT_TRUE(ParseInterfaceList(" , ").empty());
}

}  // namespace
}  // namespace ambrel
