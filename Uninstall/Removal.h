#pragma once

// The removal of the installed product: which packages go, through which
// tool the administrator's approval is asked, and what the user is told.
//
// The desktop's installer service (PackageKit, through pkcon) is used where
// it is installed; otherwise pkexec runs apt-get. Either way the removal is
// planned first without privilege (apt-get's simulation), and it goes ahead
// only when it removes our packages and nothing else: a package of someone
// else's that depends on ours is never taken away without asking.

#include <string>
#include <string_view>
#include <vector>

namespace ambrel::uninstall {

// The packages that install the product.
inline constexpr const char* kPackageName = AMBREL_PACKAGE_NAME;
inline constexpr const char* kSimulatorsPackageName = AMBREL_PACKAGE_NAME "-simulators";

enum class Outcome {
    Removed,
    NotInstalled,
    ApprovalRefused,
    NoApprovalAgent,
    ManagerBusy,
    OthersDepend,
    NoInstallerTool,
    Failed,
};

// What the removal came to, with the detail its message names (the other
// packages, or the package manager's last words).
struct RemovalResult {
    Outcome outcome = Outcome::Failed;
    std::string detail;
};

// The exit status for scripts: 0 removed, 3 not installed, 4 approval
// refused, 5 package manager busy, 6 other packages depend on ours, 7 no
// installer tool, 8 nobody could be asked for the approval, 1 any other
// failure.
int ExitCode(Outcome outcome);

// The one-line message of the desktop notification.
std::string OutcomeMessage(const RemovalResult& result);

// The packages apt-get's simulated removal would take away ("Remv NAME ..."
// lines), in its order.
std::vector<std::string> PlannedRemovals(std::string_view simulation);

// What a failed removal means, from the tool's exit status and output.
// `viaPackageKit`: pkcon ran it, else pkexec with apt-get.
Outcome ClassifyFailure(bool viaPackageKit, int exitCode, std::string_view output);

// Removes the installed packages of the product, asking the administrator's
// approval; never waits for input on a terminal.
RemovalResult RemoveProduct();

}  // namespace ambrel::uninstall
