/*
 * Carries out the product's removal and puts its outcome into words. RemoveProduct asks dpkg-query
 * which of the two packages are installed, then runs apt-get's simulated removal without
 * privilege. It stops with OthersDepend when PlannedRemovals finds any package beyond ours in that
 * plan. Only after that does it pick pkcon (when PackageKit's daemon answers) or pkexec with
 * apt-get, run the real removal, and judge success by querying dpkg again. Failures go through
 * ClassifyFailure; ExitCode turns the Outcome into an exit status and OutcomeMessage into the
 * notification text, with LastLine supplying the tool's last words as detail.
 */
#include "Removal.h"

#include <algorithm>
#include <sstream>

#include "ChildProcess.h"

namespace ambrel::uninstall {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool Installed(const std::string& package) {
    // -f=${Status} prints only the status field. A package that was removed but kept its
    // configuration ("deinstall ok config-files") lacks the text, and an unknown package makes
    // dpkg-query exit nonzero, so both count as not installed.
    const CommandResult query = RunCommand({"dpkg-query", "-W", "-f=${Status}", package});
    return query.started && query.exitCode == 0 && Contains(query.output, "install ok installed");
}

// The last non-empty line of a tool's output, for the failure message.
std::string LastLine(std::string_view output) {
    // Lines holding only spaces, tabs or carriage returns are passed over. For "E: lock\n \n" the
    // result is "E: lock"; for blank output it is empty.
    std::istringstream lines{std::string(output)};
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            last = line;
    }
    return last;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

// PackageKit is there when pkcon is and its daemon answers.
bool PackageKitAnswers() {
    if (!OnPath("pkcon"))
        return false;
    // backend-details needs the daemon, so a zero exit is taken as the daemon answering.
    const CommandResult backend = RunCommand({"pkcon", "backend-details"});
    return backend.started && backend.exitCode == 0;
}

}  // namespace

int ExitCode(Outcome outcome) {
    switch (outcome) {
        case Outcome::Removed:
            return 0;
        case Outcome::NotInstalled:
            return 3;
        case Outcome::ApprovalRefused:
            return 4;
        case Outcome::ManagerBusy:
            return 5;
        case Outcome::OthersDepend:
            return 6;
        case Outcome::NoInstallerTool:
            return 7;
        case Outcome::NoApprovalAgent:
            return 8;
        case Outcome::Failed:
            return 1;
    }
    // Reached only for a value outside the enumerators, since the switch returns for each of them.
    return 1;
}

std::string OutcomeMessage(const RemovalResult& result) {
    const std::string notRemoved = "Ambrel was not removed: ";
    switch (result.outcome) {
        case Outcome::Removed:
            return "Ambrel was removed.";
        case Outcome::NotInstalled:
            return notRemoved + "it is not installed.";
        case Outcome::ApprovalRefused:
            return notRemoved + "the administrator's approval was refused.";
        case Outcome::NoApprovalAgent:
            return notRemoved +
                   "nobody could be asked for the administrator's approval (no "
                   "authentication agent is running in this session).";
        case Outcome::ManagerBusy:
            return notRemoved + "the package manager is busy; try again when it has finished.";
        case Outcome::OthersDepend:
            return notRemoved + "other packages depend on it (" + result.detail +
                   "); remove them with your package manager.";
        case Outcome::NoInstallerTool:
            return notRemoved + "neither PackageKit (pkcon) nor pkexec is installed.";
        case Outcome::Failed:
            // When the tool printed no non-blank line, detail is empty and the message ends at
            // "error.".
            return notRemoved + "the package manager reported an error" +
                   (result.detail.empty() ? "." : ": " + result.detail);
    }
    return notRemoved + "unknown outcome.";
}

std::vector<std::string> PlannedRemovals(std::string_view simulation) {
    std::vector<std::string> packages;
    std::istringstream lines{std::string(simulation)};
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines starting with "Remv " or "Purg " count, and the name is the first word after
        // those five characters. "Remv libfoo:i386 [1.2]" yields "libfoo"; a later line naming
        // libfoo again adds nothing.
        if (line.rfind("Remv ", 0) != 0 && line.rfind("Purg ", 0) != 0)
            continue;
        std::istringstream words(line.substr(5));
        std::string name;
        if (words >> name) {
            // apt names foreign-architecture packages NAME:ARCH.
            name = name.substr(0, name.find(':'));
            if (std::find(packages.begin(), packages.end(), name) == packages.end())
                packages.push_back(name);
        }
    }
    return packages;
}

