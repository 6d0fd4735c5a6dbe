#pragma once

#include <ostream>

namespace ambrel {

// What a scan found, from the device model: the local device and then each
// station, as text for people (what a device sent shown with its control
// characters written out, never raw); JsonReports has the JSON.
void PrintScanText(std::ostream& out);

}  // namespace ambrel
