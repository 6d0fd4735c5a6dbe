/*
 * Carries out the device commands of the command line: it fills the shared device model, runs the
 * worker routines the windows use, and reads their outcome back. RunDeviceCommand refuses options
 * that do not belong to the command, then dispatches. Each command checks its operands first and
 * exits 2 on a bad one. It then finds the local device and runs a routine. A ResultCatcher takes
 * the routine's single report, and a ProgressLine draws its progress on the terminal. The result
 * becomes text on out or err, with exit 0 or 1. Commands that replace the parameter block save the
 * device's block to a backup first.
 */
#include "DeviceCommands.h"
#include "TextFormats.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "CliLanguage.h"
#include "DeviceModel.h"
#include "Discovery.h"
#include "IniFile.h"
#include "JsonReports.h"
#include "KeyDerivation.h"
#include "OptionValues.h"
#include "ParameterBlock.h"
#include "Progress.h"
#include "QosPacking.h"
#include "ReportSink.h"
#include "Transport.h"
#include "Upgrade.h"
#include "UpgradeFiles.h"
#include "UpgradeSafety.h"
#include "WorkerRoutines.h"

namespace ambrel {

namespace {

// These bounds count bytes after conversion to the code page, not bytes of typed UTF-8. For
// example, "café" is 5 bytes of UTF-8 but 4 in Windows-1252, so it passes.
constexpr size_t kMinNetworkNameBytes = 4;
constexpr size_t kMaxNetworkNameBytes = 23;

using Words = std::vector<std::string>;

// Catches the one report of a worker routine.
class ResultCatcher final : public ReportSink {
public:
    // The catcher is the report sink for its whole lifetime and clears it on destruction, so only
    // one catcher may be alive at a time. A second one would take the sink, and the first one's
    // destructor would then leave it without reports.
    ResultCatcher() { SetReportSink(this); }
    ~ResultCatcher() override { SetReportSink(nullptr); }
    ResultCatcher(const ResultCatcher&) = delete;
    ResultCatcher& operator=(const ResultCatcher&) = delete;

