/*
 * Holds a list of faults and reshapes each device confirmation according to them before it goes
 * out. Apply walks the faults in list order; each one that matches the request type, can alter
 * this confirmation and has finished skipping either sets a flag, adds delay or rewrites a field
 * of its own copy of the confirmation, and then spends one use. After the loop it sends the stray
 * frames first and then the confirmation zero, one or two times. TakeSilent handles silent faults,
 * which Apply never applies. Both calls change the skip and remaining counters of the shared list,
 * so every call affects the ones after it.
 */
#include "FaultPlan.h"

#include <algorithm>
#include <array>

#include "ByteCursor.h"
#include "ManagementMessage.h"

namespace plcsim {

namespace {

using ambrel::ByteReader;
using ambrel::ByteWriter;

// One entry per enumerator, searched in both directions by FaultKindName and ParseFaultKind.
constexpr std::array<std::pair<FaultKind, std::string_view>, 9> kNames{{
    {FaultKind::Drop, "drop"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Duplicate, "duplicate"},
    {FaultKind::CorruptVendor, "corrupt"},
    {FaultKind::WrongStatus, "wrong-status"},
    {FaultKind::WrongOffset, "wrong-offset"},
    {FaultKind::WrongTransaction, "wrong-transaction"},
    {FaultKind::Silent, "silent"},
    {FaultKind::Stray, "stray"},
}};

// Another protocol's EtherType on the same wire (HomePlug 1.0 management).
constexpr uint16_t kOtherEtherType = 0x887B;
// Both stray frames are cut or zero-padded to exactly this length, whatever the size of the
// confirmation.
constexpr size_t kStrayLength = ambrel::kMinFrameLength;

constexpr uint16_t kModuleConfirm = ambrel::ConfirmOf(ambrel::MessageType::ModuleOperation);

// Module-operation confirmations carry their operation code little-endian at offset 29, where
// WriteCommon puts it; the result is empty when it cannot be read.
std::optional<uint16_t> ModuleOperationOf(const std::vector<uint8_t>& frame) {
    return ByteReader(frame).Le16(29);
}

// Where a confirmation carries the chunk offset, if it carries one.
std::optional<size_t> OffsetField(const std::vector<uint8_t>& frame) {
    auto type = ByteReader(frame).Le16(ambrel::header::kType);
    if (!type)
        return std::nullopt;
    if (*type == ambrel::ConfirmOf(ambrel::MessageType::WriteChunk))
        return 25;
    if (*type == ambrel::ConfirmOf(ambrel::MessageType::ReadChunk))
        return 28;
    if (*type == kModuleConfirm) {
        auto op = ModuleOperationOf(frame);
        if (op == static_cast<uint16_t>(ambrel::ModuleOp::Read))
            return 43;
        if (op == static_cast<uint16_t>(ambrel::ModuleOp::Write))
            return 48;
    }
    return std::nullopt;
}

// StartWrite, Write and Commit confirmations echo the transaction id at 37; Read has none, so
// wrong-transaction cannot apply to it.
std::optional<size_t> TransactionField(const std::vector<uint8_t>& frame) {
    auto type = ByteReader(frame).Le16(ambrel::header::kType);
    if (type != kModuleConfirm)
        return std::nullopt;
    auto op = ModuleOperationOf(frame);
    if (op == static_cast<uint16_t>(ambrel::ModuleOp::StartWrite) ||
        op == static_cast<uint16_t>(ambrel::ModuleOp::Write) ||
        op == static_cast<uint16_t>(ambrel::ModuleOp::Commit)) {
        return 37;
    }
    return std::nullopt;
}

// What the stray fault sends ahead of `confirm`, from the same device to
// the same host: a frame of another EtherType, then a management message
// that is no confirmation (the indication of the request's type).
std::vector<std::vector<uint8_t>> StrayFrames(const std::vector<uint8_t>& confirm) {
    // The copy keeps the confirmation's header, so both stray frames appear to come from the same
    // device and go to the same host.
    std::vector<uint8_t> base(confirm.begin(),
                              confirm.begin() + std::min(confirm.size(), kStrayLength));
    base.resize(kStrayLength, 0);
    std::vector<uint8_t> otherProtocol = base;
    ByteWriter(otherProtocol).Be16(ambrel::header::kEtherType, kOtherEtherType);
    std::vector<uint8_t> otherType = base;
    const auto type = ByteReader(base).Le16(ambrel::header::kType).value_or(0);
    // If the type cannot be read, value_or gives 0 and the frame carries type 1.
    ByteWriter(otherType).Le16(ambrel::header::kType, static_cast<uint16_t>(type + 1));
    return {otherProtocol, otherType};
}

// False, leaving the frame unchanged, when the field cannot be read or written.
bool AddOne32(std::vector<uint8_t>& frame, size_t offset) {
    auto value = ByteReader(frame).Le32(offset);
    return value && ByteWriter(frame).Le32(offset, *value + 1);
}

bool Matches(const Fault& fault, uint16_t requestType) {
    // An exhausted fault never matches again; an unset type matches every request.
    if (fault.remaining && *fault.remaining == 0)
        return false;
    return !fault.messageType || *fault.messageType == requestType;
}

// Whether the fault can alter this confirmation at all: a fault that cannot
// is neither applied nor counted.
bool CanApply(const Fault& fault, const std::vector<uint8_t>& confirm) {
    switch (fault.kind) {
        case FaultKind::WrongOffset:
            return OffsetField(confirm).has_value();
        case FaultKind::WrongTransaction:
            return TransactionField(confirm).has_value();
        case FaultKind::CorruptVendor:
        case FaultKind::WrongStatus:
            // Byte 20 must exist for the status; at 22 bytes or more the 16-bit module status also
            // fits.
            return confirm.size() > 21;
        case FaultKind::Silent:
            // Keeps Apply from ever applying or spending a silent fault.
            return false;
        default:
            return true;
    }
}

// Counts one request off the fault's skip; true while it still skips.
bool Skipping(Fault& fault) {
    // Apply calls this only after Matches and CanApply pass, so skip counts only requests the
    // fault could have altered.
    if (fault.skip == 0)
        return false;
    --fault.skip;
    return true;
}

void Spend(Fault& fault, std::string& note) {
    if (fault.remaining)
        --*fault.remaining;
    if (!note.empty())
        note += ',';
    // Notes build up comma-separated, for example "drop,delay".
    note += FaultKindName(fault.kind);
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
    for (const auto& [k, name] : kNames) {
        if (k == kind)
            return name;
    }
    return "?";
}

std::optional<FaultKind> ParseFaultKind(std::string_view name) {
    for (const auto& [kind, text] : kNames) {
        if (text == name)
            return kind;
    }
    return std::nullopt;
}

// The first silent fault with uses left decides. One still skipping loses a skip and the search
// goes on, so a later silent fault can fire on the same call. messageType is never checked.
bool FaultPlan::TakeSilent() {
    for (auto& fault : faults_) {
        if (fault.kind != FaultKind::Silent)
            continue;
        if (fault.remaining && *fault.remaining == 0)
            continue;
        if (Skipping(fault))
            continue;
        if (fault.remaining)
            --*fault.remaining;
        return true;
    }
    return false;
}

std::vector<Reply> FaultPlan::Apply(uint16_t requestType, std::vector<uint8_t> confirm,
                                    std::string& note) {
    bool drop = false;
    bool stray = false;
    // Set rather than incremented, so two duplicate faults still send two copies.
    int copies = 1;
    // Delays add up, for example 100 ms and 50 ms give 150 ms on every reply, stray frames
    // included.
    uint32_t delayMs = 0;
    for (auto& fault : faults_) {
        // Skipping comes last so that a skip is used up only by a request the fault would
        // otherwise have altered.
        if (!Matches(fault, requestType) || !CanApply(fault, confirm) || Skipping(fault))
            continue;
        bool applied = true;
        switch (fault.kind) {
            case FaultKind::Drop:
                drop = true;
                break;
            case FaultKind::Delay:
                delayMs += fault.delayMs;
                break;
            case FaultKind::Duplicate:
                copies = 2;
                break;
            case FaultKind::CorruptVendor:
                // applied turns false if the write fails, and then the fault is not spent.
                applied = ByteWriter(confirm).U8(ambrel::header::kVendor + 2, 0x53);
                break;
            case FaultKind::WrongStatus:
                // The module operation carries a 16-bit status; the others 8 bits.
                applied = ByteReader(confirm).Le16(ambrel::header::kType) == kModuleConfirm
                              ? ByteWriter(confirm).Le16(20, kFaultStatus)
                              : ByteWriter(confirm).U8(20, kFaultStatus);
                break;
            case FaultKind::WrongOffset: {
                auto field = OffsetField(confirm);
                applied = field && AddOne32(confirm, *field);
                break;
            }
            case FaultKind::WrongTransaction: {
                auto field = TransactionField(confirm);
                applied = field && AddOne32(confirm, *field);
                break;
            }
            case FaultKind::Silent:
                applied = false;
                break;
            case FaultKind::Stray:
                stray = true;
                break;
        }
        // A fault is spent and noted only when it actually took effect.
        if (applied)
            Spend(fault, note);
    }
    std::vector<Reply> replies;
    if (stray) {
        // Stray frames are built from the confirmation after the rewrites above, so they share its
        // altered header.
        for (auto& frame : StrayFrames(confirm))
            replies.push_back(Reply{std::move(frame), delayMs});
    }
    // A dropped confirmation still lets the stray frames out.
    if (drop)
        return replies;
    for (int i = 0; i < copies; ++i)
        replies.push_back(Reply{confirm, delayMs});
    return replies;
}

}  // namespace plcsim
