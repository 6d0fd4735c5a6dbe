/*
 * Reads a line-based text description of a simulated network and builds a Network from it.
 * Parser::Run strips '#' comments and blank lines. Each statement then starts a device ('local' or
 * 'station' with a MAC), adds a fault, or applies a setting to the device started most recently.
 * Build runs only after every line has passed. It derives keys from network names, checks block
 * lengths against each device's generation, expands repeated stations into consecutive MACs and
 * rejects duplicates. The first failure stops everything and leaves a line and message in
 * NetworkFileError.
 */
#include "NetworkFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace plcsim {

namespace {

using ambrel::MacAddress;

// Upper bound for a station's 'repeat' count, so one entry expands into at most this many devices.
constexpr unsigned kMaxRepeat = 1000;

// The '\r' in the blank set removes the carriage return that std::getline leaves on files with
// CRLF line endings. Text that is all blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Splits "word rest of the line".
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    text = Trim(text);
    // Only a space or a tab separates words, and the rest is trimmed. "id   7" gives ("id", "7");
    // a single word gives an empty rest.
    size_t space = text.find_first_of(" \t");
    if (space == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, space), Trim(text.substr(space))};
}

// The whole text must be digits of the base; signs, trailing characters, empty text or a value
// beyond uint64 give nothing, so "12abc" fails. A 0x or 0X prefix followed by at least one digit
// switches to base 16 whatever base was asked, so "0x1F" gives 31 even with base 10.
std::optional<uint64_t> ParseNumber(std::string_view text, int base = 10) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Accepts exactly 32 hexadecimal digits, read in pairs so the first pair fills key[0]. Any pair
// that is not two hex digits rejects the whole key.
std::optional<ambrel::Key16> ParseKey(std::string_view text) {
    if (text.size() != 32)
        return std::nullopt;
    ambrel::Key16 key{};
    for (size_t i = 0; i < key.size(); ++i) {
        auto byte = ParseNumber(text.substr(i * 2, 2), 16);
        if (!byte)
            return std::nullopt;
        key[i] = static_cast<uint8_t>(*byte);
    }
    return key;
}

// Only these exact lowercase spellings are accepted.
std::optional<bool> ParseYesNo(std::string_view text) {
    if (text == "yes" || text == "true" || text == "1")
        return true;
    if (text == "no" || text == "false" || text == "0")
        return false;
    return std::nullopt;
}