    // Keeps only the latest message and wParam but counts every report, so Result can refuse a
    // routine that reported more than once.
    void Send(WindowHandle, ResultMessage message, WParam wParam, LParam) override {
        message_ = message;
        wParam_ = wParam;
        ++reports_;
    }
    // The report's wParam when exactly one report of `message` came.
    std::optional<WParam> Result(ResultMessage message) const {
        // No report, two reports, or one report of another message all yield nullopt, which
        // Succeeded treats as failure.
        if (reports_ != 1 || message_ != message)
            return std::nullopt;
        return wParam_;
    }
    bool Succeeded(ResultMessage message) const { return Result(message) == kReportSuccess; }

private:
    ResultMessage message_{};
    WParam wParam_ = 0;
    int reports_ = 0;
};

// Shows the progress of the running operation on one terminal line.
class ProgressLine {
public:
    // When the error output is not a terminal, no observer is installed, so redirected output gets
    // no escape sequences.
    ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {
        if (!enabled_)
            return;
        SetProgressObserver([this](const Progress& progress) { Show(progress); });
    }
    ~ProgressLine() {
        if (!enabled_)
            return;
        // The observer is removed before the line is cleared because it captures this.
        SetProgressObserver({});
        End();
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Ends the line before other output.
    void End() {
        if (!shown_)
            return;
        // A carriage return followed by erase-to-end-of-line wipes the progress text, so the next
        // output starts on a clean line.
        err_ << "\r\033[K" << std::flush;
        shown_ = false;
    }

private:
    void Show(const Progress& progress) {
        // Each update overwrites the previous one in place. The counts are appended only when the
        // step has a total, e.g. ": 3 of 12".
        err_ << "\r\033[K" << StepText(progress.step);
        if (progress.total > 0)
            err_ << ": " << progress.done << " of " << progress.total;
        err_ << std::flush;
        shown_ = true;
    }
    std::ostream& err_;
    bool enabled_;
    bool shown_ = false;
};

bool FindLocalDevice(std::ostream& err, const CliEnvironment& environment) {
    DeviceModel& model = TheDeviceModel();
    // The scan outcome is stored in the shared model, where the worker routines and later checks
    // read it.
    model.localFound = ScanForLocalDevice() ? 1 : 0;
    if (!model.localFound)
        PrintNoLocalDevice(err, environment);
    return model.localFound != 0;
}

// Reads the local device's block and takes its network key from it.
bool ReadLocalBlock(std::ostream& err) {
    DeviceModel& model = TheDeviceModel();
    if (!ReadParameterBlock(model.localDevice.mac)) {
        err << "ambrel-cli: the parameter block of the local device could not be read\n";
        return false;
    }
    // The key is taken only after a successful read, since it comes from the block just read.
    LoadNetworkKeyFromPib();
    return true;
}

// The device list as the windows build it: the stations that answered their
// version request. Each --remote found there is marked (password accepted)
// with its password; the others are named and left out.
bool MarkRemotes(const std::vector<Remote>& remotes, std::ostream& err) {
    DeviceModel& model = TheDeviceModel();
    // The station table is emptied first, so a failed or partial query leaves no stations from an
    // earlier query.
    model.stationTable = DeviceTable{};
    if (!QueryNetworkInfo(model.localDevice.mac)) {
        err << "ambrel-cli: the local device did not report its stations\n";
        return false;
    }
    QueryStationVersions();
    model.deviceList = DeviceTable{};
    // Only stations that answered the version request are copied, each with its accepted-password
    // flag cleared. As a result, only stations named by --remote end up marked.
    for (size_t i = 0; i < model.stationTable.count && i < kMaxStations; ++i) {
        const DeviceRecord& station = model.stationTable.records[i];
        if (!station.answered)
            continue;
        DeviceRecord& entry = model.deviceList.records[model.deviceList.count++];
        entry = station;
        entry.passwordOk = 0;
    }
    bool allFound = true;
    for (const Remote& remote : remotes) {
        auto begin = model.deviceList.records.begin();
        auto end = begin + model.deviceList.count;
        auto found =
            std::find_if(begin, end, [&](const DeviceRecord& r) { return r.mac == remote.mac; });
        // A --remote missing from the list is reported but does not stop the others. The false
        // result makes the command exit 1 even when the key was set.
        if (found == end) {
            err << "ambrel-cli: " << FormatMac(remote.mac)
                << " is not in the local device's network (or does not answer); left out\n";
            allFound = false;
            continue;
        }
        SetFieldText(found->password, remote.password);
        found->passwordOk = 1;
    }
    return allFound;
}

int SetNetworkCommand(const Words& words, const CliOptions& options, std::ostream& out,
                      std::ostream& err, const CliEnvironment& environment) {
    // Exit code 2 means an error in the command line, found before any device is touched. Exit
    // code 1 means a failure at the device.
    if (words.size() != 2) {
        err << "ambrel-cli: set-network needs one network name\n";
        return 2;
    }
    const std::string& name = words[1];
    int refused = 0;
    const std::optional<std::string> ansiName =
        TypedTextForDevices(name, "network name", options, environment, err, refused);
    if (!ansiName)
        return refused;
    if (ansiName->size() < kMinNetworkNameBytes || ansiName->size() > kMaxNetworkNameBytes) {
        err << "ambrel-cli: a network name has 4 to 23 bytes (in the code page of its "
               "language)\n";
        return 2;
    }
    auto remotes = ParseRemotes(options, err);
    if (!remotes)
        return 2;
    // Remotes are marked only together with --all, so --remote without --all is refused.
    if (!options.all && !remotes->empty()) {
        err << "ambrel-cli: --remote goes with --all\n";
        return 2;
    }
    if (!FindLocalDevice(err, environment))
        return 1;
    DeviceModel& model = TheDeviceModel();
    bool allFound = true;
    if (options.all)
        allFound = MarkRemotes(*remotes, err);
    // The converted name, not the typed one, goes into the key request that the routines read.
    SetFieldText(model.keyRequest.networkName, *ansiName);

    // The catcher is created before the routine and checked after the progress line has gone out
    // of scope, so the line is cleared before any result is printed.
    ResultCatcher result;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        if (options.all) {
            SetNetworkAllThread(nullptr);
        } else {
            SetNetworkLocalThread(nullptr);
        }
    }
    if (!result.Succeeded(ResultMessage::DeviceOpDone)) {
        err << "ambrel-cli: the local device did not take the key of \"" << name << "\"\n";
        return 1;
    }
    out << "local device " << FormatMac(model.localDevice.mac) << " is now in the network \""
        << name << "\"\n";
    // Only entries that both answered and were marked by MarkRemotes are reported as handed the
    // key.
    for (size_t i = 0; i < model.deviceList.count; ++i) {
        const DeviceRecord& entry = model.deviceList.records[i];
        if (entry.answered && entry.passwordOk) {
            out << "remote device " << FormatMac(entry.mac) << " was handed the key\n";
        }
    }
    // Exits 1 when some --remote was left out, even though the local device did change network.
    return allFound ? 0 : 1;
}

int AddDeviceCommand(const Words& words, std::ostream& out, std::ostream& err,
                     const CliEnvironment& environment) {
    if (words.size() != 2) {
        err << "ambrel-cli: add-device needs the device password of the new device\n";
        return 2;
    }
    // The password is checked before any device is searched, so a malformed password never reaches
    // the network.
    if (!CheckPassword(words[1], err))
        return 2;
    if (!FindLocalDevice(err, environment) || !ReadLocalBlock(err))
        return 1;
    DeviceModel& model = TheDeviceModel();
    SetFieldText(model.keyRequest.password, words[1]);
    // Asks for a join by password rather than on the local device alone. The added MAC and the
    // station table are cleared so that their values after the routine show which failure
    // happened.
    model.setKeyByPassword = 1;
    model.setKeyLocal = 0;
    model.addedDeviceMac = MacAddress{};
    model.stationTable = DeviceTable{};

    ResultCatcher result;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        JoinNewDeviceThread(nullptr);
    }
    if (result.Succeeded(ResultMessage::AddDeviceDone)) {
        out << FormatMac(model.addedDeviceMac) << " joined the network\n";
        return 0;
    }
    // A zero MAC with no stations means no device answered the password. A zero MAC with stations
    // means more than one device answered. A nonzero MAC means that device was found but did not
    // join.
    if (IsZeroMac(model.addedDeviceMac) && model.stationTable.count == 0) {
        err << "ambrel-cli: no device with this password joined; the local device is back in "
               "its network\n";
    } else if (IsZeroMac(model.addedDeviceMac)) {
        err << "ambrel-cli: " << static_cast<int>(model.stationTable.count)
            << " devices answered to this password, not one; the local device is back in its "
               "network\n";
    } else {
        err << "ambrel-cli: adding " << FormatMac(model.addedDeviceMac) << " failed\n";
    }
    return 1;
}

int JoinCommand(const Words& words, std::ostream& out, std::ostream& err,
                const CliEnvironment& environment) {
    if (words.size() != 3) {
        err << "ambrel-cli: join needs the MAC address and the device password of the device\n";
        return 2;
    }
    auto mac = CheckMac(words[1], err);
    if (!mac)
        return 2;
    if (!CheckPassword(words[2], err))
        return 2;
    if (!FindLocalDevice(err, environment) || !ReadLocalBlock(err))
        return 1;
    DeviceModel& model = TheDeviceModel();
    // A one-entry device list, selected at index 0, carries the target MAC and password to the
    // routine that passes the key on.
    model.deviceList = DeviceTable{};
    model.deviceList.count = 1;
    DeviceRecord& entry = model.deviceList.records[0];
    entry.mac = *mac;
    SetFieldText(entry.password, words[2]);
    model.selectedDevice = 0;
    model.setKeyLocal = 0;
    model.setKeyByPassword = 0;

    ResultCatcher result;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        JoinListedDeviceThread(nullptr);
    }
    if (!result.Succeeded(ResultMessage::AddDeviceDone)) {
        err << "ambrel-cli: the local device did not pass the key on to " << FormatMac(*mac)
            << "\n";
        return 1;
    }
    // The local device cannot tell whether the device took the key; its
    // stations can.
    model.stationTable = DeviceTable{};
    // The device counts as joined only if a fresh query lists it among the local device's
    // stations. A FindStation result below zero means it is absent.
    if (!QueryNetworkInfo(model.localDevice.mac) || FindStation(*mac) < 0) {
        err << "ambrel-cli: " << FormatMac(*mac)
            << " did not show up in the network: check its password\n";
        return 1;
    }
    out << FormatMac(*mac) << " joined the network\n";
    return 0;
}

