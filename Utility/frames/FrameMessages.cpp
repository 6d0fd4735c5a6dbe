/*
 * Turns request and reply messages into length-prefixed bytes and back. Encode runs a visitor over
 * the Request or Reply variant, and Builder writes a kind byte and the fields after a four-byte
 * placeholder that Finish fills with the body length. ParseRequest and ParseReply read a body
 * through Parser, checking every read, and refuse an unknown kind, bad fields or trailing bytes.
 * MessageStream gathers bytes from a stream and uses FrameAt to hand out each body once it is
 * whole.
 */
#include "FrameMessages.h"

#include "ByteCursor.h"

namespace ambrel::frames {

namespace {

class Builder {
public:
    // Bytes 0 to 3 receive the length in Finish; byte 4 is the kind.
    explicit Builder(Kind kind) { bytes_ = {0, 0, 0, 0, static_cast<uint8_t>(kind)}; }

    Builder& U8(uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    Builder& Le16(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    Builder& Bytes(std::span<const uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A text of at most `limit` bytes behind its one-byte length.
    Builder& ShortText(std::string_view text, size_t limit) {
        // A longer text is cut to `limit` bytes rather than refused.
        text = text.substr(0, limit);
        U8(static_cast<uint8_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    std::vector<uint8_t> Finish() {
        // The length excludes the prefix: a Hello body is 3 bytes, the kind plus two version
        // bytes, so 3 is written in front.
        const uint32_t length = static_cast<uint32_t>(bytes_.size() - kLengthPrefix);
        ByteWriter(bytes_).Le32(0, length);
        // bytes_ is moved out, so each Builder yields one message.
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
};

// Reads a body front to back; every read is checked, and Finished() tells
// whether the body held exactly what was read.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> body) : reader_(body) {}

    std::optional<uint8_t> U8() {
        // The offset advances even when a read runs past the end, so afterwards Finished is false
        // and Remaining is 0.
        auto value = reader_.U8(offset_);
        offset_ += 1;
        return value;
    }
    std::optional<uint16_t> Le16() {
        auto value = reader_.Le16(offset_);
        offset_ += 2;
        return value;
    }
    std::optional<std::span<const uint8_t>> Bytes(size_t count) {
        auto value = reader_.Bytes(offset_, count);
        offset_ += count;
        return value;
    }
    std::span<const uint8_t> Rest() {
        // value_or covers an offset already past the end, giving an empty span.
        auto value = reader_.Bytes(offset_, Remaining()).value_or(std::span<const uint8_t>{});
        offset_ = reader_.Size();
        return value;
    }
    std::optional<std::string> ShortText() {
        auto length = U8();
        if (!length)
            return std::nullopt;
        // The length byte allows at most 255 bytes; their content is taken as it is.
        auto bytes = Bytes(*length);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
    size_t Remaining() const { return offset_ <= reader_.Size() ? reader_.Size() - offset_ : 0; }
    bool Finished() const { return offset_ == reader_.Size(); }

private:
    ByteReader reader_;
    size_t offset_ = 0;
};

template <typename T>
std::optional<T> Whole(Parser& parser, std::optional<T> value) {
    // Refuses a body with bytes left after its fields, so a Hello with a third byte does not
    // parse.
    if (!value || !parser.Finished())
        return std::nullopt;
    return value;
}

bool Known(Reason reason) {
    // Any value from Malformed to TooManyHandles inclusive counts as known, by the enum's numeric
    // order; others make a Refused reply unparsable.
    return reason >= Reason::Malformed && reason <= Reason::TooManyHandles;
}

}  // namespace

std::vector<uint8_t> Encode(const Request& request) {
    struct Visitor {
        std::vector<uint8_t> operator()(const Hello& m) {
            return Builder(Kind::Hello).Le16(m.version).Finish();
        }
        std::vector<uint8_t> operator()(const ListDevices&) {
            return Builder(Kind::ListDevices).Finish();
        }
        std::vector<uint8_t> operator()(const Open& m) {
            return Builder(Kind::Open).U8(m.device).Finish();
        }
        std::vector<uint8_t> operator()(const Filter& m) {
            return Builder(Kind::Filter).U8(m.handle).Finish();
        }
        std::vector<uint8_t> operator()(const Send& m) {
            return Builder(Kind::Send).U8(m.handle).Bytes(m.frame).Finish();
        }
        std::vector<uint8_t> operator()(const Close& m) {
            return Builder(Kind::Close).U8(m.handle).Finish();
        }
    };
    return std::visit(Visitor{}, request);
}

std::vector<uint8_t> Encode(const Reply& reply) {
    struct Visitor {
        std::vector<uint8_t> operator()(const HelloReply& m) {
            return Builder(Kind::HelloReply).Le16(m.version).Finish();
        }
        std::vector<uint8_t> operator()(const Devices& m) {
            Builder builder(Kind::Devices);
            // Capped to kMaxDevices, the limit ParseReply enforces, and each name to
            // kMaxNameLength. Each entry is its name and then its MAC's bytes.
            const size_t count = std::min(m.devices.size(), kMaxDevices);
            builder.U8(static_cast<uint8_t>(count));
            for (size_t i = 0; i < count; ++i)
                builder.ShortText(m.devices[i].name, kMaxNameLength).Bytes(m.devices[i].mac);
            return builder.Finish();
        }
        std::vector<uint8_t> operator()(const Opened& m) {
            return Builder(Kind::Opened).U8(m.handle).Finish();
        }
        std::vector<uint8_t> operator()(const Done&) { return Builder(Kind::Done).Finish(); }
        std::vector<uint8_t> operator()(const Refused& m) {
            return Builder(Kind::Refused)
                .U8(static_cast<uint8_t>(m.reason))
                .ShortText(m.text, kMaxTextLength)
                .Finish();
        }
        std::vector<uint8_t> operator()(const Frame& m) {
            // Cut to kMaxCapturedFrame, the most ParseReply accepts in a Frame.
            const auto bytes = std::span<const uint8_t>(m.bytes).first(
                std::min(m.bytes.size(), kMaxCapturedFrame));
            return Builder(Kind::Frame).U8(m.handle).Bytes(bytes).Finish();
        }
        std::vector<uint8_t> operator()(const Failed& m) {
            return Builder(Kind::Failed).U8(m.handle).ShortText(m.text, kMaxTextLength).Finish();
        }
    };
    return std::visit(Visitor{}, reply);
}

Framed FrameAt(std::span<const uint8_t> stream) {
    auto length = ByteReader(stream).Le32(0);
    if (!length)
        return {};
    // Zero is broken because every body carries at least its kind byte. A length beyond
    // kMaxMessageBody is broken too, so a bad prefix ends the stream instead of waiting for that
    // many bytes.
    if (*length == 0 || *length > kMaxMessageBody)
        return {Framing::Broken, 0};
    // Le32 succeeded, so the subtraction cannot wrap. With a four-byte prefix, a length of 3 and 5
    // bytes in the stream leave 1 < 3, so more must come.
    if (stream.size() - kLengthPrefix < *length)
        return {};
    return {Framing::Complete, *length};
}

std::optional<Request> ParseRequest(std::span<const uint8_t> body) {
    Parser parser(body);
    auto kind = parser.U8();
    if (!kind)
        return std::nullopt;
    // An unknown kind byte, a reply kind included, yields nullopt.
    switch (static_cast<Kind>(*kind)) {
        case Kind::Hello: {
            auto version = parser.Le16();
            return version ? Whole<Request>(parser, Hello{*version}) : std::nullopt;
        }
        case Kind::ListDevices:
            return Whole<Request>(parser, ListDevices{});
        case Kind::Open: {
            auto device = parser.U8();
            return device ? Whole<Request>(parser, Open{*device}) : std::nullopt;
        }
        case Kind::Filter: {
            auto handle = parser.U8();
            return handle ? Whole<Request>(parser, Filter{*handle}) : std::nullopt;
        }
        case Kind::Close: {
            auto handle = parser.U8();
            return handle ? Whole<Request>(parser, Close{*handle}) : std::nullopt;
        }
        case Kind::Send: {
            auto handle = parser.U8();
            if (!handle)
                return std::nullopt;
            // The frame is everything after the handle, so no Whole check is needed, and it is not
            // capped here.
            auto frame = parser.Rest();
            return Send{*handle, std::vector<uint8_t>(frame.begin(), frame.end())};
        }
        default:
            return std::nullopt;
    }
}

std::optional<Reply> ParseReply(std::span<const uint8_t> body) {
    Parser parser(body);
    auto kind = parser.U8();
    if (!kind)
        return std::nullopt;
    switch (static_cast<Kind>(*kind)) {
        case Kind::HelloReply: {
            auto version = parser.Le16();
            return version ? Whole<Reply>(parser, HelloReply{*version}) : std::nullopt;
        }
        case Kind::Devices: {
            auto count = parser.U8();
            // A count above kMaxDevices is refused before any entry is read.
            if (!count || *count > kMaxDevices)
                return std::nullopt;
            Devices devices;
            for (size_t i = 0; i < *count; ++i) {
                auto name = parser.ShortText();
                auto mac = parser.Bytes(6);
                // An empty name is refused even though ShortText accepts it; each MAC is 6 bytes.
                if (!name || name->empty() || !mac)
                    return std::nullopt;
                Device device{std::move(*name), {}};
                std::copy(mac->begin(), mac->end(), device.mac.begin());
                devices.devices.push_back(std::move(device));
            }
            return Whole<Reply>(parser, std::move(devices));
        }
        case Kind::Opened: {
            auto handle = parser.U8();
            return handle ? Whole<Reply>(parser, Opened{*handle}) : std::nullopt;
        }
        case Kind::Done:
            return Whole<Reply>(parser, Done{});
        case Kind::Refused: {
            auto reason = parser.U8();
            auto text = parser.ShortText();
            // Both fields are read first. A missing reason byte leaves ShortText failing too, so
            // one check covers both.
            if (!reason || !text || !Known(static_cast<Reason>(*reason)))
                return std::nullopt;
            return Whole<Reply>(parser, Refused{static_cast<Reason>(*reason), std::move(*text)});
        }
        case Kind::Frame: {
            auto handle = parser.U8();
            // Checked before Rest, which takes any amount; the bound matches the cut Encode makes.
            if (!handle || parser.Remaining() > kMaxCapturedFrame)
                return std::nullopt;
            auto bytes = parser.Rest();
            return Frame{*handle, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        }
        case Kind::Failed: {
            auto handle = parser.U8();
            auto text = parser.ShortText();
            if (!handle || !text)
                return std::nullopt;
            return Whole<Reply>(parser, Failed{*handle, std::move(*text)});
        }
        default:
            return std::nullopt;
    }
}

void MessageStream::Append(std::span<const uint8_t> bytes) {
    // Drop what has been handed out before growing.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 65536) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> MessageStream::Next() {
    // A broken stream stays broken: after a bad length nothing shows where the next message
    // starts.
    if (broken_)
        return std::nullopt;
    const auto pending = std::span<const uint8_t>(buffer_).subspan(start_);
    const Framed framed = FrameAt(pending);
    if (framed.framing == Framing::Broken) {
        broken_ = true;
        return std::nullopt;
    }
    // Nothing is consumed, so a later call after more bytes arrive reads the same prefix again.
    if (framed.framing == Framing::Incomplete)
        return std::nullopt;
    auto body = pending.subspan(kLengthPrefix, framed.bodyLength);
    // Advances past the prefix and body; the body is copied out because a later Append may clear
    // or shift buffer_.
    start_ += kLengthPrefix + framed.bodyLength;
    return std::vector<uint8_t>(body.begin(), body.end());
}

}  // namespace ambrel::frames
