/*
 * Keeps up to 32 remembered devices in one static table, with the number in use held in the
 * settings' deviceNum and every loop bounded by the clamped count. Loading and saving map entry i
 * to the INI section "Device" plus i. Entries are looked up by the MAC's hex text; the two
 * remember functions either update the matching entry or append one at index deviceNum. Loading
 * relies on deviceNum and the language having been read already.
 */
#include "RememberedDevices.h"

#include <algorithm>
#include <string>

#include "AnsiText.h"
#include "AppSettings.h"
#include "IniFile.h"

namespace ambrel {
namespace {

std::string SectionName(int index) {
    return "Device" + std::to_string(index);
}

// Appends at index deviceNum and then raises it: with deviceNum 3 the entry goes to slot 3, the
// count becomes 4 and 3 is returned. A full table leaves both the table and the count unchanged.
int Append(const MacAddress& mac, std::u16string_view name, std::u16string_view password, int ok) {
    AppSettings& settings = TheAppSettings();
    if (settings.deviceNum >= kMaxRememberedDevices)
        return kNotRemembered;
    int index = settings.deviceNum;
    rememberedDevices()[static_cast<size_t>(index)] =
        RememberedDevice{std::u16string(name), std::u16string(password), MacToHex(mac), ok};
    ++settings.deviceNum;
    return index;
}

}  // namespace

RememberedDeviceTable& rememberedDevices() {
    static RememberedDeviceTable table;
    return table;
}

// Clamping keeps a deviceNum from the file within the array: 40 gives 32 and -1 gives 0.
int RememberedCount() {
    return std::clamp(TheAppSettings().deviceNum, 0, kMaxRememberedDevices);
}

bool LoadRememberedDevices() {
    std::optional<std::filesystem::path> path = SettingsLoadPath();
    if (!path)
        return false;
    std::optional<IniDocument> file = IniDocument::Load(*path);
    if (!file)
        return false;
    uint16_t language = TheAppSettings().LanguageNumber();
    for (int i = 0; i < RememberedCount(); ++i) {
        std::string section = SectionName(i);
        RememberedDevice& entry = rememberedDevices()[static_cast<size_t>(i)];
        // Names and passwords are decoded with the current language number and cut to
        // kMaxSettingsTextUnits; the MAC is only cut. Missing keys give empty texts and OK 0.
        entry.Name = DecodeSettingsText(file->GetString(section, "Name", ""), language,
                                        kMaxSettingsTextUnits);
        entry.PSW = DecodeSettingsText(file->GetString(section, "PSW", ""), language,
                                       kMaxSettingsTextUnits);
        std::string mac = file->GetString(section, "MAC", "");
        entry.MAC = mac.substr(0, kMaxSettingsTextUnits);
        entry.OK = file->GetInt(section, "OK", 0);
    }
    return true;
}

bool SaveRememberedDevices() {
    std::filesystem::path path = SettingsSavePath();
    // Starts from the existing file so that other sections and keys survive; an unreadable or
    // absent file starts an empty document.
    IniDocument file = IniDocument::Load(path).value_or(IniDocument());
    for (int i = 0; i < RememberedCount(); ++i) {
        std::string section = SectionName(i);
        const RememberedDevice& entry = rememberedDevices()[static_cast<size_t>(i)];
        file.Set(section, "Name", EncodeSettingsText(entry.Name));
        file.Set(section, "PSW", EncodeSettingsText(entry.PSW));
        file.Set(section, "MAC", entry.MAC);
        // Any nonzero OK is written as "1".
        file.Set(section, "OK", entry.OK != 0 ? "1" : "0");
    }
    return file.Save(path);
}

int FindRemembered(const MacAddress& mac) {
    if (IsZeroMac(mac))
        return -1;
    std::string text = MacToHex(mac);
    for (int i = 0; i < RememberedCount(); ++i) {
        if (rememberedDevices()[static_cast<size_t>(i)].MAC == text)
            return i;
    }
    return -1;
}

int RememberListedDevice(const MacAddress& mac, std::u16string_view name,
                         std::u16string_view password) {
    // FindRemembered never matches an all-zero MAC, so appending one would
    // add another entry on every confirmation.
    if (IsZeroMac(mac))
        return kNotRemembered;
    int index = FindRemembered(mac);
    if (index < 0)
        return Append(mac, name, password, 0);
    RememberedDevice& entry = rememberedDevices()[static_cast<size_t>(index)];
    entry.Name = name;
    entry.PSW = password;
    return index;
}

void SetRememberedResult(int index, bool joined) {
    if (index < 0 || index >= RememberedCount())
        return;
    rememberedDevices()[static_cast<size_t>(index)].OK = joined ? 1 : 0;
}

int RememberJoinedDevice(const MacAddress& mac, std::u16string_view name,
                         std::u16string_view password) {
    if (IsZeroMac(mac))
        return kNotRemembered;
    int index = FindRemembered(mac);
    if (index < 0)
        return Append(mac, name, password, 1);
    // Unlike RememberListedDevice, an existing entry is also marked joined here.
    RememberedDevice& entry = rememberedDevices()[static_cast<size_t>(index)];
    entry.Name = name;
    entry.PSW = password;
    entry.OK = 1;
    return index;
}

void ResetRememberedDevices() {
    // Empties the entries only; deviceNum in the settings is left as it was.
    rememberedDevices().fill(RememberedDevice());
}

}  // namespace ambrel
