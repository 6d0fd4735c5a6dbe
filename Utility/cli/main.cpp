#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "CaptureSelection.h"
#include "CliCommands.h"
#include "CliLanguage.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// watch ends after its current scan on Ctrl-C or SIGTERM, its text file
// whole; every other command keeps the default of ending at once.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ambrel::CliEnvironment environment;
    environment.backend = &ambrel::SystemCaptureBackend();
    environment.captureAccess = [] { return ambrel::CheckCaptureAccess(); };
    environment.input = &std::cin;
    environment.progressOnTerminal = isatty(STDERR_FILENO) == 1;
    environment.settingsFile = ambrel::UserSettingsFile();
    environment.namedInterfaces = ambrel::InterfacesFromEnvironment();
    if (argc > 1 && std::strcmp(argv[1], "watch") == 0) {
        CatchStopSignals();
        environment.stopRequested = [] { return stopRequested != 0; };
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    return ambrel::RunCli(args, std::cout, std::cerr, environment);
}