int ResetCommand(const Words& words, const CliOptions& options, std::ostream& out,
                 std::ostream& err, const CliEnvironment& environment) {
    if (words.size() != 1) {
        err << "ambrel-cli: reset takes no operand\n";
        return 2;
    }
    auto remotes = ParseRemotes(options, err);
    if (!remotes)
        return 2;
    if (!options.all && !remotes->empty()) {
        err << "ambrel-cli: --remote goes with --all\n";
        return 2;
    }
    DeviceModel& model = TheDeviceModel();
    ResultCatcher result;
    bool allFound = true;
    // With --all, the local device is found here and the remotes are marked before the routine
    // runs. The progress line ends with this block, before results are printed.
    if (options.all) {
        if (!FindLocalDevice(err, environment))
            return 1;
        allFound = MarkRemotes(*remotes, err);
        ProgressLine progress(err, environment.progressOnTerminal);
        FactoryResetAllThread(nullptr);
    } else {
        // Without --all, no scan is run here, so whether a local device was found is read from the
        // model after the routine.
        ProgressLine progress(err, environment.progressOnTerminal);
        FactoryResetLocalThread(nullptr);
    }
    if (!options.all && !model.localFound) {
        PrintNoLocalDevice(err, environment);
        return 1;
    }
    if (!result.Succeeded(ResultMessage::DeviceOpDone)) {
        err << "ambrel-cli: "
            << (options.all ? "not every device confirmed" : "the local device did not confirm")
            << " the factory reset\n";
        return 1;
    }
    out << "factory defaults restored on " << FormatMac(model.localDevice.mac);
    // The --all condition in the loop keeps remotes out of the line when only the local device was
    // reset.
    for (size_t i = 0; i < model.deviceList.count && options.all; ++i) {
        const DeviceRecord& entry = model.deviceList.records[i];
        if (entry.answered && entry.passwordOk)
            out << " and " << FormatMac(entry.mac);
    }
    out << "\n";
    return allFound ? 0 : 1;
}

