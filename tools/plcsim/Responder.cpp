/*
 * Turns one received frame into the reply frames the simulated network sends back, possibly none.
 * Handle quietly drops anything that is not a management frame with the vendor id, frames sent by
 * simulated devices, and confirmations. Every remaining request is logged after the frame check,
 * the silent fault, routing and the type's handler; faults may then change or multiply the
 * confirmation. Record passes each log record to the optional sink and keeps it only when keepLog_
 * is set.
 */
#include "Responder.h"

#include <algorithm>

#include "Exchange.h"
#include "RequestCheck.h"

namespace plcsim {

namespace {

using ambrel::MessageType;

// Which device a request reaches, or why none does.
struct Route {
    SimDevice* device = nullptr;
    std::string whyNot;
};

// Order matters: the local device's silence is checked first, so every request fails while it
// restarts. An unknown destination is 'no such device' whether or not the local device is silent.
// A station answers only when it shares the local device's network key.
Route RouteOf(Network& network, const ambrel::MacAddress& destination, uint64_t nowMs) {
    SimDevice& local = network.Local();
    const bool toLocal =
        destination == ambrel::kLocalManagementAddress || destination == local.Mac();
    // Everything goes through the local device: while it restarts, nothing
    // answers.
    if (local.IsSilent(nowMs)) {
        return {nullptr, toLocal || network.IsSimulated(destination)
                             ? "not answered: local device restarting"
                             : "ignored: no such device"};
    }
    if (toLocal)
        return {&local, {}};
    SimDevice* station = network.Find(destination);
    if (station == nullptr)
        return {nullptr, "ignored: no such device"};
    if (station->NetworkKey() != local.NetworkKey()) {
        return {nullptr, "not answered: station is in another network"};
    }
    if (station->IsSilent(nowMs))
        return {nullptr, "not answered: station restarting"};
    return {station, {}};
}

// Each known type goes to its handler; a value outside the enum gets no confirmation.
Outcome Dispatch(Exchange& exchange) {
    switch (static_cast<MessageType>(exchange.request.type)) {
        case MessageType::Version:
            return HandleVersion(exchange);
        case MessageType::Restart:
            return HandleRestart(exchange);
        case MessageType::WriteChunk:
            return HandleWriteChunk(exchange);
        case MessageType::ReadChunk:
            return HandleReadChunk(exchange);
        case MessageType::Commit:
            return HandleCommit(exchange);
        case MessageType::NetworkInfo:
            return HandleNetworkInfo(exchange);
        case MessageType::SetKey:
            return HandleSetKey(exchange);
        case MessageType::FactoryDefaults:
            return HandleFactoryDefaults(exchange);
        case MessageType::FinishUpgrade:
            return HandleFinishUpgrade(exchange);
        case MessageType::ModuleOperation:
            return HandleModuleOperation(exchange);
    }
    return {{}, "not answered: unknown message type"};
}

}  // namespace

std::vector<Reply> Responder::Handle(std::span<const uint8_t> frame, uint64_t nowMs) {
    Request request(frame);
    const auto& in = request.reader;
    // Wrong EtherType, wrong vendor or a truncated header is dropped without a log record.
    if (in.Be16(ambrel::header::kEtherType) != ambrel::kEtherTypeManagement)
        return {};
    auto vendor = in.Bytes(ambrel::header::kVendor, ambrel::kVendorId.size());
    if (!vendor || !std::equal(vendor->begin(), vendor->end(), ambrel::kVendorId.begin())) {
        return {};
    }
    auto destination = in.Bytes(ambrel::header::kDestination, 6);
    auto source = in.Bytes(ambrel::header::kSource, 6);
    auto type = in.Le16(ambrel::header::kType);
    if (!destination || !source || !type)
        return {};
    std::copy(destination->begin(), destination->end(), request.destination.begin());
    std::copy(source->begin(), source->end(), request.source.begin());
    request.type = *type;
    // Our own confirmations, seen again on the wire, and confirmations from
    // anyone else are not requests.
    if (network_.IsSimulated(request.source) || (request.type & 1) != 0)
        return {};

    LogRecord record{nowMs, request.type, std::nullopt, request.destination, request.source, {}};
    if (request.type == static_cast<uint16_t>(MessageType::ModuleOperation)) {
        // For logging only; left unset when the frame is too short to hold byte 25.
        record.operation = in.Le16(25);
    }
    if (std::string why = CheckRequestFrame(request); !why.empty()) {
        record.summary = std::move(why);
        Record(std::move(record));
        return {};
    }
    // Reached only by requests that passed the frame check.
    if (network_.faults.TakeSilent()) {
        record.summary = "not answered: silent (fault)";
        Record(std::move(record));
        return {};
    }
    Route route = RouteOf(network_, request.destination, nowMs);
    if (route.device == nullptr) {
        record.summary = route.whyNot;
        Record(std::move(record));
        return {};
    }
    Exchange exchange{network_, *route.device, request, nowMs};
    Outcome outcome = Dispatch(exchange);
    record.summary = std::move(outcome.summary);
    std::vector<Reply> replies;
    // Faults act only when the handler produced a confirmation; what they did is appended to the
    // summary.
    if (!outcome.confirm.empty()) {
        std::string note;
        replies = network_.faults.Apply(request.type, std::move(outcome.confirm), note);
        if (!note.empty())
            record.summary += " [fault " + note + "]";
    }
    Record(std::move(record));
    return replies;
}

// The sink sees every record even when keepLog_ is off.
void Responder::Record(LogRecord record) {
    if (sink_)
        sink_(record);
    if (keepLog_)
        log_.push_back(std::move(record));
}

}  // namespace plcsim
