/*
 * Checks and converts command-line option values. The Check and Parse functions write one error
 * line to err on bad input and return false or nullopt, while IsDevicePassword only tests.
 */
#include "OptionValues.h"

#include "KeyDerivation.h"

namespace ambrel {

bool IsDevicePassword(std::string_view text) {
    if (text.size() != kDevicePasswordLength)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Hyphens must sit at places 4, 9 and 14, and every other place holds an ASCII letter of
        // either case, as in the pattern Abcd-efgh-IJKL-mnop; a digit anywhere fails.
        const bool hyphenPlace = i == 4 || i == 9 || i == 14;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (hyphenPlace ? c != '-' : !letter)
            return false;
    }
    return true;
}

bool CheckPassword(const std::string& text, std::ostream& err) {
    if (IsDevicePassword(text))
        return true;
    err << "ambrel-cli: \"" << text
        << "\" is not a device password (four letters, a hyphen, four letters, a hyphen, four "
           "letters, a hyphen, four letters)\n";
    return false;
}

std::optional<MacAddress> CheckMac(const std::string& text, std::ostream& err) {
    auto mac = ParseMac(text);
    if (!mac)
        err << "ambrel-cli: \"" << text << "\" is not a MAC address\n";
    return mac;
}

std::optional<std::vector<Remote>> ParseRemotes(const CliOptions& options, std::ostream& err) {
    std::vector<Remote> remotes;
    for (const std::string& text : options.remotes) {
        // Splits at the first '=' into MAC and password. The first bad entry fails the whole list,
        // and no --remote at all gives an empty list rather than nullopt.
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            err << "ambrel-cli: --remote needs MAC=PASSWORD, not \"" << text << "\"\n";
            return std::nullopt;
        }
        auto mac = CheckMac(text.substr(0, equals), err);
        if (!mac || !CheckPassword(text.substr(equals + 1), err))
            return std::nullopt;
        remotes.push_back({*mac, text.substr(equals + 1)});
    }
    return remotes;
}

std::optional<std::array<uint8_t, 8>> ParseMap(const std::string& text, const char* option,
                                               std::ostream& err) {
    std::array<uint8_t, 8> map{};
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma - start);
        // An item that is empty, longer than one character, outside 0 to 3, or a ninth item resets
        // count to 0, so such text always ends in the error below. For 1,0,0,1,2,2,3,3 each item
        // fills one slot, and the last find returns npos, so substr takes the rest of the text.
        if (count == map.size() || item.size() != 1 || item[0] < '0' || item[0] > '3') {
            count = 0;
            break;
        }
        map[count++] = static_cast<uint8_t>(item[0] - '0');
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (count != map.size()) {
        err << "ambrel-cli: " << option << " needs eight priorities from 0 to 3, such as "
            << "1,0,0,1,2,2,3,3\n";
        return std::nullopt;
    }
    return map;
}

std::optional<uint8_t> ParseSwitch(const std::string& text, const char* option, std::ostream& err) {
    // Only the exact lowercase words on and off are accepted, returned as 1 and 0.
    if (text == "on")
        return 1;
    if (text == "off")
        return 0;
    err << "ambrel-cli: " << option << " is on or off\n";
    return std::nullopt;
}

}  // namespace ambrel