int RestartCommand(const Words& words, std::ostream& out, std::ostream& err,
                   const CliEnvironment& environment) {
    if (words.size() != 1) {
        err << "ambrel-cli: restart takes no operand\n";
        return 2;
    }
    // Set inside the block, so the progress line is cleared before any message.
    bool confirmed;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        confirmed = RestartLocalThread();
    }
    const DeviceModel& model = TheDeviceModel();
    // The flag the routine left in the model separates "no local device" from "a device that did
    // not confirm".
    if (!model.localFound) {
        PrintNoLocalDevice(err, environment);
        return 1;
    }
    if (!confirmed) {
        err << "ambrel-cli: " << FormatMac(model.localDevice.mac)
            << " did not confirm the restart\n";
        return 1;
    }
    out << FormatMac(model.localDevice.mac) << " is restarting\n";
    return 0;
}

int NetworkCommand(const Words& words, const CliOptions& options, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    if (words.size() != 1) {
        err << "ambrel-cli: network takes no operand (the name goes with --name)\n";
        return 2;
    }
    std::string ansiName;
    // Without --name, an empty name is stored in the model, so only a given name can be matched
    // against the key.
    if (options.name) {
        int refused = 0;
        auto text =
            TypedTextForDevices(*options.name, "network name", options, environment, err, refused);
        if (!text)
            return refused;
        ansiName = *text;
    }
    if (!FindLocalDevice(err, environment) || !ReadLocalBlock(err))
        return 1;
    DeviceModel& model = TheDeviceModel();
    SetFieldText(model.localDevice.networkName, ansiName);
    // Classifies the key that ReadLocalBlock took from the block. The name stored just above is
    // what a named network is matched against.
    const NetworkKeyClass kind = ClassifyNetworkKey();
    if (options.json) {
        // The JSON report takes the typed name, not the converted one, and an empty string when
        // none was given.
        PrintJson(out, NetworkJson(kind, options.name.value_or("")));
        return 0;
    }
    switch (kind) {
        case NetworkKeyClass::DefaultNetwork:
            out << "default network (the key every device has from the factory)\n";
            break;
        case NetworkKeyClass::NamedNetwork:
            out << "the network named \"" << *options.name << "\"\n";
            break;
        case NetworkKeyClass::OtherNetwork:
            out << "another private network"
                << (options.name ? "" : " (give --name NAME to check a network name)") << "\n";
            break;
    }
    // The key is printed in hex for every outcome of the text form.
    out << "key: " << HexText(model.localDevice.networkKey) << "\n";
    return 0;
}

// Joins the eight entries with commas, e.g. {0,0,1,1,2,2,3,3} gives "0,0,1,1,2,2,3,3".
std::string MapText(const std::array<uint8_t, 8>& map) {
    std::string text;
    for (size_t i = 0; i < map.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(map[i]);
    }
    return text;
}

void PrintQos(const QosSettings& qos, std::ostream& out) {
    // Settings equal to a preset are shown as that preset's number; any other settings are shown
    // as custom.
    auto preset = RecognisePreset(qos);
    out << "mode:            " << (preset ? "preset " + std::to_string(*preset) : "custom") << "\n"
        << "vlan map:        " << MapText(qos.vlanPriorityMap) << "\n"
        << "tos map:         " << MapText(qos.tosPriorityMap) << "\n"
        << "vlan:            " << (qos.vlanMapEnabled ? "on" : "off") << "\n"
        << "tos:             " << (qos.tosMapEnabled ? "on" : "off") << "\n"
        << "base priorities: " << static_cast<int>(qos.basePriorities[0]);
    // The first priority is printed before the loop, so commas go only between entries.
    for (size_t i = 1; i < qos.basePriorities.size(); ++i) {
        out << "," << static_cast<int>(qos.basePriorities[i]);
    }
    out << "\n";
}

// Runs the QoS read routine; false (with a message) when it failed.
bool ReadQos(std::ostream& err, const CliEnvironment& environment) {
    ResultCatcher result;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        QosReadThread(nullptr);
    }
    // Only a single QosReadDone report counts. Its wParam separates a read block from a missing
    // device. Anything else, including no report, is treated as a read failure.
    auto code = result.Result(ResultMessage::QosReadDone);
    if (code == kQosRead)
        return true;
    if (code == kQosNoLocalDevice) {
        PrintNoLocalDevice(err, environment);
    } else {
        err << "ambrel-cli: the parameter block of the local device could not be read\n";
    }
    return false;
}

