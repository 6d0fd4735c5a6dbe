// The doctor's verdict over made-up machines, where nothing answers on the
// simulated adapter eth0.

#include <gtest/gtest.h>

#include <map>

#include "CliFixture.h"
#include "Doctor.h"

namespace ambrel::test {
namespace {

using K = InterfaceKind;

// A wired physical interface, optionally a member of a bridge.
InterfaceFacts Wired(const char* name, bool up, bool carrier, const char* bridge = "") {
    return {name, up, carrier, true, K::Physical, bridge};
}
// Carrier follows up, and the interface counts as physical only when it is wireless.
InterfaceFacts Other(const char* name, K kind, bool up = true) {
    return {name, up, up, kind == K::Wireless, kind, ""};
}

class DoctorVerdictTest : public CliTest {};

TEST_F(DoctorVerdictTest, TheVerdictNamesTheLikelyCause) {
    struct Case {
        const char* cause;
        std::vector<InterfaceFacts> machine;
        std::vector<std::string> named;
        const char* fix;  // a part of the verdict
        bool noPermission = false;
    };
    const InterfaceFacts lo = Other("lo", K::Loopback);
    // Each case builds the smallest machine that leads to its cause, and gives a part of the
    // verdict text the user is told to act on. For example, eth0 named without carrier while eth1
    // has carrier must point at --interface eth1.
    const Case cases[] = {
        {"no-permission", {lo, Wired("eth0", true, true)}, {}, "group powerline", true},
        {"no-interface-up", {lo, Wired("eth0", false, false)}, {}, "ip link set NAME up"},
        {"wifi-only",
         {lo, Wired("eth0", false, false), Other("wlan0", K::Wireless)},
         {},
         "wired port"},
        {"behind-bridge",
         {lo, Wired("eth0", true, true, "br0"), Other("br0", K::Bridge)},
         {},
         "--interface br0"},
        {"no-adapter", {lo, Other("veth1", K::Veth)}, {}, "--interface NAME"},
        {"cable-elsewhere",
         {lo, Wired("eth0", true, false), Wired("eth1", true, true)},
         {"eth0"},
         "--interface eth1"},
        {"silent", {lo, Wired("eth0", true, true)}, {}, "wall socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        std::map<std::string, InterfaceFacts> machine;
        std::vector<std::string> names;
        for (const InterfaceFacts& facts : c.machine) {
            machine[facts.name] = facts;
            names.push_back(facts.name);
        }
        // A copy of the fixture's environment gets this case's interfaces. The lambdas capture
        // machine and names by reference, which holds because RunDoctor returns within the same
        // iteration, and machine.at throws for a name that is not listed.
        CliEnvironment environment = environment_;
        environment.interfaceFacts = [&](const std::string& name) { return machine.at(name); };
        environment.listInterfaces = [&] { return names; };
        if (c.noPermission) {
            // Capture is reported as not allowed, so the doctor must give the permission cause
            // without probing.
            environment.captureAccess = [] {
                return std::optional<CaptureAccessProblem>(CaptureAccessProblem{
                    CaptureAccessProblem::Kind::NotAllowed,
                    "only members of the group powerline may run the helper", 77, ""});
            };
        }
        ResetDeviceModel();
        const DoctorReport report = RunDoctor(c.named, environment);
        EXPECT_EQ(report.cause, c.cause);
        EXPECT_NE(report.verdict.find(c.fix), std::string::npos) << report.verdict;
        // No probe may be sent on a down interface, and none on any interface when capture is not
        // allowed.
        for (const DoctorInterface& i : report.interfaces) {
            if (!i.facts.up || c.noPermission) {
                EXPECT_FALSE(i.probe.sent) << i.facts.name;
            }
        }
    }
}

}  // namespace
}  // namespace ambrel::test