// Reads the MAC as a big-endian number, adds step and writes it back with the last byte lowest. A
// carry ripples into earlier bytes, so ...:00:FF plus 1 gives ...:01:00; a carry beyond the first
// byte is lost.
MacAddress AddToMac(MacAddress mac, uint64_t step) {
    uint64_t value = 0;
    for (uint8_t byte : mac)
        value = value << 8 | byte;
    value += step;
    for (size_t i = mac.size(); i-- > 0;) {
        mac[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    return mac;
}

// One device as written in the file, before Build expands it. line is where its 'local' or
// 'station' statement stood, for error messages. networkName is kept until Build turns it into a
// key.
struct DeviceEntry {
    DeviceConfig config;
    size_t line = 0;
    bool isLocal = false;
    unsigned repeat = 1;
    std::optional<std::string> networkName;
};

// Keeps state across lines: devices_ in file order, the last of which receives settings, and
// faults_, which belong to no device. error_ refers to the caller's object, which must outlive the
// parser.
class Parser {
public:
    Parser(NetworkFileError& error, std::string baseDirectory)
        : error_(error), baseDirectory_(std::move(baseDirectory)) {}

    // line_ counts every physical line, including blank and comment lines, so error line numbers
    // match the file. The first failing statement ends the run, and Build is reached only when
    // every line has passed.
    std::optional<Network> Run(std::string_view text) {
        std::istringstream stream{std::string(text)};
        std::string raw;
        while (std::getline(stream, raw)) {
            ++line_;
            std::string_view content = raw;
            // Everything from '#' onward is dropped, so no value (a password or a version text)
            // can contain '#'.
            if (size_t hash = content.find('#'); hash != std::string_view::npos) {
                content = content.substr(0, hash);
            }
            content = Trim(content);
            if (content.empty())
                continue;
            if (!Statement(content))
                return std::nullopt;
        }
        return Build();
    }

private:
    bool Fail(std::string message, size_t line) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }
    bool Fail(std::string message) { return Fail(std::move(message), line_); }

    // 'local', 'station' and 'fault' are recognised anywhere. Any other word is a setting for the
    // most recently started device, which is why a setting before the first device is an error.
    bool Statement(std::string_view content) {
        auto [word, rest] = SplitWord(content);
        if (word == "local" || word == "station")
            return StartDevice(word == "local", rest);
        if (word == "fault")
            return AddFault(rest);
        if (devices_.empty()) {
            return Fail("'" + std::string(word) +
                        "' outside a device: start with 'local MAC' or 'station MAC'");
        }
        return Setting(devices_.back(), word, rest);
    }

    // Rejects broadcast, the local management address and any address whose first byte has its low
    // bit set (a group address). A nonzero localLine_ marks that a local device exists; this works
    // because line_ is at least 1 here.
    bool StartDevice(bool isLocal, std::string_view rest) {
        auto mac = ambrel::ParseMac(rest);
        if (!mac)
            return Fail("'" + std::string(rest) + "' is not a MAC address");
        if (*mac == ambrel::kBroadcastMac || *mac == ambrel::kLocalManagementAddress ||
            ((*mac)[0] & 1) != 0) {
            return Fail(ambrel::FormatMac(*mac) + " cannot be a device address");
        }
        if (isLocal && localLine_ != 0) {
            return Fail("a second local device (the first is on line " +
                        std::to_string(localLine_) + ")");
        }
        if (isLocal)
            localLine_ = line_;
        DeviceEntry entry;
        entry.config.mac = *mac;
        entry.line = line_;
        entry.isLocal = isLocal;
        devices_.push_back(std::move(entry));
        return true;
    }

    // The empty-value check comes first, so an unknown key given without a value reports 'needs a
    // value'. A repeated key overwrites the earlier value, so the last occurrence wins.
    bool Setting(DeviceEntry& entry, std::string_view key, std::string_view value) {
        const std::string name(key);
        if (value.empty())
            return Fail("'" + name + "' needs a value");
        DeviceConfig& config = entry.config;
        if (key == "id") {
            auto id = ParseNumber(value);
            if (!id || *id > 0xFF)
                return Fail("device id must be a number from 0 to 255");
            config.deviceId = static_cast<uint8_t>(*id);
        } else if (key == "firmware") {
            if (value.size() > kVersionTextSize) {
                return Fail("firmware version text is longer than 128 bytes");
            }
            config.firmwareVersion = std::string(value);
        } else if (key == "upgrade-version") {
            if (value.size() > kVersionTextSize) {
                return Fail("upgrade version text is longer than 128 bytes");
            }
            config.versionAfterUpgrade = std::string(value);
        } else if (key == "password") {
            if (value.size() > ambrel::kDevicePasswordLength) {
                return Fail("device password is longer than 19 characters");
            }
            config.password = std::string(value);
        } else if (key == "network-name") {
            if (value.size() > ambrel::kMaxNetworkNameChars) {
                return Fail("network name is longer than 64 characters");
            }
            entry.networkName = std::string(value);
            config.networkKey.reset();
        } else if (key == "network-key") {
            auto parsed = ParseKey(value);
            if (!parsed)
                return Fail("network key must be 32 hexadecimal digits");
            config.networkKey = parsed;
            entry.networkName.reset();
        } else if (key == "rate") {
            // One rate, or several that follow each other report by report.
            std::vector<uint8_t> rates;
            // Consumes one word per pass. "rate 100 50 20" gives rateMbps 100 and laterRates {50,
            // 20}.
            for (std::string_view rest = value; !rest.empty();) {
                auto [word, more] = SplitWord(rest);
                auto rate = ParseNumber(word);
                if (!rate || *rate > 255)
                    return Fail("rate must be a number of Mbit/s from 0 to 255");
                rates.push_back(static_cast<uint8_t>(*rate));
                rest = more;
            }
            if (rates.empty())
                return Fail("rate must be a number of Mbit/s from 0 to 255");
            config.rateMbps = rates.front();
            config.laterRates.assign(rates.begin() + 1, rates.end());
        } else if (key == "answers-version") {
            auto yes = ParseYesNo(value);
            if (!yes)
                return Fail("answers-version must be yes or no");
            config.answersVersion = *yes;
        } else if (key == "pib-length") {
            auto length = ParseNumber(value);
            // Only the overall bounds are checked here. The generation minimum and the
            // first-generation maximum wait for Build, because the id that decides the generation
            // may come later in the device's lines.
            if (!length || *length == 0 || *length > kMaxSecondGenerationBlockLength) {
                return Fail("pib-length must be a number from 1 to 1048576");
            }
            config.blockLength = static_cast<uint32_t>(*length);
        } else if (key == "pib-file") {
            // The file is read at once, while parsing; its length is checked against the
            // generation in Build.
            return LoadBlock(config, value);
        } else if (key == "restart-silence") {
            auto ms = ParseNumber(value);
            if (!ms || *ms > 3600000)
                return Fail("restart-silence must be milliseconds (up to 3600000)");
            config.restartSilenceMs = static_cast<uint32_t>(*ms);
        } else if (key == "repeat") {
            auto count = ParseNumber(value);
            // The local-device check comes before the count check, so 'repeat' on the local device
            // gets this message even with a bad count.
            if (entry.isLocal)
                return Fail("'repeat' applies to stations only");
            if (!count || *count == 0 || *count > kMaxRepeat) {
                return Fail("repeat must be a number from 1 to " + std::to_string(kMaxRepeat));
            }
            entry.repeat = static_cast<unsigned>(*count);
        } else {
            return Fail("unknown setting '" + name + "'");
        }
        return true;
    }

    // A relative path is resolved against baseDirectory_, an absolute one is used as is. The file
    // is read whole as raw bytes.
    bool LoadBlock(DeviceConfig& config, std::string_view value) {
        std::filesystem::path path(value);
        if (path.is_relative())
            path = std::filesystem::path(baseDirectory_) / path;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return Fail("cannot read parameter block file " + path.string());
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        if (bytes.empty() || bytes.size() > kMaxSecondGenerationBlockLength) {
            return Fail("parameter block file " + path.string() + " must hold 1 to 1048576 bytes");
        }
        config.parameterBlock = std::move(bytes);
        return true;
    }

    // Syntax is 'fault KIND NAME=VALUE ...'. Options may come in any order, a repeated option
    // overrides the earlier one, and any option not given keeps Fault's own default.
    bool AddFault(std::string_view rest) {
        auto [kindText, options] = SplitWord(rest);
        auto kind = ParseFaultKind(kindText);
        if (!kind) {
            return Fail("unknown fault '" + std::string(kindText) +
                        "' (drop, delay, duplicate, corrupt, wrong-status, wrong-offset, "
                        "wrong-transaction, silent)");
        }
        Fault fault;
        fault.kind = *kind;
        bool haveDelay = false;
        while (!options.empty()) {
            auto [option, more] = SplitWord(options);
            options = more;
            size_t equals = option.find('=');
            if (equals == std::string_view::npos) {
                return Fail("fault option '" + std::string(option) + "' is not NAME=VALUE");
            }
            std::string_view name = option.substr(0, equals);
            std::string_view value = option.substr(equals + 1);
            if (name == "type") {
                if (*kind == FaultKind::Silent)
                    return Fail("a silent fault applies to every type");
                // 'type=all' leaves messageType at its default.
                if (value == "all")
                    continue;
                // Parsed in base 16, so "A000" without a prefix is accepted too. A confirmation
                // type such as 0xA001 is stored as 0xA000.
                auto type = ParseNumber(value, 16);
                if (!type || *type > 0xFFFF)
                    return Fail("type must be a message type such as 0xA000");
                // A confirmation's type names its request.
                fault.messageType = static_cast<uint16_t>(*type & ~uint64_t{1});
            } else if (name == "count") {
                auto count = ParseNumber(value);
                if (!count || *count == 0 || *count > 1000000) {
                    return Fail("count must be a positive number");
                }
                fault.remaining = static_cast<unsigned>(*count);
            } else if (name == "after") {
                auto after = ParseNumber(value);
                if (!after || *after > 1000000)
                    return Fail("after must be a number of requests up to 1000000");
                fault.skip = static_cast<unsigned>(*after);
            } else if (name == "ms") {
                auto ms = ParseNumber(value);
                // The kind check comes first, so 'ms' on a non-delay fault reports that even when
                // its value is bad.
                if (*kind != FaultKind::Delay)
                    return Fail("'ms' applies to delay faults only");
                if (!ms || *ms > 600000)
                    return Fail("ms must be a delay in milliseconds up to 600000");
                fault.delayMs = static_cast<uint32_t>(*ms);
                haveDelay = true;
            } else {
                return Fail("unknown fault option '" + std::string(name) + "'");
            }
        }
        // A delay fault without 'ms' is rejected here, after all its options have been read.
        if (*kind == FaultKind::Delay && !haveDelay)
            return Fail("a delay fault needs ms=MILLISECONDS");
        faults_.push_back(fault);
        return true;
    }

    std::optional<Network> Build() {
        if (localLine_ == 0) {
            Fail("no local device: add a line 'local MAC'", 0);
            return std::nullopt;
        }
        std::set<MacAddress> seen;
        std::vector<std::pair<DeviceConfig, size_t>> expanded;
        for (auto& entry : devices_) {
            DeviceConfig& config = entry.config;
            if (entry.networkName)
                config.networkKey = ambrel::DeriveNetworkKey(*entry.networkName);
            // The generation comes from deviceId and decides the minimum block length both for
            // pib-length and for a loaded pib-file.
            const BlockLayout& layout = LayoutOf(GenerationOf(config.deviceId));
            if (config.blockLength && *config.blockLength < layout.minimumLength) {
                Fail("pib-length " + std::to_string(*config.blockLength) +
                         " is too short for this generation (at least " +
                         std::to_string(layout.minimumLength) + ")",
                     entry.line);
                return std::nullopt;
            }
            if (GenerationOf(config.deviceId) == Generation::First && config.blockLength &&
                *config.blockLength > kMaxFirstGenerationBlockLength) {
                Fail("pib-length of a first-generation device is at most 65535", entry.line);
                return std::nullopt;
            }
            if (config.parameterBlock && config.parameterBlock->size() < layout.minimumLength) {
                Fail("parameter block file is too short for this generation (at least " +
                         std::to_string(layout.minimumLength) + " bytes)",
                     entry.line);
                return std::nullopt;
            }
            // Every copy carries all the entry's settings, with the MAC stepped by its index: a
            // station at ...:10 with repeat 3 gives ...:10, ...:11 and ...:12. seen covers the
            // local device as well, so a station that collides with it is also reported. The local
            // device is not added to expanded, since it becomes the Network's own device.
            for (unsigned i = 0; i < entry.repeat; ++i) {
                DeviceConfig copy = config;
                copy.mac = AddToMac(config.mac, i);
                if (!seen.insert(copy.mac).second) {
                    Fail("MAC " + ambrel::FormatMac(copy.mac) + " is used twice", entry.line);
                    return std::nullopt;
                }
                if (!entry.isLocal)
                    expanded.emplace_back(std::move(copy), entry.line);
            }
        }
        // This always finds an entry, because localLine_ is set only where a local entry is
        // pushed.
        auto local = std::find_if(devices_.begin(), devices_.end(),
                                  [](const DeviceEntry& e) { return e.isLocal; });
        // Stations and faults are added in file order.
        Network network(local->config);
        for (auto& [config, line] : expanded)
            network.AddStation(std::move(config));
        for (const auto& fault : faults_)
            network.faults.Add(fault);
        return network;
    }

    NetworkFileError& error_;
    std::string baseDirectory_;
    size_t line_ = 0;
    size_t localLine_ = 0;
    std::vector<DeviceEntry> devices_;
    std::vector<Fault> faults_;
};

}  // namespace

// Gives "file:line: message", or "file: message" when line is 0.
std::string NetworkFileError::Text(std::string_view fileName) const {
    std::string text(fileName);
    if (line != 0)
        text += ":" + std::to_string(line);
    return text + ": " + message;
}

// baseDirectory resolves relative pib-file paths. On failure the result is empty and error holds
// the line and message.
std::optional<Network> ParseNetworkDescription(std::string_view text, NetworkFileError& error,
                                               const std::string& baseDirectory) {
    return Parser(error, baseDirectory).Run(text);
}

// The file is read in binary, so '\r' stays in the text and Trim removes it. When the path has no
// directory part, "." is used, so relative pib-file paths resolve against the current directory.
std::optional<Network> LoadNetworkFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the network file";
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    NetworkFileError parseError;
    std::string base = std::filesystem::path(path).parent_path().string();
    auto network = ParseNetworkDescription(text, parseError, base.empty() ? "." : base);
    if (!network)
        error = parseError.Text(path);
    return network;
}

}  // namespace plcsim
