/*
 * Replaces each secret typed as "-" with one line read from the input: first the command's secret
 * operand, then --name, then each --remote password in the order given. SecretOperand finds that
 * operand from the command word and the word count, and ReadLine does every read.
 */
#include "SecretInput.h"

#include <string>
#include <vector>

namespace ambrel {

namespace {

constexpr const char* kFromInput = "-";

// The operand of the command that holds a name or password, if any.
std::string* SecretOperand(CliOptions& options) {
    std::vector<std::string>& words = options.words;
    const std::string& command = words.empty() ? std::string() : words[0];
    size_t index = 0;
    if (command == "key" && words.size() == 3 && (words[1] == "network" || words[1] == "device"))
        index = 2;
    else if ((command == "set-network" || command == "add-device") && words.size() == 2)
        index = 1;
    else if (command == "join" && words.size() == 3)
        index = 2;
    return index != 0 ? &words[index] : nullptr;
}

bool ReadLine(std::istream& in, std::string& value, const char* what, std::ostream& err) {
    std::string line;
    if (!std::getline(in, line)) {
        err << "ambrel-cli: expected the " << what << " on standard input\n";
        return false;
    }
    // A CR LF line ending leaves no CR in the secret; an empty line is accepted as an empty value,
    // and only the end of input fails.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    value = std::move(line);
    return true;
}

}  // namespace

bool ReadSecretsFromInput(CliOptions& options, std::istream& in, std::ostream& err) {
    if (std::string* operand = SecretOperand(options);
        operand != nullptr && *operand == kFromInput) {
        const char* what = options.words[0] == "set-network" ||
                                   (options.words[0] == "key" && options.words[1] == "network")
                               ? "network name"
                               : "device password";
        if (!ReadLine(in, *operand, what, err))
            return false;
    }
    if (options.name && *options.name == kFromInput &&
        !ReadLine(in, *options.name, "network name", err)) {
        return false;
    }
    for (std::string& remote : options.remotes) {
        const auto equals = remote.find('=');
        // A remote without '=' is skipped here and left as typed.
        if (equals == std::string::npos || remote.substr(equals + 1) != kFromInput)
            continue;
        std::string password;
        if (!ReadLine(in, password, "device password", err))
            return false;
        // Keeps the MAC and the '=' and puts the line read after them, so MAC=- becomes MAC=
        // followed by the password.
        remote = remote.substr(0, equals + 1) + password;
    }
    return true;
}

}  // namespace ambrel
