/*
 * Builds the doctor report. It lists the machine's interfaces, reads facts about each and decides
 * whether Ambrel would use it. For each interface that is up and not loopback, it runs a real
 * local-device scan limited to that interface. Judge then walks a fixed series of checks over the
 * collected rows and stores the first matching cause and verdict text. The scans go through the
 * process-wide device model and capture backend, so Probe installs its own backend, then clears
 * the found device and restores the backend before the next interface is probed. The report is
 * rendered as aligned text or as JSON, and DoctorCommand turns its cause into the exit status.
 */
#include "Doctor.h"

#include <net/if.h>

#include <algorithm>

#include "DeviceModel.h"
#include "Discovery.h"
#include "JsonReports.h"
#include "Transport.h"

namespace ambrel {

namespace {

using nlohmann::json;

// Names come from if_nameindex, whose array ends with an entry of index 0. They are copied into
// strings before the array is freed, and a failed call yields an empty list.
std::vector<std::string> SystemInterfaces() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    if (list == nullptr)
        return names;
    for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
        names.emplace_back(entry->if_name);
    if_freenameindex(list);
    return names;
}

// Sends a version request to the local management address through this
// interface alone.
DoctorProbe Probe(const std::string& name, const CliEnvironment& environment) {
    DoctorProbe probe;
    // Only this interface, known to be up.
    AdapterRuleBackend one(*environment.backend, {name}, [](const std::string& device) {
        InterfaceFacts facts;
        facts.name = device;
        facts.up = true;
        return facts;
    });
    // The scan reads the global capture backend, so the restricted one must be installed before
    // scanning. The environment's backend must be put back afterwards, or later probes would see
    // only this interface.
    SetCaptureBackend(&one);
    DeviceModel& model = TheDeviceModel();
    // The results land in the shared device model, which `model` refers to and which is read after
    // the scan.
    const bool found = ScanForLocalDevice();
    if (found) {
        probe.sent = true;
        probe.answered = true;
        probe.device = model.localDevice.mac;
        probe.chip = FieldText(model.localDevice.chipLabel);
        probe.firmware = FieldText(model.localDevice.firmwareVersion);
    } else if (model.adapterCount == 0) {
        probe.notSentWhy = "not a capture device";
    } else if (model.adapters[0].handle == nullptr) {
        probe.notSentWhy = "cannot be opened: " + model.captureError;
    } else if (IsZeroMac(model.adapters[0].mac)) {
        probe.notSentWhy = "no Ethernet address";
    } else {
        probe.sent = true;
    }
    // Closing the adapters and clearing the local device keep a device found here from being
    // reported for the next interface probed.
    CloseAdapters();
    model.localDevice = DeviceRecord{};
    SetCaptureBackend(environment.backend);
    return probe;
}

// Returns a pointer into report.interfaces that stays valid only while that vector is unchanged,
// or null when no row matches.
const DoctorInterface* Find(const DoctorReport& report, auto predicate) {
    auto found = std::find_if(report.interfaces.begin(), report.interfaces.end(), predicate);
    return found == report.interfaces.end() ? nullptr : &*found;
}

bool Usable(const DoctorInterface& i) {
    return i.use == AdapterUse::Used;
}

std::string UsedNames(const DoctorReport& report) {
    std::string names;
    for (const DoctorInterface& i : report.interfaces) {
        if (Usable(i))
            names += (names.empty() ? "" : ", ") + i.facts.name;
    }
    return names;
}

// Checks run in a fixed order, and the first that matches sets cause and verdict and returns, so
// earlier causes hide later ones. Missing raw-frame access comes first, since then no probe was
// sent anywhere. For example, a used physical interface that stays silent, while an unused wired
// one has carrier, ends as cable-elsewhere.
void Judge(DoctorReport& report, const std::optional<CaptureAccessProblem>& access) {
    auto set = [&report](const char* cause, std::string text) {
        report.cause = cause;
        report.verdict = std::move(text);
    };
    if (access) {
        set("no-permission", "Ambrel cannot send raw frames: " + access->message + ".");
        return;
    }
    if (auto* i = Find(report, [](auto& i) { return Usable(i) && i.probe.answered; })) {
        set("ok", "The powerline device " + FormatMac(i->probe.device) + " answers through " +
                      i->facts.name + ": Ambrel finds it.");
        return;
    }
    // Reached only when no used interface answered, so any answer found here came through an
    // interface Ambrel skips.
    if (auto* i = Find(report, [](auto& i) { return i.probe.answered; })) {
        set("unused-interface",
            "A powerline device (" + FormatMac(i->probe.device) + ") answers through " +
                i->facts.name + ", which Ambrel does not use (" + AdapterUseText(i->use, i->facts) +
                "): name it with --interface " + i->facts.name +
                " (or AMBREL_INTERFACES=" + i->facts.name + " for the window).");
        return;
    }
    // Loopback does not count as an up interface for this check or for the carrier search below.
    auto notLoopback = [](auto& i) { return i.facts.kind != InterfaceKind::Loopback; };
    if (!Find(report, [&](auto& i) { return notLoopback(i) && i.facts.up; })) {
        set("no-interface-up",
            "No network interface is up: connect the powerline adapter to this computer with "
            "an Ethernet cable and bring its interface up (ip link set NAME up).");
        return;
    }
    // Wireless-only is reported only when no interface of Physical kind is up and at least one
    // Wireless interface is.
    const bool wiredUp =
        Find(report, [](auto& i) { return i.facts.up && i.facts.kind == InterfaceKind::Physical; });
    if (!wiredUp && Find(report, [](auto& i) {
            return i.facts.up && i.facts.kind == InterfaceKind::Wireless;
        })) {
        set("wifi-only",
            "Only wireless interfaces are up: a powerline adapter is reached through an Ethernet "
            "cable; plug it into a wired port of this computer.");
        return;
    }
    // A used bridge member that got no answer points at the bridge as the interface to name.
    if (auto* i = Find(report, [](auto& i) { return Usable(i) && !i.facts.bridge.empty(); })) {
        set("behind-bridge",
            i->facts.name + " is a member of the bridge " + i->facts.bridge +
                ", and nothing answers through it: name the bridge instead (--interface " +
                i->facts.bridge + "), or take " + i->facts.name + " out of the bridge.");
        return;
    }
    // Names of the used interfaces, comma-joined, are used in the remaining messages; an empty
    // result means none is used.
    const std::string used = UsedNames(report);
    if (used.empty()) {
        set("no-adapter",
            "No interface is used: none is up and backed by hardware, and none was named. Name "
            "the interface the powerline adapter is connected to with --interface NAME.");
        return;
    }
    // When no used interface has carrier but another non-loopback one does, the cable is probably
    // on that one. Otherwise the verdict falls through to silent.
    const bool usedCarrier = Find(report, [](auto& i) { return Usable(i) && i.facts.carrier; });
    if (!usedCarrier) {
        if (auto* other = Find(
                report, [&](auto& i) { return !Usable(i) && notLoopback(i) && i.facts.carrier; })) {
            set("cable-elsewhere",
                "No cable is connected to " + used + ", but " + other->facts.name +
                    " has a link: the adapter's cable may be on another interface; plug it into " +
                    used + " or name that interface with --interface " + other->facts.name + ".");
            return;
        }
    }
    set("silent", "No powerline device answered through " + used +
                      ": check that the adapter is plugged into a wall socket, its power light "
                      "is on, and its Ethernet cable goes to this computer.");
}

// Pads with spaces up to width but never truncates, so a longer name pushes the later columns
// right.
std::string Padded(std::string text, size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string KindDescription(const InterfaceFacts& facts) {
    std::string text(KindText(facts.kind));
    if (!facts.bridge.empty())
        text += ", in bridge " + facts.bridge;
    return text;
}

// Three outcomes: answered with device details, sent with no reply, or not sent with its reason.
std::string ProbeText(const DoctorProbe& probe) {
    if (probe.answered) {
        return "answered by " + FormatMac(probe.device) + " (" + probe.chip + ", firmware " +
               probe.firmware + ")";
    }
    return probe.sent ? std::string("silent") : "no probe: " + probe.notSentWhy;
}

}  // namespace

// Uses the environment's facts reader and interface lister when they are set, and the system ones
// otherwise. Capture access is checked once for all interfaces.
DoctorReport RunDoctor(const std::vector<std::string>& named, const CliEnvironment& environment) {
    DoctorReport report;
    const InterfaceFactsReader facts =
        environment.interfaceFacts ? environment.interfaceFacts : [](const std::string& name) {
            return ReadInterfaceFacts(name);
        };
    const auto names =
        environment.listInterfaces ? environment.listInterfaces() : SystemInterfaces();
    const auto access = environment.captureAccess();
    for (const std::string& name : names) {
        DoctorInterface line;
        line.facts = facts(name);
        line.mac = environment.backend->QueryMac(name);
        // Usage is judged from the facts and the named list before any probing.
        line.use = JudgeInterface(line.facts, named);
        // Only interfaces that are up, not loopback and able to send raw frames are probed. The
        // others record why in notSentWhy and keep sent false.
        if (!line.facts.up) {
            line.probe.notSentWhy = "down";
        } else if (line.facts.kind == InterfaceKind::Loopback) {
            line.probe.notSentWhy = "loopback";
        } else if (access) {
            line.probe.notSentWhy = "no raw frames";
        } else {
            line.probe = Probe(name, environment);
        }
        // Rows keep the lister's order, which is also the order in which Judge searches them.
        report.interfaces.push_back(std::move(line));
    }
    Judge(report, access);
    return report;
}

void PrintDoctorText(std::ostream& out, const DoctorReport& report) {
    for (const DoctorInterface& i : report.interfaces) {
        const InterfaceFacts& f = i.facts;
        // One row per interface in fixed-width columns, followed by a blank line and the verdict.
        out << Padded(f.name, 12) << "  " << Padded(i.mac ? FormatMac(*i.mac) : "-", 17) << "  "
            << Padded(f.up ? "up" : "down", 4) << "  "
            << Padded(f.carrier ? "carrier" : "no carrier", 10) << "  "
            << (f.physical ? "physical" : "virtual") << " (" << KindDescription(f) << ")  "
            << (Usable(i) ? std::string("used") : "not used: " + AdapterUseText(i.use, f)) << "  "
            << ProbeText(i.probe) << "\n";
    }
    out << "\n" << report.verdict << "\n";
}

json DoctorJson(const DoctorReport& report) {
    json interfaces = json::array();
    for (const DoctorInterface& i : report.interfaces) {
        const InterfaceFacts& f = i.facts;
        const DoctorProbe& p = i.probe;
        json probe = {{"sent", p.sent}, {"answered", p.answered}};
        // Fields that do not apply are null rather than absent, so every probe object has the same
        // keys.
        probe["reason"] = p.sent ? json(nullptr) : json(p.notSentWhy);
        probe["device"] = p.answered ? json(FormatMac(p.device)) : json(nullptr);
        probe["chip"] = p.answered ? json(p.chip) : json(nullptr);
        probe["firmware"] = p.answered ? json(p.firmware) : json(nullptr);
        interfaces.push_back({
            {"name", f.name},
            {"mac", i.mac ? json(FormatMac(*i.mac)) : json(nullptr)},
            {"up", f.up},
            {"carrier", f.carrier},
            {"physical", f.physical},
            {"kind", KindText(f.kind)},
            {"bridge", f.bridge.empty() ? json(nullptr) : json(f.bridge)},
            {"used", Usable(i)},
            {"why", Usable(i) ? json(nullptr) : json(AdapterUseText(i.use, f))},
            {"probe", probe},
        });
    }
    return {{"interfaces", interfaces},
            {"verdict", {{"cause", report.cause}, {"text", report.verdict}}}};
}

int DoctorCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                  const CliEnvironment& environment) {
    // words holds the command word itself, so any further word is an operand. A usage error
    // returns 2, apart from the 0 and 1 of a finished check.
    if (options.words.size() != 1) {
        err << "ambrel-cli: doctor takes no operand\n";
        return 2;
    }
    // Interfaces given on the command line replace those from the environment rather than adding
    // to them.
    const auto& named =
        options.interfaces.empty() ? environment.namedInterfaces : options.interfaces;
    const DoctorReport report = RunDoctor(named, environment);
    if (options.json) {
        PrintJson(out, DoctorJson(report));
    } else {
        PrintDoctorText(out, report);
    }
    return report.cause == "ok" ? 0 : 1;
}

}  // namespace ambrel