// Parses `text`, the value of `option`, with Parse and stores the value in
// Field of `pending`; false, with the reason on `err`, when `text` is not a
// value of the option.
template <auto Parse, auto Field>
bool ApplyQosOption(const std::string& text, const char* option, QosSettings& pending,
                    std::ostream& err) {
    // Parse writes its own reason to err, naming `option`. Field is a member pointer, so one
    // template serves each map and switch of QosSettings.
    const auto value = Parse(text, option, err);
    if (!value)
        return false;
    pending.*Field = *value;
    return true;
}

// The options of a custom QoS setting, in the order they are checked.
struct QosOption {
    std::optional<std::string> CliOptions::*value;
    const char* name;
    bool (*apply)(const std::string& text, const char* option, QosSettings& pending,
                  std::ostream& err);
};
// The options are checked in this order, so when several values are bad, the first in this list is
// the one reported.
constexpr QosOption kQosOptions[] = {
    {&CliOptions::vlanMap, "--vlan-map", ApplyQosOption<ParseMap, &QosSettings::vlanPriorityMap>},
    {&CliOptions::tosMap, "--tos-map", ApplyQosOption<ParseMap, &QosSettings::tosPriorityMap>},
    {&CliOptions::vlan, "--vlan", ApplyQosOption<ParseSwitch, &QosSettings::vlanMapEnabled>},
    {&CliOptions::tos, "--tos", ApplyQosOption<ParseSwitch, &QosSettings::tosMapEnabled>},
};

// The settings to write: a preset, or the device's settings with the given
// changes. Either way with the base priorities the QoS page writes.
std::optional<QosSettings> PendingQos(const CliOptions& options, const QosSettings& current,
                                      std::ostream& err) {
    if (options.preset) {
        const std::string& text = *options.preset;
        // The value must be exactly one digit below kQosPresetCount. "12" is refused by its length
        // alone, and "-1" by its first character.
        if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + kQosPresetCount) {
            err << "ambrel-cli: --preset is a number from 0 to " << kQosPresetCount - 1 << "\n";
            return std::nullopt;
        }
        return QosPreset(text[0] - '0');
    }
    QosSettings pending = current;
    // The base priorities always come from preset 0, whatever the device had. The options then
    // change only what they name.
    pending.basePriorities = QosPreset(0).basePriorities;
    for (const QosOption& option : kQosOptions) {
        const std::optional<std::string>& text = options.*option.value;
        if (text && !option.apply(*text, option.name, pending, err))
            return std::nullopt;
    }
    return pending;
}

int QosCommand(const Words& words, const CliOptions& options, std::ostream& out, std::ostream& err,
               const CliEnvironment& environment) {
    const bool show = words.size() == 2 && words[1] == "show";
    const bool set = words.size() == 2 && words[1] == "set";
    if (!show && !set) {
        err << "ambrel-cli: qos needs show or set\n";
        return 2;
    }
    // Any of the four custom options counts, and it is mutually exclusive with --preset for set
    // and not allowed at all for show.
    const bool custom = options.vlanMap || options.tosMap || options.vlan || options.tos;
    if (show && (options.preset || custom)) {
        err << "ambrel-cli: qos show takes no options\n";
        return 2;
    }
    if (set && options.preset && custom) {
        err << "ambrel-cli: --preset goes with none of --vlan-map, --tos-map, --vlan, --tos\n";
        return 2;
    }
    if (set && !options.preset && !custom) {
        err << "ambrel-cli: qos set needs --preset N or at least one of --vlan-map, --tos-map, "
               "--vlan, --tos\n";
        return 2;
    }
    DeviceModel& model = TheDeviceModel();
    // The check is run against default settings because each option is parsed from its text alone.
    // The real merge with the device's settings happens after the read.
    if (set) {
        // Check the values before anything goes to the device.
        if (!PendingQos(options, QosSettings{}, err))
            return 2;
    }
    // Both show and set read first, since set needs the current settings in order to change only
    // what the options name.
    if (!ReadQos(err, environment))
        return 1;
    if (show && options.json) {
        PrintJson(out, QosJson(model.currentQos));
        return 0;
    }
    if (show) {
        PrintQos(model.currentQos, out);
        return 0;
    }

    // The dereference relies on the check made before the read: the same option texts already
    // passed PendingQos.
    const QosSettings pending = *PendingQos(options, model.currentQos, err);
    // The lock is held until the function returns, covering both storing into the block and
    // writing it.
    auto lock = LockDeviceOperations();
    // The settings go into the block before the scan. The scan only refreshes localFound and
    // prints the reason when no device is found.
    StoreQosToPib(pending);
    if (!FindLocalDevice(err, environment))
        return 1;
    bool written;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        written = WriteParameterBlock();
    }
    if (!written) {
        err << "ambrel-cli: writing the parameter block failed; the device keeps its settings\n";
        return 1;
    }
    // The model follows the device only after a successful write.
    model.currentQos = pending;
    out << "QoS settings written\n";
    PrintQos(pending, out);
    return 0;
}

