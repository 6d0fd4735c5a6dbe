#include "ScanReport.h"

#include <string>
#include <string_view>

#include "DeviceModel.h"
#include "Transport.h"

namespace ambrel {

namespace {

const char* Generation(const DeviceModel& model) {
    return model.secondGeneration ? "second" : "first";
}

}  // namespace

void PrintScanText(std::ostream& out) {
    const DeviceModel& model = TheDeviceModel();
    const DeviceRecord& local = model.localDevice;
    out << "Local device\n"
        << "  adapter:    " << AdapterName(model.selectedAdapter) << "\n"
        << "  MAC:        " << FormatMac(local.mac) << "\n"
        << "  chip:       " << FieldText(local.chipLabel) << "\n"
        << "  generation: " << Generation(model) << "\n"
        << "  firmware:   " << FieldText(local.firmwareVersion) << "\n";
    const DeviceTable& stations = model.stationTable;
    out << "Stations: " << static_cast<int>(stations.count) << "\n";
    for (int i = 0; i < stations.count; ++i) {
        const DeviceRecord& station = stations.records[static_cast<size_t>(i)];
        out << "  " << FormatMac(station.mac) << "  rate " << static_cast<int>(station.rate)
            << " Mbps";
        if (station.answered) {
            out << "  chip " << FieldText(station.chipLabel) << "  firmware "
                << FieldText(station.firmwareVersion) << "\n";
        } else {
            out << "  (did not answer)\n";
        }
    }
}

}  // namespace ambrel
