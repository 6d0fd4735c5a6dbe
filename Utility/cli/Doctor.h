#pragma once

// ambrel-cli doctor: every network interface of the machine, whether Ambrel
// uses it and why not, what answers a version request to the local
// management address behind it, and a verdict that names the likely cause
// of "no adapter found" and its fix.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AdapterRule.h"
#include "CliCommands.h"
#include "CliOptions.h"
#include "MacAddress.h"

namespace ambrel {

struct DoctorProbe {
    bool sent = false;
    std::string notSentWhy;  // when not sent
    bool answered = false;
    MacAddress device{};
    std::string chip;
    std::string firmware;
};

struct DoctorInterface {
    InterfaceFacts facts;
    std::optional<MacAddress> mac;
    AdapterUse use = AdapterUse::Used;
    DoctorProbe probe;
};

struct DoctorReport {
    std::vector<DoctorInterface> interfaces;
    std::string cause;  // a stable word: ok, no-permission, unused-interface, ...
    std::string verdict;
};

// Looks at the interfaces and probes the ones that are up (none that is
// down); `named` are the interfaces given with --interface or
// AMBREL_INTERFACES.
DoctorReport RunDoctor(const std::vector<std::string>& named, const CliEnvironment& environment);

void PrintDoctorText(std::ostream& out, const DoctorReport& report);
nlohmann::json DoctorJson(const DoctorReport& report);

// The command: 0 when a powerline device answers on an interface Ambrel
// uses, 1 otherwise.
int DoctorCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                  const CliEnvironment& environment);

}  // namespace ambrel
