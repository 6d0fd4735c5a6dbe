#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AdapterRule.h"
#include "CaptureBackend.h"

namespace ambrel {

struct CliEnvironment {
    CaptureBackend* backend = nullptr;  // the capture library to use
    // What keeps raw frames away (the raw-frame helper cannot be run, or
    // capture devices were refused for lack of privilege), if anything.
    std::function<std::optional<CaptureAccessProblem>()> captureAccess = [] {
        return std::optional<CaptureAccessProblem>();
    };
    // Where names and passwords given as "-" are read from; none: not read.
    std::istream* input = nullptr;
    // Whether progress may be shown: the error output is a terminal.
    bool progressOnTerminal = false;
    // The user's config.ini, whose language chooses the code page of typed
    // names and passwords; empty: none (1033).
    std::filesystem::path settingsFile;
    // The interfaces AMBREL_INTERFACES names; --interface replaces them.
    std::vector<std::string> namedInterfaces;
    // How interfaces are judged; empty: from the running system.
    InterfaceFactsReader interfaceFacts;
    // Whether Ctrl-C (or SIGTERM) asked watch to end; empty: never.
    std::function<bool()> stopRequested;
    // The shortest interval watch accepts (tests and measurements lower it).
    uint32_t minimumWatchIntervalMs = 2000;
    // The machine's network interfaces (doctor); empty: the system's.
    std::function<std::vector<std::string>()> listInterfaces;
};

// Runs one command line (without the program name). Returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment);

// Why no local device was found (no adapter, no permission, none behind the
// adapters), from the device model after a scan.
void PrintNoLocalDevice(std::ostream& err, const CliEnvironment& environment);

}  // namespace ambrel
