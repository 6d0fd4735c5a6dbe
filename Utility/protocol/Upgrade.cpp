/*
 * Sends firmware and a parameter file to the local device in its generation's request sequence,
 * after checking the loaded images. Each module is sent by pointing the shared transfer state at
 * an image with StartTransfer, then repeating Exchange until the offset reaches the image size,
 * with progress reported per chunk. TransferRestorer puts the transfer back on pibImage with its
 * earlier total on every exit. The parameter file is changed in place first: it receives the MAC
 * from pibImage and, for the first generation, a new checksum.
 */
#include "Upgrade.h"

#include <algorithm>

#include "ByteCursor.h"
#include "DeviceModel.h"
#include "ManagementMessage.h"
#include "ParameterBlock.h"
#include "Progress.h"
#include "Transport.h"

namespace ambrel {

namespace {

constexpr uint16_t kFirstGenerationWriteTicks = 15;
constexpr uint16_t kFinishTicks = 1;
constexpr uint16_t kStartWriteTicks = 15;
constexpr uint16_t kSecondGenerationWriteTicks = 100;
constexpr uint16_t kCommitTicks = 20;
constexpr size_t kMacOffset = 12;

// With a chunk of 1024, a 1 MiB image gives 1024 chunks, and one extra byte makes 1025.
uint32_t ChunkCount(size_t length, uint32_t chunk) {
    return static_cast<uint32_t>((length + chunk - 1) / chunk);
}

// Puts the transfer back on pibImage with its previous total length, however
// the procedure ends, so it never points into an image that is replaced later.
class TransferRestorer {
public:
    TransferRestorer() : model_(TheDeviceModel()), totalLength_(model_.transfer.totalLength) {}
    ~TransferRestorer() {
        model_.transfer.buffer = model_.pibImage;
        model_.transfer.totalLength = totalLength_;
    }
    TransferRestorer(const TransferRestorer&) = delete;
    TransferRestorer& operator=(const TransferRestorer&) = delete;

private:
    DeviceModel& model_;
    uint32_t totalLength_;
};

// Unlike the parameter-block version, this leaves received and totalLength alone; callers set
// totalLength themselves where needed.
void StartTransfer(std::span<uint8_t> buffer, uint16_t chunk, uint32_t twoModules) {
    TransferState& transfer = TheDeviceModel().transfer;
    transfer.buffer = buffer;
    transfer.chunkLength = chunk;
    transfer.offset = 0;
    transfer.twoModules = twoModules;
}

// Sends chunks until the offset reaches `length`.
bool SendModule(const MacAddress& mac, MessageType type, uint16_t ticks, uint8_t operation,
                size_t length, uint16_t chunk, Step step) {
    // The loop ends on the offset that Exchange advances, not on the chunk count, which serves
    // only as the progress total.
    const TransferState& transfer = TheDeviceModel().transfer;
    const uint32_t chunks = ChunkCount(length, chunk);
    uint32_t done = 0;
    do {
        if (!Exchange(mac, type, ticks, operation).accepted)
            return false;
        ReportProgress(step, ++done, chunks);
    } while (transfer.offset < length);
    return true;
}

}  // namespace

bool KeepDeviceMac(std::span<const uint8_t> deviceBlock, std::span<uint8_t> parameterFile) {
    auto mac = ByteReader(deviceBlock).Bytes(kMacOffset, 6);
    return mac && ByteWriter(parameterFile).Bytes(kMacOffset, *mac);
}

UpgradeImageProblem CheckUpgradeImages(bool secondGeneration) {
    const DeviceModel& model = TheDeviceModel();
    if (model.firmwareImage.empty())
        return UpgradeImageProblem::NoFirmware;
    if (model.pibFileImage.size() < kMacOffset + 6)
        return UpgradeImageProblem::ParameterFileShort;
    if (!secondGeneration) {
        // The length field is checked only for the first generation, since only there is the
        // checksum recomputed from it; a 2000-byte file stating 2400 fails, as does one stating
        // fewer than 18 bytes.
        auto length = ByteReader(model.pibFileImage).Le16(kPibLengthOffset);
        if (!length || *length > model.pibFileImage.size() || *length < kMacOffset + 6) {
            return UpgradeImageProblem::ParameterLength;
        }
    }
    return UpgradeImageProblem::None;
}

bool UpgradeFirstGeneration(const MacAddress& mac) {
    DeviceModel& model = TheDeviceModel();
    if (CheckUpgradeImages(false) != UpgradeImageProblem::None)
        return false;
    TransferRestorer restorer;
    TransferState& transfer = model.transfer;

    // twoModules is 1 for the firmware, 0 for the parameter file and 1 again for the finishing
    // request.
    StartTransfer(model.firmwareImage, kFirstGenerationChunk, 1);
    if (!SendModule(mac, MessageType::WriteChunk, kFirstGenerationWriteTicks, kNoModuleOp,
                    model.firmwareImage.size(), kFirstGenerationChunk, Step::SendingFirmware)) {
        return false;
    }

    // The MAC is copied before the checksum is set, so the checksum covers the new MAC bytes; the
    // length check in CheckUpgradeImages makes sure the sum reaches them.
    if (!KeepDeviceMac(model.pibImage, model.pibFileImage) || !SetBlockChecksum(model.pibFileImage))
        return false;
    StartTransfer(model.pibFileImage, kFirstGenerationChunk, 0);
    // Overrides the total that the restorer saved; its destructor puts the old one back.
    transfer.totalLength = static_cast<uint32_t>(model.pibFileImage.size());
    if (!SendModule(mac, MessageType::WriteChunk, kFirstGenerationWriteTicks, kNoModuleOp,
                    model.pibFileImage.size(), kFirstGenerationChunk, Step::SendingParameterFile)) {
        return false;
    }

    ReportProgress(Step::FinishingUpgrade);
    transfer.twoModules = 1;
    return Exchange(mac, MessageType::FinishUpgrade, kFinishTicks).accepted;
}

bool UpgradeSecondGeneration(const MacAddress& mac) {
    DeviceModel& model = TheDeviceModel();
    if (CheckUpgradeImages(true) != UpgradeImageProblem::None)
        return false;
    TransferRestorer restorer;
    TransferState& transfer = model.transfer;

    if (!KeepDeviceMac(model.pibImage, model.pibFileImage))
        return false;
    // twoModules is 1 only while StartWrite announces the transaction; it drops to 0 for the
    // parameter file's chunks.
    StartTransfer(model.pibFileImage, kSecondGenerationChunk, 1);
    transfer.totalLength = static_cast<uint32_t>(model.pibFileImage.size());
    ReportProgress(Step::SendingParameterFile);
    if (!Exchange(mac, MessageType::ModuleOperation, kStartWriteTicks,
                  static_cast<uint8_t>(ModuleOp::StartWrite))
             .accepted) {
        return false;
    }

    constexpr uint8_t kWrite = static_cast<uint8_t>(ModuleOp::Write);
    transfer.twoModules = 0;
    if (!SendModule(mac, MessageType::ModuleOperation, kSecondGenerationWriteTicks, kWrite,
                    model.pibFileImage.size(), kSecondGenerationChunk,
                    Step::SendingParameterFile)) {
        return false;
    }
    // The offset is reset for the firmware without a new StartWrite, so both modules go in the one
    // transaction opened above.
    StartTransfer(model.firmwareImage, kSecondGenerationChunk, 1);
    if (!SendModule(mac, MessageType::ModuleOperation, kSecondGenerationWriteTicks, kWrite,
                    model.firmwareImage.size(), kSecondGenerationChunk, Step::SendingFirmware)) {
        return false;
    }

    ReportProgress(Step::FinishingUpgrade);
    transfer.twoModules = 1;
    return Exchange(mac, MessageType::ModuleOperation, kCommitTicks,
                    static_cast<uint8_t>(ModuleOp::Commit))
        .accepted;
}

}  // namespace ambrel
