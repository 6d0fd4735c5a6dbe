/*
 * Runs repeated scans for the watch command. Options are checked and the names remembered in
 * config.ini are loaded once. Each pass pauses (except before the first), scans into the shared
 * device model, prints each station and optionally rewrites a Prometheus text file. PrintStations
 * and PrometheusText read whatever ScanOnce last left in TheDeviceModel, so they follow it in
 * every pass, and adapters are closed after each pass.
 */
#include "Watch.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "Clock.h"
#include "DeviceModel.h"
#include "Discovery.h"
#include "IniFile.h"
#include "JsonReports.h"
#include "NetworkCheck.h"
#include "TextFormats.h"
#include "Transport.h"

namespace ambrel {

namespace {

// Pauses look for a stop every 100 ms, so a stop ends a long interval within about that time.
constexpr uint32_t kStopCheckMs = 100;

// A label value: printable ASCII, with backslash, quote and line breaks
// escaped; other bytes (a name in a legacy code page) become '?'.
std::string LabelValue(std::string_view text) {
    std::string value;
    for (unsigned char c : text) {
        // Escapes backslash, double quote and line feed as the Prometheus exposition format asks
        // of label values; a"b becomes a\"b, and a tab or CR becomes '?'.
        if (c == '\\' || c == '"') {
            value += '\\';
            value += static_cast<char>(c);
        } else if (c == '\n') {
            value += "\\n";
        } else {
            value += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
    }
    return value;
}

std::optional<uint32_t> ParseSeconds(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // Accepts fractions but refuses trailing text, infinity, NaN, negative values and anything
    // beyond a day; "2.5" gives 2500 ms after rounding.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 86400) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::lround(seconds * 1000));
}

std::optional<uint64_t> ParseCount(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(text.c_str(), &end, 10);
    // strtoull would wrap a leading minus into a huge count, so text starting with '-' is refused,
    // as is 0.
    if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-' || count == 0)
        return std::nullopt;
    return count;
}

// One scan into the device model: the local device, its stations and their
// versions, the network its key belongs to.
bool ScanOnce(std::optional<NetworkKeyClass>& network) {
    DeviceModel& model = TheDeviceModel();
    // Stations are cleared and the network reset first, so a scan that finds no local device shows
    // nothing from the previous scan.
    model.stationTable = DeviceTable{};
    model.localFound = ScanForLocalDevice() ? 1 : 0;
    network.reset();
    if (!model.localFound)
        return false;
    // Station versions are asked for only when the network query succeeds.
    if (QueryNetworkInfo(model.localDevice.mac))
        QueryStationVersions();
    network = CheckLocalNetwork("");
    return true;
}

void PrintStations(std::ostream& out, bool json, const std::map<MacAddress, std::string>& names) {
    const DeviceModel& model = TheDeviceModel();
    const std::string time = UtcText("%Y-%m-%dT%H:%M:%SZ");
    // Bounded by kMaxStations as well as the count, so a count larger than the table never indexes
    // past it.
    for (int i = 0; i < model.stationTable.count && i < static_cast<int>(kMaxStations); ++i) {
        const DeviceRecord& station = model.stationTable.records[static_cast<size_t>(i)];
        auto named = names.find(station.mac);
        if (json) {
            PrintJson(out, {{"time", time},
                            {"mac", FormatMac(station.mac)},
                            {"name", named == names.end() ? nlohmann::json(nullptr)
                                                          : nlohmann::json(named->second)},
                            {"rate", station.rate},
                            {"answered", station.answered != 0}});
        } else {
            out << time << "  " << FormatMac(station.mac) << "  "
                << (named == names.end() ? "-" : named->second) << "  "
                << static_cast<int>(station.rate) << " Mbps  "
                << (station.answered ? "answered" : "silent") << "\n";
        }
    }
    out << std::flush;
}

// Sleeps `ms` in short steps; false when a stop was asked for meanwhile.
bool PauseUnlessStopped(uint32_t ms, const CliEnvironment& environment) {
    // With 250 ms it sleeps 100, 100 and then 50; the check after the loop catches a stop during
    // the last step.
    for (uint32_t slept = 0; slept < ms; slept += kStopCheckMs) {
        if (environment.stopRequested && environment.stopRequested())
            return false;
        SleepMs(std::min(kStopCheckMs, ms - slept));
    }
    return !(environment.stopRequested && environment.stopRequested());
}

}  // namespace

std::map<MacAddress, std::string> RememberedNames(const std::string& configPath) {
    std::map<MacAddress, std::string> names;
    auto file = IniDocument::Load(configPath);
    // A missing or unreadable file gives an empty map, so names stay optional.
    if (!file)
        return names;
    // Clamped to 0..256, so a damaged count cannot make the loop run long.
    const int count = std::clamp(file->GetInt("GLOBAL", "deviceNum", 0), 0, 256);
    for (int i = 0; i < count; ++i) {
        const std::string section = "Device" + std::to_string(i);
        auto mac = ParseMac(file->GetString(section, "MAC", ""));
        const std::string name = file->GetString(section, "Name", "");
        // Sections with an unparsable MAC or an empty name are skipped; for a MAC listed twice,
        // emplace keeps the first name.
        if (mac && !name.empty())
            names.emplace(*mac, name);
    }
    return names;
}

std::string PrometheusText(bool found, std::optional<NetworkKeyClass> network,
                           const std::map<MacAddress, std::string>& names) {
    const DeviceModel& model = TheDeviceModel();
    std::string text =
        "# HELP ambrel_scan_success Whether the last scan found the local powerline device.\n"
        "# TYPE ambrel_scan_success gauge\n"
        "ambrel_scan_success " +
        std::string(found ? "1" : "0") + "\n";
    // Only the success gauge is written when no device answered, so series from an earlier scan
    // vanish from the file.
    if (!found)
        return text;
    const DeviceRecord& local = model.localDevice;
    text +=
        "# HELP ambrel_local_device_info The powerline device plugged into this computer.\n"
        "# TYPE ambrel_local_device_info gauge\n"
        "ambrel_local_device_info{mac=\"" +
        FormatMac(local.mac) + "\",chip=\"" + LabelValue(FieldText(local.chipLabel)) +
        "\",firmware=\"" + LabelValue(FieldText(local.firmwareVersion)) + "\",network=\"" +
        std::string(network ? NetworkClassName(*network) : "unknown") + "\"} 1\n";
    // Rates and answers are gathered in separate strings because the exposition format wants all
    // samples of one metric together after its HELP and TYPE lines.
    std::string rates =
        "# HELP ambrel_station_rate_mbps Rate towards the station as the local device reports "
        "it, in Mbit/s.\n"
        "# TYPE ambrel_station_rate_mbps gauge\n";
    std::string answered =
        "# HELP ambrel_station_answered Whether the station answered its version request.\n"
        "# TYPE ambrel_station_answered gauge\n";
    for (int i = 0; i < model.stationTable.count && i < static_cast<int>(kMaxStations); ++i) {
        const DeviceRecord& station = model.stationTable.records[static_cast<size_t>(i)];
        auto named = names.find(station.mac);
        std::string labels = "{mac=\"" + FormatMac(station.mac) + "\"";
        if (named != names.end())
            labels += ",name=\"" + LabelValue(named->second) + "\"";
        labels += "}";
        rates += "ambrel_station_rate_mbps" + labels + " " + std::to_string(station.rate) + "\n";
        answered += "ambrel_station_answered" + labels + " " +
                    std::string(station.answered ? "1" : "0") + "\n";
    }
    return text + rates + answered;
}

int WatchCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                 const CliEnvironment& environment) {
    // Usage errors return 2 and a failed file write returns 1; otherwise the result is 0 when any
    // scan found a device and 1 when none did.
    if (options.words.size() != 1) {
        err << "ambrel-cli: watch takes no operand\n";
        return 2;
    }
    uint32_t intervalMs = kDefaultWatchIntervalMs;
    if (options.interval) {
        auto parsed = ParseSeconds(*options.interval);
        if (!parsed || *parsed < environment.minimumWatchIntervalMs) {
            // The minimum comes from the environment and is shown in seconds: 2000 ms prints 2.
            err << "ambrel-cli: --interval is a number of seconds, at least "
                << environment.minimumWatchIntervalMs / 1000.0 << "\n";
            return 2;
        }
        intervalMs = *parsed;
    }
    std::optional<uint64_t> count;
    if (options.count) {
        count = ParseCount(*options.count);
        if (!count) {
            err << "ambrel-cli: --count is a whole number of scans, at least 1\n";
            return 2;
        }
    }
    // Relative to the working directory, and loaded once for the whole watch.
    const auto names = RememberedNames("config.ini");
    bool everFound = false;
    for (uint64_t scan = 0; !count || scan < *count; ++scan) {
        // There is no pause before the first scan. Without --count the loop ends only on a stop or
        // a failed write.
        if (scan > 0 && !PauseUnlessStopped(intervalMs, environment))
            break;
        std::optional<NetworkKeyClass> network;
        const bool found = ScanOnce(network);
        everFound = everFound || found;
        if (found) {
            PrintStations(out, options.json, names);
        } else {
            err << "ambrel-cli: " << UtcText("%Y-%m-%dT%H:%M:%SZ")
                << ": no local powerline device answered\n";
        }
        if (options.textfile) {
            // Written even when nothing was found, so the file shows ambrel_scan_success 0.
            const std::string text = PrometheusText(found, network, names);
            // Read by the node exporter, which runs as a user of its own;
            // the figures are no secret.
            if (!WriteFileAtomically(*options.textfile, text, LinkAtPath::Replace, 0644)) {
                err << "ambrel-cli: cannot write " << *options.textfile << ": "
                    << std::strerror(errno) << "\n";
                // Adapters are closed before this return too, as at the end of every pass.
                CloseAdapters();
                return 1;
            }
        }
        CloseAdapters();
        // A stop seen here ends the watch without starting another pause.
        if (environment.stopRequested && environment.stopRequested())
            break;
    }
    return everFound ? 0 : 1;
}

}  // namespace ambrel
