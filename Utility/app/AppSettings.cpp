/*
 * Keeps the single process-wide AppSettings record and moves its GLOBAL section between that
 * record and the settings file. CaptureStartupDirectory should run first, since both the load and
 * the save paths are looked up in the directory it records; an empty record makes FindFileNoCase
 * search the current directory. LoadGlobalSettings reads each value, with its default, into
 * TheAppSettings. SaveGlobalSettings starts from the existing file's contents, or from an empty
 * document, sets its keys and saves. SaveSettingsOnExit adds the remembered devices.
 */
#include "AppSettings.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "AnsiText.h"
#include "IniFile.h"
#include "RememberedDevices.h"

namespace ambrel {
namespace {

// Compares byte by byte with std::tolower on unsigned char, so lengths must match and only
// single-byte letters fold: "CONFIG.INI" equals "config.ini".
bool SameNameNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// `name` in `directory`, preferring the exact spelling, else any spelling.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& directory,
                                                    const std::string& name) {
    std::error_code error;
    std::filesystem::path exact = directory / name;
    // The exact spelling is tried first, so a directory holding both config.ini and CONFIG.INI
    // yields config.ini. Otherwise the first match in the directory's iteration order is used.
    if (std::filesystem::is_regular_file(exact, error))
        return exact;
    std::filesystem::directory_iterator it(directory.empty() ? "." : directory, error);
    // A missing or unreadable directory yields nullopt through the error_code overload rather than
    // an exception.
    if (error)
        return std::nullopt;
    for (const std::filesystem::directory_entry& entry : it) {
        if (SameNameNoCase(entry.path().filename().string(), name) &&
            entry.is_regular_file(error)) {
            return directory / entry.path().filename();
        }
    }
    return std::nullopt;
}

// Any nonzero value is written as "1", so an isClosed of 2 is saved as "1".
const char* Flag(int value) {
    return value != 0 ? "1" : "0";
}

}  // namespace

AppSettings& TheAppSettings() {
    // A function-local static, built on the first call and shared by every caller.
    static AppSettings settings;
    return settings;
}

void CaptureStartupDirectory() {
    std::error_code error;
    // On failure current_path returns an empty path. Lookups then fall back to the current
    // directory at the time of each call.
    TheAppSettings().startupDirectory = std::filesystem::current_path(error);
}

std::optional<std::filesystem::path> SettingsLoadPath() {
    if (auto path = FindFileNoCase(TheAppSettings().startupDirectory, kSettingsFileName)) {
        return path;
    }
    std::error_code error;
    // The fallback name is looked up in the current directory at the time of the call, which may
    // differ from the start-up directory.
    return FindFileNoCase(std::filesystem::current_path(error), kFallbackSettingsFileName);
}

std::filesystem::path SettingsSavePath() {
    const std::filesystem::path& directory = TheAppSettings().startupDirectory;
    // An existing file's spelling, such as CONFIG.INI, is reused, so the save does not create a
    // second file beside it.
    return FindFileNoCase(directory, kSettingsFileName).value_or(directory / kSettingsFileName);
}

SettingsLoadResult LoadGlobalSettings() {
    SettingsLoadResult result{SettingsLoadPath(), {}};
    // When there is no file, the result is false and its error is empty.
    if (!result.path)
        return result;
    std::optional<IniDocument> file = IniDocument::Load(*result.path, &result.error);
    // Load fills result.error, and nothing in the record changes.
    if (!file)
        return result;
    AppSettings& settings = TheAppSettings();
    settings.notAskAgain = file->GetInt(kGlobalSection, "notAskAgain", 1);
    settings.isClosed = file->GetInt(kGlobalSection, "isClosed", 0);
    settings.langSwitch = file->GetInt(kGlobalSection, "langSwitch", 1);
    settings.langId = file->GetInt(kGlobalSection, "langId", 1033);
    // A negative count is stored as 0.
    settings.deviceNum = std::max(0, file->GetInt(kGlobalSection, "deviceNum", 0));
    // langId is assigned first, so LanguageNumber decodes the name with the language just read.
    // The decoded name is limited to kMaxSettingsTextUnits units.
    settings.NetWorkName = DecodeSettingsText(file->GetString(kGlobalSection, "NetWorkName", ""),
                                              settings.LanguageNumber(), kMaxSettingsTextUnits);
    return result;
}

bool SaveGlobalSettings() {
    const AppSettings& settings = TheAppSettings();
    std::filesystem::path path = SettingsSavePath();
    // A missing or unreadable file starts an empty document. langId is never set here, so the file
    // keeps whatever langId line it was loaded with.
    IniDocument file = IniDocument::Load(path).value_or(IniDocument());
    file.Set(kGlobalSection, "notAskAgain", Flag(settings.notAskAgain));
    file.Set(kGlobalSection, "isClosed", Flag(settings.isClosed));
    file.Set(kGlobalSection, "langSwitch", Flag(settings.langSwitch));
    file.Set(kGlobalSection, "deviceNum", std::to_string(settings.deviceNum));
    file.Set(kGlobalSection, "NetWorkName", EncodeSettingsText(settings.NetWorkName));
    return file.Save(path);
}

bool SaveSettingsOnExit() {
    // Both saves run even when the first fails, and only a result where both succeed returns true.
    bool global = SaveGlobalSettings();
    bool devices = SaveRememberedDevices();
    return global && devices;
}

void ResetAppSettings() {
    // The fresh default record also empties startupDirectory.
    TheAppSettings() = AppSettings();
}

}  // namespace ambrel
