/*
 * Reads the local device's parameter block into pibImage and writes it back, using one request
 * sequence per device generation, and classifies the network key the block holds. Each sequence
 * works through the shared transfer state in the device model. StartTransfer points that state at
 * pibImage and resets its counters. The loops then judge progress only by how each Exchange moves
 * offset and received. ReadParameterBlock sets pibLoaded, and WriteParameterBlock refuses to run
 * without it. A write therefore has to follow a successful read, and it reuses the totalLength
 * that the read left behind.
 */
#include "ParameterBlock.h"

#include <algorithm>
#include <optional>

#include "ByteCursor.h"
#include "Checksum32.h"
#include "DeviceModel.h"
#include "KeyDerivation.h"
#include "ManagementMessage.h"
#include "Progress.h"
#include "Transport.h"

namespace ambrel {

namespace {

// Tick counts passed to Exchange for each kind of request; the commit requests get the largest in
// each generation.
constexpr uint16_t kFirstGenerationReadTicks = 3;
constexpr uint16_t kSecondGenerationReadTicks = 5;
constexpr uint16_t kFirstGenerationWriteTicks = 5;
constexpr uint16_t kFirstGenerationCommitTicks = 10;
constexpr uint16_t kSecondGenerationWriteTicks = 15;
constexpr uint16_t kSecondGenerationCommitTicks = 20;

// Rounds up: with a chunk of 1024, a length of 1025 gives 2, 1024 gives 1 and 0 gives 0.
uint32_t ChunkCount(uint32_t length, uint32_t chunk) {
    return (length + chunk - 1) / chunk;
}

// Points the transfer at the start of pibImage with nothing received. Readers pass the limit they
// expect and writers pass the length that was loaded before.
void StartTransfer(DeviceModel& model, uint16_t chunk, uint32_t totalLength) {
    TransferState& transfer = model.transfer;
    transfer.buffer = model.pibImage;
    transfer.chunkLength = chunk;
    transfer.offset = 0;
    transfer.received = 0;
    transfer.totalLength = totalLength;
    transfer.twoModules = 0;
}

// One read request; the bytes its accepted chunk brought, or nothing when it
// was refused or brought more than was asked.
std::optional<uint32_t> ReadChunk(const MacAddress& mac, MessageType type, uint16_t ticks,
                                  uint8_t operation) {
    TransferState& transfer = TheDeviceModel().transfer;
    const uint32_t before = transfer.offset;
    if (!Exchange(mac, type, ticks, operation).accepted)
        return std::nullopt;
    // Exchange advances the shared offset itself, so the difference is the size of this chunk; an
    // offset going from 2048 to 3072 gives 1024.
    const uint32_t advanced = transfer.offset - before;
    if (advanced > transfer.chunkLength)
        return std::nullopt;
    return advanced;
}

bool ReadFirstGeneration(const MacAddress& mac) {
    DeviceModel& model = TheDeviceModel();
    TransferState& transfer = model.transfer;
    // The preset total only covers the first request; it is replaced by the block's own length
    // field once the first chunk is in.
    StartTransfer(model, kFirstGenerationChunk, kFirstGenerationPibLength);
    bool lengthKnown = false;
    do {
        // The block's length decides the end here, so a chunk that brings
        // nothing would repeat the same request for ever.
        const auto advanced =
            ReadChunk(mac, MessageType::ReadChunk, kFirstGenerationReadTicks, kNoModuleOp);
        if (!advanced || *advanced == 0)
            return false;
        if (!lengthKnown) {
            // The length field arrives with the first chunk. It must fit pibImage and cover this
            // generation's fields, otherwise the loop would aim at an end it can never reach.
            auto length = ByteReader(model.pibImage).Le16(kPibLengthOffset);
            if (!length || *length > kPibImageSize ||
                *length < kFirstGenerationLayout.minimumLength) {
                return false;
            }
            transfer.totalLength = *length;
            lengthKnown = true;
        }
        // The last chunk can carry received past the length, so the min keeps the count from
        // passing the total: with a chunk of 1024, received 3072 and length 2500 gives 3 of 3.
        ReportProgress(
            Step::ReadingParameterBlock,
            ChunkCount(std::min(transfer.received, transfer.totalLength), kFirstGenerationChunk),
            ChunkCount(transfer.totalLength, kFirstGenerationChunk));
    } while (transfer.totalLength > transfer.received);
    return true;
}

bool ReadSecondGeneration(const MacAddress& mac) {
    DeviceModel& model = TheDeviceModel();
    TransferState& transfer = model.transfer;
    // The total here is only an upper bound; the real end is found from a short chunk.
    StartTransfer(model, kSecondGenerationChunk, kSecondGenerationPibLimit);
    const uint32_t chunks = ChunkCount(kSecondGenerationPibLimit, kSecondGenerationChunk);
    bool complete = false;
    // done counts the chunk being requested, so it starts at 1; the trailing empty chunk can take
    // it past chunks, which the min below hides.
    for (uint32_t done = 1;; ++done) {
        // A short chunk ends the block; after a block of whole chunks the
        // device answers the next read with an empty one.
        const auto advanced =
            ReadChunk(mac, MessageType::ModuleOperation, kSecondGenerationReadTicks,
                      static_cast<uint8_t>(ModuleOp::Read));
        // A refused or oversized chunk leaves complete false, so the read fails.
        if (!advanced)
            break;
        ReportProgress(Step::ReadingParameterBlock, std::min(done, chunks), chunks);
        if (*advanced < kSecondGenerationChunk) {
            complete = true;
            break;
        }
    }
    // The received count becomes the block's length even on failure, and WriteParameterBlock later
    // sends exactly this many bytes.
    transfer.totalLength = transfer.received;
    return complete && transfer.received >= kSecondGenerationLayout.minimumLength;
}

bool WriteFirstGeneration(DeviceModel& model) {
    TransferState& transfer = model.transfer;
    const MacAddress mac = model.localDevice.mac;
    // The checksum is recomputed over pibImage before sending, so edits made since the read are
    // covered. This fails when the block's length field exceeds totalLength.
    if (!SetBlockChecksum(std::span<uint8_t>(model.pibImage).first(transfer.totalLength))) {
        return false;
    }
    StartTransfer(model, kFirstGenerationChunk, transfer.totalLength);
    const uint32_t chunks = ChunkCount(transfer.totalLength, kFirstGenerationChunk);
    uint32_t done = 0;
    // do-while: at least one chunk goes out, and the offset check comes after each accepted chunk.
    do {
        if (!Exchange(mac, MessageType::WriteChunk, kFirstGenerationWriteTicks).accepted) {
            return false;
        }
        ReportProgress(Step::WritingParameterBlock, ++done, chunks);
    } while (transfer.offset < transfer.totalLength);
    ReportProgress(Step::CommittingParameterBlock);
    return Exchange(mac, MessageType::Commit, kFirstGenerationCommitTicks).accepted;
}

bool WriteSecondGeneration(DeviceModel& model) {
    TransferState& transfer = model.transfer;
    const MacAddress mac = model.localDevice.mac;
    StartTransfer(model, kSecondGenerationChunk, transfer.totalLength);
    // StartWrite opens the transaction, and only after it is accepted are Write chunks and then
    // Commit sent.
    if (!Exchange(mac, MessageType::ModuleOperation, kSecondGenerationWriteTicks,
                  static_cast<uint8_t>(ModuleOp::StartWrite))
             .accepted) {
        return false;
    }
    const uint32_t chunks = ChunkCount(transfer.totalLength, kSecondGenerationChunk);
    uint32_t done = 0;
    while (transfer.offset < transfer.totalLength) {
        if (!Exchange(mac, MessageType::ModuleOperation, kSecondGenerationWriteTicks,
                      static_cast<uint8_t>(ModuleOp::Write))
                 .accepted) {
            return false;
        }
        ReportProgress(Step::WritingParameterBlock, ++done, chunks);
    }
    ReportProgress(Step::CommittingParameterBlock);
    return Exchange(mac, MessageType::ModuleOperation, kSecondGenerationCommitTicks,
                    static_cast<uint8_t>(ModuleOp::Commit))
        .accepted;
}

}  // namespace

bool ReadParameterBlock(const MacAddress& mac) {
    DeviceModel& model = TheDeviceModel();
    // Cleared before reading, so a failed read leaves a zeroed image and pibLoaded 0, which makes
    // WriteParameterBlock refuse.
    model.pibLoaded = 0;
    model.pibImage.fill(0);
    ReportProgress(Step::ReadingParameterBlock);
    const bool read = model.secondGeneration ? ReadSecondGeneration(mac) : ReadFirstGeneration(mac);
    model.pibLoaded = read ? 1 : 0;
    return read;
}

bool WriteParameterBlock() {
    DeviceModel& model = TheDeviceModel();
    const uint32_t length = model.transfer.totalLength;
    const size_t minimum = PibLayoutOf(model.secondGeneration != 0).minimumLength;
    if (!model.pibLoaded || length > kPibImageSize || length < minimum)
        return false;
    return model.secondGeneration ? WriteSecondGeneration(model) : WriteFirstGeneration(model);
}

// Zeroes the checksum field before summing, so its old value does not count. The new value comes
// from Checksum32 with length/4 as its count: a length of 1000 gives 250, and a length of 1002
// also gives 250. The length must reach past the 4-byte checksum field.
bool SetBlockChecksum(std::span<uint8_t> block) {
    auto length = ByteReader(block).Le16(kPibLengthOffset);
    if (!length || *length > block.size() || *length < kPibChecksumOffset + 4)
        return false;
    ByteWriter out(block);
    out.Le32(kPibChecksumOffset, 0);
    return out.Le32(kPibChecksumOffset, Checksum32(block, *length / 4));
}

void LoadNetworkKeyFromPib() {
    DeviceModel& model = TheDeviceModel();
    const PibLayout& layout = PibLayoutOf(model.secondGeneration != 0);
    // The key is copied only when its 16 bytes fit pibImage; otherwise the local device keeps its
    // previous key.
    auto key = ByteReader(model.pibImage).Bytes(layout.networkKey, 16);
    if (key)
        std::copy(key->begin(), key->end(), model.localDevice.networkKey.begin());
}

NetworkKeyClass ClassifyNetworkKey() {
    DeviceModel& model = TheDeviceModel();
    const Key16 named = DeriveNetworkKey(FieldText(model.localDevice.networkName));
    LoadNetworkKeyFromPib();
    const Key16& key = model.localDevice.networkKey;
    // The default key is tested first, so a network name that derives the default key still yields
    // DefaultNetwork.
    if (key == kDefaultNetworkKey)
        return NetworkKeyClass::DefaultNetwork;
    if (key == named)
        return NetworkKeyClass::NamedNetwork;
    return NetworkKeyClass::OtherNetwork;
}

}  // namespace ambrel
