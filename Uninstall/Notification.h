#pragma once

#include <string>

namespace ambrel::uninstall {

// Tells the user how the removal ended: a desktop notification (through
// notify-send, when the desktop has it) and a line on standard error.
void NotifyUser(const std::string& message);

}  // namespace ambrel::uninstall
