/*
 * Converts names and passwords typed on the command line into the bytes the devices receive, in
 * the code page of a chosen language. The language is taken from --language, else from the langId
 * of the user's config.ini, else it is English. TypedTextForDevices runs CliLanguage and then
 * ToDeviceText, and turns each failure into an exit code. UserSettingsFile finds the config.ini
 * path from the environment.
 */
#include "CliLanguage.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "CodePage.h"
#include "IniFile.h"

namespace ambrel {

std::optional<int> ParseLanguageNumber(std::string_view text) {
    int number = 0;
    const char* end = text.data() + text.size();
    // Decimal only. from_chars accepts a leading minus, so "-1" parses and is then refused by the
    // range check. "+1" and "12x" stop early and are refused.
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end || number < 0 || number > 0xFFFF)
        return std::nullopt;
    return number;
}

std::optional<int> CliLanguage(const CliOptions& options, const CliEnvironment& environment,
                               std::ostream& err) {
    // A --language value wins even when it is invalid: it then yields nullopt instead of falling
    // back to the config file.
    if (options.language)
        return ParseLanguageNumber(*options.language);
    if (environment.settingsFile.empty())
        return kLanguageEnglish;
    std::error_code why;
    std::optional<IniDocument> file = IniDocument::Load(environment.settingsFile, &why);
    // A config.ini that does not exist is not an error; English is used.
    if (!file && why == std::errc::no_such_file_or_directory)
        return kLanguageEnglish;
    if (!file) {
        err << "ambrel-cli: cannot read the language from " << environment.settingsFile.string()
            << ": " << why.message() << " (give --language N)\n";
        return std::nullopt;
    }
    // GetInt falls back to English when langId is absent. The cast keeps the low 16 bits, so
    // 0x10804 becomes 0x0804, which is 2052.
    return static_cast<uint16_t>(file->GetInt("GLOBAL", "langId", kLanguageEnglish));
}

std::optional<std::string> ToDeviceText(const std::string& typed, int language,
                                        std::string_view what, std::ostream& err) {
    std::optional<std::u16string> text = Utf8ToUtf16(typed);
    if (!text) {
        err << "ambrel-cli: the " << what << " is not UTF-8 text\n";
        return std::nullopt;
    }
    std::optional<std::string> ansi = ToAnsi(*text, language);
    // ToAnsi's nullopt is passed on to the caller after the message that names the language and
    // its code page.
    if (!ansi) {
        err << "ambrel-cli: the " << what << " \"" << typed << "\" has a character that the code "
            << "page of language " << language << " (" << AnsiCodePageName(language)
            << ") cannot hold; choose another or give --language N\n";
    }
    return ansi;
}

std::optional<std::string> TypedTextForDevices(const std::string& typed, std::string_view what,
                                               const CliOptions& options,
                                               const CliEnvironment& environment, std::ostream& err,
                                               int& exitCode) {
    const std::optional<int> language = CliLanguage(options, environment, err);
    if (!language) {
        exitCode = 1;
        return std::nullopt;
    }
    std::optional<std::string> text = ToDeviceText(typed, *language, what, err);
    // A refused text exits 2, while a language that could not be learnt exits 1.
    if (!text)
        exitCode = 2;
    return text;
}

std::filesystem::path UserSettingsFile() {
    std::filesystem::path base;
    // A variable set to the empty string counts as unset, and the next choice is tried.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != 0) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / "ambrel" / "config.ini";
}

}  // namespace ambrel
