#pragma once

// --help and --version for the window programs: answered on standard output
// before any window, display or network is touched, so that a user (or a
// package check) can ask a program what it is without starting it.

#include <cstdio>
#include <optional>
#include <string_view>

namespace ambrel {

// The exit code when argv asks for help or the version (after printing the
// answer), nullopt when it asks for neither.
inline std::optional<int> AnswerInfoOption(int argc, char** argv, std::string_view usage,
                                           std::string_view version) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fwrite(version.data(), 1, version.size(), stdout);
            std::fputc('\n', stdout);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace ambrel
