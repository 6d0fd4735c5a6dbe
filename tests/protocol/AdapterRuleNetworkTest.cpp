// The adapter rule over the interfaces of a real network namespace, read
// from its own sysfs: veth, bridge, bridge member, down, named.

#include <gtest/gtest.h>

#include "AdapterRule.h"
#include "TestNetwork.h"

namespace ambrel {
namespace {

TEST(AdapterRuleNetworkTest, VirtualInterfacesOfANamespaceAreLeftOutUnlessNamed) {
    AMBREL_REQUIRE_PRIVATE_NETWORK();
    // Mounts a sysfs of this namespace, so ReadInterfaceFacts without a root argument sees the
    // interfaces created here.
    ASSERT_TRUE(test::MountOwnSysfs());
    ASSERT_TRUE(test::CreateVethPair("rulev0", "rulev0p"));
    ASSERT_TRUE(test::Run("ip link add rulebr0 type bridge && ip link set rulebr0 up"));
    ASSERT_TRUE(test::CreateVethPair("rulem0", "rulem0p"));
    ASSERT_TRUE(test::Run("ip link set rulem0 master rulebr0"));
    // Added with ip link add alone and never set up, so the rule judges it Down.
    ASSERT_TRUE(test::Run("ip link add ruled0 type veth peer name ruled0p"));
    // A veth whose peer lives in another namespace.
    ASSERT_TRUE(test::CreateVethPair("rulex0", "rulex0p"));
    test::PeerHost far;
    ASSERT_TRUE(far.Create("rulex0p"));

    struct Case {
        const char* name;
        std::vector<std::string> named;
        AdapterUse use;
        InterfaceKind kind;
        const char* bridge;
    };
    using K = InterfaceKind;
    using U = AdapterUse;
    // Unnamed interfaces here, including the bridge member and loopback, are Virtual. Naming
    // rulev0 makes it Used and turns any interface left unnamed into NotNamed.
    const Case cases[] = {
        {"rulev0", {}, U::Virtual, K::Veth, ""},
        {"rulex0", {}, U::Virtual, K::Veth, ""},
        {"rulebr0", {}, U::Virtual, K::Bridge, ""},
        {"rulem0", {}, U::Virtual, K::Veth, "rulebr0"},
        {"ruled0", {}, U::Down, K::Veth, ""},
        {"rulev0", {"rulev0"}, U::Used, K::Veth, ""},
        {"rulem0", {"rulev0"}, U::NotNamed, K::Veth, "rulebr0"},
        {"lo", {}, U::Virtual, K::Loopback, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfaceFacts facts = ReadInterfaceFacts(c.name);
        EXPECT_EQ(JudgeInterface(facts, c.named), c.use);
        EXPECT_EQ(facts.kind, c.kind);
        // No interface of the namespace counts as physical.
        EXPECT_FALSE(facts.physical);
        EXPECT_EQ(facts.bridge, c.bridge);
    }
}

}  // namespace
}  // namespace ambrel
