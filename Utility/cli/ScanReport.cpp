#include "ScanReport.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "DeviceModel.h"
#include "Transport.h"

namespace ambrel {

namespace {

// Text from a device as a terminal may show it: a byte outside printable
// ASCII (a control character, an escape sequence's start, half a
// multi-byte character) is written as \xNN, so that a device cannot move
// the cursor, change colours or ring the bell.
std::string TerminalText(std::string_view text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

const char* Generation(const DeviceModel& model) {
    return model.secondGeneration ? "second" : "first";
}

}  // namespace

void PrintScanText(std::ostream& out) {
    const DeviceModel& model = TheDeviceModel();
    const DeviceRecord& local = model.localDevice;
    out << "Local device\n"
        << "  adapter:    " << TerminalText(AdapterName(model.selectedAdapter)) << "\n"
        << "  MAC:        " << FormatMac(local.mac) << "\n"
        << "  chip:       " << TerminalText(FieldText(local.chipLabel)) << "\n"
        << "  generation: " << Generation(model) << "\n"
        << "  firmware:   " << TerminalText(FieldText(local.firmwareVersion)) << "\n";
    const DeviceTable& stations = model.stationTable;
    out << "Stations: " << static_cast<int>(stations.count) << "\n";
    for (int i = 0; i < stations.count; ++i) {
        const DeviceRecord& station = stations.records[static_cast<size_t>(i)];
        out << "  " << FormatMac(station.mac) << "  rate " << static_cast<int>(station.rate)
            << " Mbps";
        if (station.answered) {
            out << "  chip " << TerminalText(FieldText(station.chipLabel)) << "  firmware "
                << TerminalText(FieldText(station.firmwareVersion)) << "\n";
        } else {
            out << "  (did not answer)\n";
        }
    }
}

}  // namespace ambrel
