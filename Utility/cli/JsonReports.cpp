/*
 * Turns the shared device model and a few checked values into JSON objects for the CLI's --json
 * output, and prints them. Small helpers format keys as hex, devices as common objects and byte
 * arrays as number lists. The public builders read the model as the last scan or parameter read
 * left it.
 */
#include "JsonReports.h"

#include "KeyDerivation.h"
#include "MacAddress.h"
#include "NetworkCheck.h"
#include "QosPacking.h"
#include "Transport.h"

namespace ambrel {

namespace {

using nlohmann::json;

// Two uppercase hex digits per byte, high nibble first: byte 0x3A gives 3A.
std::string Hex(const Key16& key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : key) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

json DeviceJson(const DeviceRecord& device) {
    return {{"mac", FormatMac(device.mac)},
            {"chip", std::string(FieldText(device.chipLabel))},
            {"deviceId", device.deviceId},
            {"firmware", std::string(FieldText(device.firmwareVersion))}};
}

// Each byte is added as a number, so a map holding 1,0,0,1 prints as [1,0,0,1] rather than as
// characters.
template <size_t N>
json Numbers(const std::array<uint8_t, N>& values) {
    json list = json::array();
    for (uint8_t value : values)
        list.push_back(value);
    return list;
}

}  // namespace

// Any class other than the two handled leaves the switch and yields JSON null.
json NetworkNameJson(NetworkKeyClass network, const std::string& name) {
    switch (network) {
        case NetworkKeyClass::DefaultNetwork:
            return std::string(kDefaultNetworkPassword);
        case NetworkKeyClass::NamedNetwork:
            return name;
        case NetworkKeyClass::OtherNetwork:
            break;
    }
    return nullptr;
}

json AdaptersJson() {
    const DeviceModel& model = TheDeviceModel();
    json adapters = json::array();
    // The index is the adapter's position in the model, and a zero MAC prints as null.
    for (int i = 0; i < model.adapterCount; ++i) {
        const MacAddress& mac = model.adapters[static_cast<size_t>(i)].mac;
        adapters.push_back({{"index", i},
                            {"name", AdapterName(i)},
                            {"mac", IsZeroMac(mac) ? json(nullptr) : json(FormatMac(mac))}});
    }
    return {{"adapters", adapters}};
}

json ScanJson(std::optional<NetworkKeyClass> network, const std::string& name) {
    const DeviceModel& model = TheDeviceModel();
    json local = DeviceJson(model.localDevice);
    local["adapter"] = AdapterName(model.selectedAdapter);
    local["generation"] = model.secondGeneration ? "second" : "first";
    json stations = json::array();
    // Stops at the smaller of the table's count and kMaxStations, so a count above the table's
    // size never reads past the records.
    for (int i = 0; i < model.stationTable.count && i < static_cast<int>(kMaxStations); ++i) {
        const DeviceRecord& station = model.stationTable.records[static_cast<size_t>(i)];
        json entry = {{"mac", FormatMac(station.mac)},
                      {"rate", station.rate},
                      {"answered", station.answered != 0}};
        // Stations that did not answer carry only mac, rate and answered. For those that did,
        // update adds the device fields and rewrites mac with the same formatted value.
        if (station.answered)
            entry.update(DeviceJson(station));
        stations.push_back(entry);
    }
    json result = {{"local", local}, {"stations", stations}};
    // A null network, meaning the block was not read, makes both network fields null.
    result["network"] = network ? json(NetworkClassName(*network)) : json(nullptr);
    result["networkName"] = network ? NetworkNameJson(*network, name) : json(nullptr);
    return result;
}

json NetworkJson(NetworkKeyClass network, const std::string& name) {
    const DeviceModel& model = TheDeviceModel();
    return {{"mac", FormatMac(model.localDevice.mac)},
            {"network", NetworkClassName(network)},
            {"networkName", NetworkNameJson(network, name)},
            {"key", Hex(model.localDevice.networkKey)}};
}

json QosJson(const QosSettings& qos) {
    // Mode is preset when the settings match a recognised preset, whose value is then given;
    // otherwise mode is custom and preset is null.
    auto preset = RecognisePreset(qos);
    return {{"mode", preset ? "preset" : "custom"},
            {"preset", preset ? json(*preset) : json(nullptr)},
            {"vlanMap", Numbers(qos.vlanPriorityMap)},
            {"tosMap", Numbers(qos.tosPriorityMap)},
            {"vlan", qos.vlanMapEnabled != 0},
            {"tos", qos.tosMapEnabled != 0},
            {"basePriorities", Numbers(qos.basePriorities)}};
}

void PrintJson(std::ostream& out, const json& value) {
    // An indent of -1 gives compact output on one line, and ensure_ascii false keeps non-ASCII
    // text as UTF-8.
    out << value.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace ambrel
