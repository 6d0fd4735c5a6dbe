// Feeds arbitrary parameter files to the upgrade's check of its images and
// to the adaptation of the parameter file. The first byte picks the
// generation and whether a firmware image is loaded, the next six are the
// device's MAC address in its current block, the rest is the parameter file.
// Files that pass the check must take the device's MAC address, and a first
// generation file its checksum, without any other byte changing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Checksum32.h"
#include "DeviceModel.h"
#include "ParameterBlock.h"
#include "Upgrade.h"

namespace {

constexpr size_t kMacOffset = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7)
        return 0;
    const bool second = (data[0] & 1) != 0;
    const bool firmware = (data[0] & 2) == 0;

    ambrel::DeviceModel& model = ambrel::TheDeviceModel();
    model.firmwareImage.assign(firmware ? 1 : 0, 0x5A);
    model.pibImage.fill(0);
    std::copy(data + 1, data + 7, model.pibImage.begin() + kMacOffset);
    model.pibFileImage.assign(data + 7, data + size);
    const std::vector<uint8_t> file = model.pibFileImage;

    const ambrel::UpgradeImageProblem problem = ambrel::CheckUpgradeImages(second);
    if (!firmware && problem != ambrel::UpgradeImageProblem::NoFirmware)
        std::abort();
    if (!ambrel::KeepDeviceMac(model.pibImage, model.pibFileImage)) {
        // Refused only when the file cannot hold the address, and then untouched.
        if (file.size() >= kMacOffset + 6 || model.pibFileImage != file ||
            problem == ambrel::UpgradeImageProblem::None) {
            std::abort();
        }
        return 0;
    }
    if (!std::equal(data + 1, data + 7, model.pibFileImage.begin() + kMacOffset))
        std::abort();
    if (problem != ambrel::UpgradeImageProblem::None || second)
        return 0;

    // A first generation file that passed the check can always be summed.
    if (!ambrel::SetBlockChecksum(model.pibFileImage))
        std::abort();
    const size_t length = static_cast<size_t>(model.pibFileImage[4] | model.pibFileImage[5] << 8);
    if (ambrel::Checksum32(model.pibFileImage, length / 4) != 0)
        std::abort();
    for (size_t i = 0; i < file.size(); ++i) {
        const bool patched =
            (i >= kMacOffset && i < kMacOffset + 6) ||
            (i >= ambrel::kPibChecksumOffset && i < ambrel::kPibChecksumOffset + 4);
        if (!patched && model.pibFileImage[i] != file[i])
            std::abort();
    }
    return 0;
}
