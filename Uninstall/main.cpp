// AmbrelUninstall: hands the removal of the installed product to the
// desktop's installer service and returns at once. The removal itself runs in
// a copy of this program started in a session of its own (--wait), which
// stays alive as the parent of the approval prompt until the removal ends,
// then tells the user the outcome.

#include <cstdio>
#include <string_view>

#include "ChildProcess.h"
#include "Notification.h"
#include "Removal.h"

namespace {

constexpr const char* kUsage =
    "usage: AmbrelUninstall [--wait | --help]\n"
    "\n"
    "Removes the packages ambrel and ambrel-simulators through PackageKit, or\n"
    "through pkexec and apt-get where PackageKit is not installed, after the\n"
    "administrator's approval. Nothing else is removed: when other packages\n"
    "depend on them, the removal is left to the package manager. The outcome\n"
    "is shown as a desktop notification.\n"
    "\n"
    "  --wait   remove in the foreground and return the outcome as exit status:\n"
    "           0 removed, 3 not installed, 4 approval refused, 5 package\n"
    "           manager busy, 6 other packages depend on them, 7 no installer\n"
    "           tool, 8 no authentication agent to ask, 1 another failure\n"
    "  --help   this text\n"
    "\n"
    "Without options it returns at once with exit status 0.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace ambrel::uninstall;
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (argc > 2 || (!option.empty() && option != "--wait" && option != "--help")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (option == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (option == "--wait") {
        const RemovalResult result = RemoveProduct();
        NotifyUser(OutcomeMessage(result));
        return ExitCode(result.outcome);
    }
    // Whoever started the launcher gets control back at once; a failure to
    // start the removal is told to the user like any other outcome.
    if (!StartDetached({"/proc/self/exe", "--wait"}))
        NotifyUser("Ambrel was not removed: the removal could not be started.");
    return 0;
}