Outcome ClassifyFailure(bool viaPackageKit, int exitCode, std::string_view output) {
    // The busy texts are tested on the output of either tool, apt/dpkg and PackageKit alike.
    const bool busy =
        Contains(output, "Could not get lock") || Contains(output, "is held by process") ||
        Contains(output, "Unable to acquire the dpkg frontend lock") ||
        Contains(output, "cannot-get-lock") || Contains(output, "package manager lock");
    if (viaPackageKit) {
        // Any mention of authorization, with either case of its first letter, is taken as a
        // refusal, and this test comes before the busy test.
        if (Contains(output, "Not authorized") || Contains(output, "not-authorized") ||
            Contains(output, "authorization") || Contains(output, "Authorization"))
            return Outcome::ApprovalRefused;
        return busy ? Outcome::ManagerBusy : Outcome::Failed;
    }
    // pkexec: 126 the user was not authorised or could not authenticate, 127
    // the dialog was dismissed or no agent could show it; anything else is
    // apt-get's own status.
    if (Contains(output, "No authentication agent found"))
        return Outcome::NoApprovalAgent;
    if (exitCode == 126 || exitCode == 127)
        return Outcome::ApprovalRefused;
    return busy ? Outcome::ManagerBusy : Outcome::Failed;
}

RemovalResult RemoveProduct() {
    // Nothing is attempted when the main package is absent. The simulators package joins the list
    // only when it is installed, so apt-get is never asked to remove a missing package.
    if (!Installed(kPackageName))
        return {Outcome::NotInstalled, {}};
    std::vector<std::string> ours = {kPackageName};
    if (Installed(kSimulatorsPackageName))
        ours.push_back(kSimulatorsPackageName);

    // The plan, without privilege: what would go with ours.
    std::vector<std::string> simulate = {"apt-get", "-s", "remove"};
    simulate.insert(simulate.end(), ours.begin(), ours.end());
    // A simulation that cannot be started means apt-get itself cannot be run, which is reported as
    // NoInstallerTool.
    const CommandResult plan = RunCommand(simulate);
    if (!plan.started)
        return {Outcome::NoInstallerTool, {}};
    if (plan.exitCode != 0)
        return {ClassifyFailure(false, plan.exitCode, plan.output), LastLine(plan.output)};
    std::vector<std::string> others;
    // Any planned package not among ours, such as one that depends on ambrel, stops the removal,
    // and each such package is named in detail.
    for (const std::string& package : PlannedRemovals(plan.output)) {
        if (std::find(ours.begin(), ours.end(), package) == ours.end())
            others.push_back(package);
    }
    if (!others.empty())
        return {Outcome::OthersDepend, Joined(others)};

    // The plan removes ours alone, so the tool may go ahead without asking
    // again on a terminal there is none of.
    const bool viaPackageKit = PackageKitAnswers();
    std::vector<std::string> command;
    if (viaPackageKit) {
        command = {"pkcon", "--noninteractive", "remove"};
    } else if (OnPath("pkexec")) {
        command = {"pkexec", "apt-get", "remove", "--yes"};
    } else {
        return {Outcome::NoInstallerTool, {}};
    }
    command.insert(command.end(), ours.begin(), ours.end());
    const CommandResult removal = RunCommand(command);
    // Success is judged by dpkg's state, not by the tool's exit status. If the main package is
    // gone, the removal counts even when the tool reported an error.
    if (removal.started && !Installed(kPackageName))
        return {Outcome::Removed, {}};
    // Only a run that started and left the package installed reaches ClassifyFailure.
    if (!removal.started)
        return {Outcome::NoInstallerTool, {}};
    return {ClassifyFailure(viaPackageKit, removal.exitCode, removal.output),
            LastLine(removal.output)};
}

}  // namespace ambrel::uninstall
