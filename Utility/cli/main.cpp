#include <unistd.h>

#include <iostream>

#include "CaptureSelection.h"
#include "CliCommands.h"

int main(int argc, char** argv) {
    ambrel::CliEnvironment environment;
    environment.backend = &ambrel::SystemCaptureBackend();
    environment.captureAccess = [] { return ambrel::CheckCaptureAccess(); };
    environment.input = &std::cin;
    environment.progressOnTerminal = isatty(STDERR_FILENO) == 1;
    environment.namedInterfaces = ambrel::InterfacesFromEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    return ambrel::RunCli(args, std::cout, std::cerr, environment);
}