// Reads the local device's block, saves it as a backup and prints where;
// the block, or nullopt after a message.
std::optional<std::vector<uint8_t>> BackUpLocalBlock(std::ostream& out, std::ostream& err,
                                                     std::filesystem::path& backup) {
    DeviceModel& model = TheDeviceModel();
    if (!ReadParameterBlock(model.localDevice.mac)) {
        err << "ambrel-cli: the parameter block of the local device could not be read; nothing "
               "was sent\n";
        return std::nullopt;
    }
    // The copy is taken right after the read, so both the backup and the returned block are the
    // device's block before anything is changed.
    auto current = ReadBlockCopy();
    auto saved = SaveBlockBackup(model.localDevice.mac, current, err);
    if (!saved)
        return std::nullopt;
    backup = *saved;
    out << "saved the parameter block of " << FormatMac(model.localDevice.mac) << " to "
        << backup.string() << "\n";
    return current;
}

// Whether `file` may be sent in place of `current`; says why not.
bool BlockMayBeSent(std::span<const uint8_t> file, std::span<const uint8_t> current, bool force,
                    std::ostream& err) {
    // The device generation decides the checks, and it also decides the wording of
    // BlockProblemText.
    const bool second = TheDeviceModel().secondGeneration != 0;
    const BlockProblem problem = CheckBlockForDevice(file, current, second);
    if (problem == BlockProblem::None)
        return true;
    // --force overrides every problem except a block that is too short, which is refused in any
    // case.
    if (force && problem != BlockProblem::TooShort) {
        err << "ambrel-cli: " << BlockProblemText(problem, second) << "; sent as --force asks\n";
        return true;
    }
    err << "ambrel-cli: " << BlockProblemText(problem, second) << "\n";
    return false;
}

