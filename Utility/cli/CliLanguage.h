#pragma once

// Names and passwords typed on the command line reach the devices as the
// window sends them: converted to the ANSI code page of the user's language
// (2052: GBK, any other: Windows-1252), so that a network made with one
// program is joined by typing the same name in the other.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "CliCommands.h"
#include "CliOptions.h"

namespace ambrel {

// The number of --language N: a decimal language number, 0 to 65535.
std::optional<int> ParseLanguageNumber(std::string_view text);

// The language whose code page converts typed texts: --language N, else the
// langId of the user's config.ini (its low 16 bits, as the window takes it),
// else 1033. nullopt, with the reason on `err`, when that config.ini exists
// but cannot be read.
std::optional<int> CliLanguage(const CliOptions& options, const CliEnvironment& environment,
                               std::ostream& err);

// `typed` (UTF-8, as the command line holds it) in the ANSI code page of
// `language`. nullopt, with a message on `err` naming `what` ("network
// name"), when it is not UTF-8 or holds a character that code page lacks.
std::optional<std::string> ToDeviceText(const std::string& typed, int language,
                                        std::string_view what, std::ostream& err);

// ToDeviceText in the language of CliLanguage. On failure `exitCode`
// receives 1 (the language could not be learnt) or 2 (the text is refused).
std::optional<std::string> TypedTextForDevices(const std::string& typed, std::string_view what,
                                               const CliOptions& options,
                                               const CliEnvironment& environment, std::ostream& err,
                                               int& exitCode);

// The config.ini the desktop launcher starts the window with:
// $XDG_CONFIG_HOME/ambrel/config.ini, else $HOME/.config/ambrel/config.ini;
// empty when neither variable is set.
std::filesystem::path UserSettingsFile();

}  // namespace ambrel
