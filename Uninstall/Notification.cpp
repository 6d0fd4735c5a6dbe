/*
 * Writes the message to standard error, then also shows it as a desktop notification when
 * notify-send is on PATH, ignoring that command's result.
 */
#include "Notification.h"

#include <cstdio>

#include "ChildProcess.h"

namespace ambrel::uninstall {

void NotifyUser(const std::string& message) {
    std::fprintf(stderr, "AmbrelUninstall: %s\n", message.c_str());
    if (OnPath("notify-send"))
        RunCommand(
            {"notify-send", "--app-name=AmbrelUninstall", "--icon=ambrel", "Ambrel", message});
}

}  // namespace ambrel::uninstall