int PibReadCommand(const std::string& path, std::ostream& out, std::ostream& err,
                   const CliEnvironment& environment) {
    if (!FindLocalDevice(err, environment))
        return 1;
    DeviceModel& model = TheDeviceModel();
    bool read;
    {
        // The lock and the progress line end with this block, so the file is written after device
        // operations are released.
        auto lock = LockDeviceOperations();
        ProgressLine progress(err, environment.progressOnTerminal);
        read = ReadParameterBlock(model.localDevice.mac);
    }
    if (!read) {
        err << "ambrel-cli: the parameter block of the local device could not be read\n";
        return 1;
    }
    // The length the transfer reported is clamped to the image size, so a larger reported length
    // cannot reach past pibImage.
    const size_t length = std::min<size_t>(model.transfer.totalLength, kPibImageSize);
    // The block holds the network key and the device key: written whole or
    // not at all, readable by its owner only, and a link at the file's place
    // is replaced rather than followed.
    const std::string_view bytes(reinterpret_cast<const char*>(model.pibImage.data()), length);
    // The reason is taken from errno as it stands after WriteFileAtomically fails.
    if (!WriteFileAtomically(path, bytes, LinkAtPath::Replace)) {
        err << "ambrel-cli: cannot write " << path << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    out << "saved " << length << " bytes of the parameter block of "
        << FormatMac(model.localDevice.mac) << " to " << path << "\n";
    return 0;
}

std::optional<std::vector<uint8_t>> ReadBlockFile(const std::string& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) {
        // Reads up to the end of the file, which sets both eof and fail.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // After a full read, eof is set, so only a file that failed to open or a read error is
    // refused. An empty file yields an empty vector here.
    if (!in && !in.eof()) {
        err << "ambrel-cli: cannot read " << path << "\n";
        return std::nullopt;
    }
    if (bytes.size() > kPibImageSize) {
        err << "ambrel-cli: " << path << " is larger than a parameter block (" << kPibImageSize
            << " bytes)\n";
        return std::nullopt;
    }
    return bytes;
}

int PibWriteCommand(const std::string& path, bool force, std::ostream& out, std::ostream& err,
                    const CliEnvironment& environment) {
    // The file is read and its size checked before any device is searched.
    auto file = ReadBlockFile(path, err);
    if (!file)
        return 1;
    if (!FindLocalDevice(err, environment))
        return 1;
    DeviceModel& model = TheDeviceModel();
    // The lock spans the backup, the check and the write, so no other device operation runs
    // between reading the device's block and replacing it.
    auto lock = LockDeviceOperations();
    std::filesystem::path backup;
    auto current = BackUpLocalBlock(out, err, backup);
    if (!current || !BlockMayBeSent(*file, *current, force, err))
        return 1;
    // The device keeps its own MAC address.
    const PibLayout& layout = PibLayoutOf(model.secondGeneration != 0);
    // Copies the 6 bytes at the layout's MAC offset from the device's block into the file's bytes.
    // This comes after BlockMayBeSent, which refuses a too-short block even with --force.
    std::copy(current->begin() + static_cast<ptrdiff_t>(layout.mac),
              current->begin() + static_cast<ptrdiff_t>(layout.mac + 6),
              file->begin() + static_cast<ptrdiff_t>(layout.mac));
    // The file overwrites the start of the model's image, and its size becomes the transfer
    // length. Image bytes past the file's end keep what they held.
    std::copy(file->begin(), file->end(), model.pibImage.begin());
    model.transfer.totalLength = static_cast<uint32_t>(file->size());
    bool written;
    {
        ProgressLine progress(err, environment.progressOnTerminal);
        written = WriteParameterBlock();
    }
    if (!written) {
        err << "ambrel-cli: writing the parameter block failed; the block the device had is "
               "saved in "
            << backup.string() << "\n";
        return 1;
    }
    out << "wrote " << file->size() << " bytes of " << path << " to "
        << FormatMac(model.localDevice.mac) << "\n";
    return 0;
}

int PibCommand(const Words& words, const CliOptions& options, std::ostream& out, std::ostream& err,
               const CliEnvironment& environment) {
    // Exactly two operands are needed: the direction and a file path.
    if (words.size() != 3 || (words[1] != "read" && words[1] != "write")) {
        err << "ambrel-cli: pib needs read FILE or write FILE\n";
        return 2;
    }
    if (words[1] == "read") {
        // RunDeviceCommand lets --force through for any pib command, so read refuses it here.
        if (options.force) {
            err << "ambrel-cli: --force goes with pib write and upgrade only\n";
            return 2;
        }
        return PibReadCommand(words[2], out, err, environment);
    }
    return PibWriteCommand(words[2], options.force, out, err, environment);
}

// Wording for each message of the upgrade file checks and load. A value outside the switch gets
// the general text.
std::string_view UpgradeFileText(UpgradeFileMessage message) {
    switch (message) {
        case UpgradeFileMessage::FirmwarePathEmpty:
            return "no firmware file given";
        case UpgradeFileMessage::ParameterPathEmpty:
            return "no parameter file given";
        case UpgradeFileMessage::FirmwareUnreadable:
            return "the firmware file cannot be opened for reading";
        case UpgradeFileMessage::ParameterFileUnreadable:
            return "the parameter file cannot be opened for reading";
        case UpgradeFileMessage::FirmwareTooLarge:
            return "the firmware file is larger than 2097152 bytes";
        case UpgradeFileMessage::ParameterFileTooLarge:
            return "the parameter file is larger than 1048576 bytes";
        case UpgradeFileMessage::FirmwareNotReadWhole:
            return "the firmware file could not be read whole";
        case UpgradeFileMessage::ParameterFileNotReadWhole:
            return "the parameter file could not be read whole";
    }
    return "the upgrade files cannot be used";
}

// The only caller asks only about problems other than None, which maps to the empty text.
std::string_view ImageProblemText(UpgradeImageProblem problem) {
    switch (problem) {
        case UpgradeImageProblem::None:
            break;
        case UpgradeImageProblem::NoFirmware:
            return "the firmware file is empty";
        case UpgradeImageProblem::ParameterFileShort:
            return "the parameter file is too short to be a parameter block";
        case UpgradeImageProblem::ParameterLength:
            return "the length field of the parameter file does not fit the file";
    }
    return "";
}

int UpgradeCommand(const Words& words, const CliOptions& options, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment) {
    if (words.size() != 3) {
        err << "ambrel-cli: upgrade needs a firmware file and a parameter file\n";
        return 2;
    }
    auto message = [&err](UpgradeFileMessage id) {
        err << "ambrel-cli: " << UpgradeFileText(id) << "\n";
    };
    // The file checks and the load both report through `message`, so each failure gets its own
    // line on err before exit 1.
    auto files = CheckUpgradeFiles(words[1], words[2], message);
    if (!files || !LoadUpgradeFiles(*files, message))
        return 1;
    if (!FindLocalDevice(err, environment))
        return 1;
    DeviceModel& model = TheDeviceModel();
    const bool second = model.secondGeneration != 0;
    const MacAddress mac = model.localDevice.mac;
    // The firmware version is copied before the upgrade, for the "before" line at the end.
    const std::string before(FieldText(model.localDevice.firmwareVersion));
    std::filesystem::path backup;
    auto current = BackUpLocalBlock(out, err, backup);
    // The parameter file is held to the same checks as pib write, against the block just backed
    // up.
    if (!current || !BlockMayBeSent(model.pibFileImage, *current, options.force, err))
        return 1;
    // What the procedure itself needs of the files, --force or not.
    if (auto problem = CheckUpgradeImages(second); problem != UpgradeImageProblem::None) {
        err << "ambrel-cli: " << ImageProblemText(problem) << "; nothing was sent\n";
        return 1;
    }
    const std::string kept = "; the block the device had is saved in " + backup.string() + "\n";

    // One progress line spans both the upgrade and the factory reset. End is called before each
    // message so the line does not run into it.
    ProgressLine progress(err, environment.progressOnTerminal);
    bool upgraded;
    {
        // Scoped so that this catcher is destroyed before the reset's catcher takes the sink.
        ResultCatcher result;
        UpgradeThread(nullptr);
        upgraded = result.Succeeded(ResultMessage::UpgradeDone);
    }
    if (!upgraded) {
        // Only a first-generation device is restarted after a failed upgrade. A second-generation
        // device is left as it is, keeping its firmware, as the message says.
        if (!second)
            RestartLocalThread();
        progress.End();
        err << "ambrel-cli: the upgrade failed"
            << (second ? "; the device keeps its firmware" : "; the device was restarted") << kept;
        return 1;
    }
    // The factory reset after a successful upgrade is part of the command, and its failure still
    // ends with exit 1.
    ResultCatcher reset;
    FactoryResetLocalThread(nullptr);
    progress.End();
    if (!reset.Succeeded(ResultMessage::DeviceOpDone)) {
        err << "ambrel-cli: the upgrade succeeded, but the factory reset that follows it did "
               "not: reset the device (ambrel-cli reset)"
            << kept;
        return 1;
    }
    // Waits up to kUpgradeAnswerBoundMs for the device to answer again. The "after" firmware
    // printed below is whatever the model holds once the device answers.
    if (!WaitUntilDeviceAnswers(kUpgradeAnswerBoundMs, err, environment.progressOnTerminal)) {
        err << "ambrel-cli: " << FormatMac(mac) << " did not answer within "
            << kUpgradeAnswerBoundMs / 1000 << " s after the upgrade" << kept;
        return 1;
    }
    out << "upgraded " << FormatMac(mac) << " (" << model.firmwareImage.size()
        << " bytes of firmware, " << model.pibFileImage.size()
        << " bytes of parameters) and restored its factory defaults\n"
        << "firmware before: " << before << "\n"
        << "firmware after:  " << FieldText(model.localDevice.firmwareVersion) << "\n";
    return 0;
}

}  // namespace

