#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ambrel {

// One command line, split into the command with its operands and the
// options. Values are kept as typed; each command checks its own.
struct CliOptions {
    std::vector<std::string> words;  // the command and its operands
    std::vector<std::string> interfaces;
    bool json = false;
    bool help = false;
    // The language whose code page names and passwords are converted to.
    std::optional<std::string> language;

    // Options of the device commands.
    bool all = false;
    bool force = false;                // upgrade, pib write: send what the checks refuse
    std::vector<std::string> remotes;  // MAC=PASSWORD
    std::optional<std::string> name;
    std::optional<std::string> preset;
    std::optional<std::string> vlanMap;
    std::optional<std::string> tosMap;
    std::optional<std::string> vlan;
    std::optional<std::string> tos;

    // Options of watch.
    std::optional<std::string> interval;
    std::optional<std::string> count;
    std::optional<std::string> textfile;

    bool HasDeviceOptions() const {
        return all || force || !remotes.empty() || name || preset || vlanMap || tosMap || vlan ||
               tos;
    }
};

// Splits a command line (without the program name) into words and options.
// An unknown option or one without its value is refused with the reason on
// `err`.
std::optional<CliOptions> ParseOptions(const std::vector<std::string>& args, std::ostream& err);

}  // namespace ambrel
