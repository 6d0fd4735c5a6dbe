#pragma once

// What keeps an upgrade or a block write from leaving a device that does not
// work: a backup of the block first, a check of what is sent, and a wait
// until the device answers again.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "MacAddress.h"
#include "UpgradeGuard.h"

namespace ambrel {

// $XDG_DATA_HOME/ambrel/backups (else ~/.local/share/ambrel/backups).
std::filesystem::path BackupFolder();

// The local device's block as read last (pibImage, the transfer's length).
std::vector<uint8_t> ReadBlockCopy();

// Saves `block` as <folder>/<MAC>-<UTC date and time>.pib, atomically and
// readable by its owner only; the path, or nullopt with the reason on `err`.
std::optional<std::filesystem::path> SaveBlockBackup(const MacAddress& mac,
                                                     std::span<const uint8_t> block,
                                                     std::ostream& err);

// Why a block is refused, and that --force would send it anyway.
std::string BlockProblemText(BlockProblem problem, bool secondGeneration);

// Asks the local management address for its version until a device answers
// or `boundMs` have passed, showing the seconds waited on a terminal. The
// local device's record holds the answer. Returns whether one came.
bool WaitUntilDeviceAnswers(uint32_t boundMs, std::ostream& err, bool progressOnTerminal);

// How long an upgraded device may take to answer again.
inline constexpr uint32_t kUpgradeAnswerBoundMs = 90000;

}  // namespace ambrel