bool IsDeviceCommand(const std::string& command) {
    // The nine commands that RunDeviceCommand dispatches.
    static constexpr std::string_view kCommands[] = {"set-network", "add-device", "join",
                                                     "reset",       "restart",    "network",
                                                     "qos",         "pib",        "upgrade"};
    return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

// Precondition: words is not empty and its first word passes IsDeviceCommand. A name not matched
// below runs upgrade.
int RunDeviceCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                     const CliEnvironment& environment) {
    const Words& words = options.words;
    const std::string& command = words[0];
    // Options are checked against the command before any operand, so a misplaced option exits 2
    // without touching a device.
    const bool takesAll = command == "set-network" || command == "reset";
    if ((options.all || !options.remotes.empty()) && !takesAll) {
        err << "ambrel-cli: --all and --remote go with set-network and reset only\n";
        return 2;
    }
    // pib is let through for both read and write; PibCommand refuses --force with read.
    if (options.force && command != "upgrade" && command != "pib") {
        err << "ambrel-cli: --force goes with pib write and upgrade only\n";
        return 2;
    }
    if (options.name && command != "network") {
        err << "ambrel-cli: --name goes with network only\n";
        return 2;
    }
    const bool qosOptions =
        options.preset || options.vlanMap || options.tosMap || options.vlan || options.tos;
    // qos is let through for show as well; QosCommand refuses these options there.
    if (qosOptions && command != "qos") {
        err << "ambrel-cli: --preset, --vlan-map, --tos-map, --vlan and --tos go with qos set\n";
        return 2;
    }
    if (command == "set-network")
        return SetNetworkCommand(words, options, out, err, environment);
    if (command == "add-device")
        return AddDeviceCommand(words, out, err, environment);
    if (command == "join")
        return JoinCommand(words, out, err, environment);
    if (command == "reset")
        return ResetCommand(words, options, out, err, environment);
    if (command == "restart")
        return RestartCommand(words, out, err, environment);
    if (command == "network")
        return NetworkCommand(words, options, out, err, environment);
    if (command == "qos")
        return QosCommand(words, options, out, err, environment);
    if (command == "pib")
        return PibCommand(words, options, out, err, environment);
    return UpgradeCommand(words, options, out, err, environment);
}

}  // namespace ambrel
