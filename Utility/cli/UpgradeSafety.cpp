/*
 * Guards a block write or an upgrade with a backup and a wait. ReadBlockCopy takes the last block
 * read from the shared device model, and SaveBlockBackup stores it under the user's data folder,
 * named by MAC and UTC time. BlockProblemText puts a refused block into words.
 * WaitUntilDeviceAnswers asks the device model's local device for its version once a second and
 * leaves the answer in its record.
 */
#include "UpgradeSafety.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Clock.h"
#include "DeviceModel.h"
#include "Discovery.h"
#include "IniFile.h"
#include "ParameterBlock.h"
#include "TextFormats.h"

namespace ambrel {

namespace {

constexpr uint32_t kAnswerPollMs = 1000;

std::string CompactMac(const MacAddress& mac) {
    std::string text;
    // Drops every ':' from FormatMac's text so that the MAC can stand in a file name.
    for (char c : FormatMac(mac)) {
        if (c != ':')
            text += c;
    }
    return text;
}

}  // namespace

std::filesystem::path BackupFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // XDG_DATA_HOME counts only when it is an absolute path. An empty or relative value falls back
    // to HOME, and with HOME unset the folder is relative to the working directory.
    if (data != nullptr && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share";
    }
    return base / "ambrel" / "backups";
}

std::vector<uint8_t> ReadBlockCopy() {
    const DeviceModel& model = TheDeviceModel();
    // Clamped to the image's size, so a transfer length larger than the buffer never reads past
    // pibImage.
    const size_t length = std::min<size_t>(model.transfer.totalLength, kPibImageSize);
    return {model.pibImage.begin(), model.pibImage.begin() + static_cast<ptrdiff_t>(length)};
}

std::optional<std::filesystem::path> SaveBlockBackup(const MacAddress& mac,
                                                     std::span<const uint8_t> block,
                                                     std::ostream& err) {
    const std::filesystem::path folder = BackupFolder();
    std::error_code error;
    // This form reports a failure without throwing. It is checked together with the write below,
    // so a folder that cannot be made yields nullopt.
    std::filesystem::create_directories(folder, error);
    // The backups hold the device's keys.
    chmod(folder.c_str(), 0700);
    const std::filesystem::path path =
        folder / (CompactMac(mac) + "-" + UtcText("%Y%m%dT%H%M%SZ") + ".pib");
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    if (error || !WriteFileAtomically(path, bytes, LinkAtPath::Replace)) {
        // A failed create_directories reports its own message first; otherwise errno from the
        // failed write is shown.
        err << "ambrel-cli: cannot save the backup " << path.string() << ": "
            << (error ? error.message() : std::strerror(errno)) << "; nothing was sent\n";
        return std::nullopt;
    }
    return path;
}

std::string BlockProblemText(BlockProblem problem, bool secondGeneration) {
    const std::string generation = secondGeneration ? "second" : "first";
    const std::string other = secondGeneration ? "first" : "second";
    switch (problem) {
        case BlockProblem::None:
            break;
        case BlockProblem::TooShort:
            return "the parameter file is too short for a " + generation +
                   "-generation device; nothing was sent";
        case BlockProblem::OtherGeneration:
            return "the parameter file is made for a " + other +
                   "-generation device, and the local device is of the " + generation +
                   " generation; nothing was sent (--force sends it anyway)";
        case BlockProblem::DeviceKeyChanged:
            return "the parameter file carries another device key than the device has now: its "
                   "device password would no longer work; nothing was sent (--force sends it "
                   "anyway)";
    }
    return "";
}

bool WaitUntilDeviceAnswers(uint32_t boundMs, std::ostream& err, bool progressOnTerminal) {
    DeviceModel& model = TheDeviceModel();
    const uint64_t start = TickCountMs();
    // Each pass clears the firmware version before asking, so after the loop the local record
    // holds only what this query brought back.
    for (;;) {
        model.localQuery = 1;
        model.localDevice.firmwareVersion = {};
        if (QueryVersion(kLocalManagementAddress))
            break;
        // Time counts from the first query, so slow queries use up the bound too. With the 90000
        // ms bound the line reads, for instance, "12 of 90 s".
        const uint64_t waited = TickCountMs() - start;
        if (waited >= boundMs) {
            // CR and the erase-to-end-of-line escape remove the progress line before returning.
            if (progressOnTerminal)
                err << "\r\033[K" << std::flush;
            return false;
        }
        if (progressOnTerminal) {
            err << "\r\033[Kwaiting for the device to answer: " << waited / 1000 << " of "
                << boundMs / 1000 << " s" << std::flush;
        }
        SleepMs(kAnswerPollMs);
    }
    if (progressOnTerminal)
        err << "\r\033[K" << std::flush;
    return true;
}

}  // namespace ambrel
