// The launcher against stand-ins for the package tools on PATH: each stub
// writes down how it was called and plays its part of a scenario (what is
// installed, what the removal would take, whether the approval is given).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestNetwork.h"

namespace {

namespace fs = std::filesystem;

// One row of the parametrized test: the fields up to removalExit build the stubs, and the last
// three are what the launcher must do.
struct Scenario {
    const char* name;
    bool packageKit;              // pkcon present and its daemon answering
    bool pkexec;                  // pkexec present
    const char* installed;        // packages dpkg knows as installed
    const char* plan;             // apt-get -s remove's output
    int approvalExit;             // pkexec's status when it refuses (0: approves)
    const char* removalOutput;    // what the removal (or a refusing pkexec) prints
    int removalExit;              // and its status
    const char* expectedCommand;  // the removal run, "" when none
    int expectedExit;
    const char* expectedMessage;
};

// Lets gtest print the scenario's name in failure messages instead of its raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class UninstallLauncherTest : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        // The pid keeps concurrent test processes apart; remove_all clears anything a previous run
        // with the same pid left behind.
        dir_ = fs::temp_directory_path() / ("ambrel-uninstall-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        // Only the stubs and the few tools they use are on PATH, so that a
        // real pkexec or pkcon on the machine cannot stand in.
        for (const char* tool : {"cat", "rm", "sleep", "mv", "touch"}) {
            // The first folder holding the tool wins; a tool found in neither folder is simply
            // left off PATH.
            for (const char* folder : {"/usr/bin/", "/bin/"}) {
                if (fs::exists(std::string(folder) + tool)) {
                    fs::create_symlink(std::string(folder) + tool, dir_ / "bin" / tool);
                    break;
                }
            }
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Stub(const std::string& name, const std::string& body) {
        const fs::path stub = dir_ / "bin" / name;
        // Each stub is a sh script whose second line sets d to the scenario directory, so the
        // bodies can write their records as "$d/...".
        std::ofstream(stub) << "#!/bin/sh\nd='" << dir_.string() << "'\n" << body;
        fs::permissions(stub, fs::perms::owner_all);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool WaitFor(const std::string& name) {
        // Polls up to 1000 times, 10 ms apart (ten seconds), and returns whether the file
        // appeared.
        for (int i = 0; i < 1000 && !fs::exists(dir_ / name); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(dir_ / name);
    }

    // The package tools of a scenario. A removal records its command line
    // (written aside, then renamed, so that it appears whole) and uninstalls.
    void InstallStubs(const Scenario& scenario) {
        // The installed list is split on whitespace; each package becomes an empty marker file
        // installed-<name>, which dpkg-query tests and a removal deletes.
        std::istringstream packages(scenario.installed);
        for (std::string package; packages >> package;)
            Write("installed-" + package, "");
        Write("plan", scenario.plan);
        Write("removal-output", scenario.removalOutput);
        Stub("dpkg-query",
             "for p; do :; done\n"
             "[ -e \"$d/installed-$p\" ] && { echo 'install ok installed'; exit 0; }\n"
             "echo \"dpkg-query: no packages found matching $p\"; exit 1\n");
        const std::string removal =
            "echo \"$@\" > \"$d/command.part\"; mv \"$d/command.part\" \"$d/command\"\n"
            "for p; do rm -f \"$d/installed-$p\"; done\n";
        const std::string removalEnd =
            "cat \"$d/removal-output\"\nexit " + std::to_string(scenario.removalExit) + "\n";
        // "apt-get -s" prints the plan; any other call is the removal. With a non-zero removalExit
        // the removal neither records a command nor uninstalls anything, and only prints its
        // output and fails.
        Stub("apt-get", "[ \"$1\" = -s ] && { cat \"$d/plan\"; exit 0; }\n" +
                            std::string(scenario.removalExit != 0 ? "" : removal) + removalEnd);
        if (scenario.packageKit) {
            // A successful "pkcon backend-details" stands for a PackageKit daemon that answers;
            // any other pkcon call performs the removal.
            Stub("pkcon", "[ \"$1\" = backend-details ] && exit 0\n" + removal + removalEnd);
        }
        if (scenario.pkexec) {
            Stub("pkexec",
                 // pkexec serves only a parent that is still there.
                 "[ \"$PPID\" -ne 1 ] && kill -0 \"$PPID\" 2>/dev/null && touch "
                 "\"$d/parent-alive\"\n"
                 "sleep 0.3\n"
                 "[ " +
                     std::to_string(scenario.approvalExit) +
                     " -ne 0 ] && { cat \"$d/removal-output\"; exit " +
                     std::to_string(scenario.approvalExit) +
                     "; }\n"
                     "echo pkexec > \"$d/via-pkexec\"\nexec \"$@\"\n");
        }
        // Written aside and then renamed, so that a waiting test never reads a half-written
        // notification.
        Stub("notify-send",
             "echo \"$@\" > \"$d/notified.part\"; mv \"$d/notified.part\" \"$d/notified\"\n");
    }

    // Runs the launcher with the stubs' PATH; returns its exit status.
    int RunLauncher(const char* option) {
        const std::string program = ambrel::test::BuiltProgram("AmbrelUninstall");
        // The child's whole environment is this single PATH entry.
        std::string path = "PATH=" + (dir_ / "bin").string();
        // posix_spawn takes non-const char pointers; `program` and `path` outlive the call.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        if (option != nullptr)
            argv.push_back(const_cast<char*>(option));
        argv.push_back(nullptr);
        char* envp[] = {path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        // A launcher killed by a signal yields -1, which matches no expected exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

constexpr const char* kPlanOurs =
    "Reading package lists...\nThe following packages will be REMOVED:\n  ambrel "
    "ambrel-simulators\n"
    "Remv ambrel [1.0.0]\nRemv ambrel-simulators [1.0.0]\n";
constexpr const char* kPlanOnlyAmbrel = "Remv ambrel [1.0.0]\n";
// The launcher must name ambrel-addon and site-tools, with the ":amd64" suffix dropped, giving
// "(ambrel-addon, site-tools)".
constexpr const char* kPlanWithOthers =
    "Remv ambrel-addon [2.1] [ambrel:amd64 ]\nRemv ambrel [1.0.0]\nRemv site-tools:amd64 [3]\n";
constexpr const char* kBusy =
    "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)\n";

// Example: in ApprovalRefused, pkexec exits 126 without running anything, so no command file
// exists, Read returns "" and the launcher must exit 4.
const Scenario kScenarios[] = {
    {"PackageKitRemovesBothPackages", true, true, "ambrel ambrel-simulators", kPlanOurs, 0, "", 0,
     "--noninteractive remove ambrel ambrel-simulators\n", 0, "Ambrel was removed."},
    {"PkexecWhereThereIsNoPackageKit", false, true, "ambrel", kPlanOnlyAmbrel, 0, "", 0,
     "remove --yes ambrel\n", 0, "Ambrel was removed."},
    {"NotInstalled", true, true, "", "", 0, "", 0, "", 3, "it is not installed"},
    {"ApprovalRefused", false, true, "ambrel", kPlanOnlyAmbrel, 126, "", 0, "", 4,
     "the administrator's approval was refused"},
    {"DialogDismissed", false, true, "ambrel", kPlanOnlyAmbrel, 127, "", 0, "", 4,
     "the administrator's approval was refused"},
    {"NoAuthenticationAgent", false, true, "ambrel", kPlanOnlyAmbrel, 127,
     "Error executing command as another user: No authentication agent found.\n", 0, "", 8,
     "no authentication agent is running"},
    {"PackageManagerBusy", false, true, "ambrel", kPlanOnlyAmbrel, 0, kBusy, 100, "", 5,
     "the package manager is busy"},
    {"OtherPackagesDependOnOurs", true, true, "ambrel", kPlanWithOthers, 0, "", 0, "", 6,
     "other packages depend on it (ambrel-addon, site-tools)"},
    {"NoInstallerTool", false, false, "ambrel", kPlanOnlyAmbrel, 0, "", 0, "", 7,
     "neither PackageKit (pkcon) nor pkexec is installed"},
    {"OtherFailureNamesTheManagersWords", false, true, "ambrel", kPlanOnlyAmbrel, 0,
     "E: Sub-process /usr/bin/dpkg returned an error code (1)\n", 100, "", 1,
     "reported an error: E: Sub-process /usr/bin/dpkg returned an error code (1)"},
};

TEST_P(UninstallLauncherTest, WaitReportsTheOutcome) {
    const Scenario& scenario = GetParam();
    InstallStubs(scenario);
    EXPECT_EQ(RunLauncher("--wait"), scenario.expectedExit);
    EXPECT_EQ(Read("command"), scenario.expectedCommand);
    ASSERT_TRUE(fs::exists(dir_ / "notified"));
    const std::string notified = Read("notified");
    EXPECT_NE(notified.find(scenario.expectedMessage), std::string::npos) << notified;
    // rfind with position 0 matches only at the start, so this is a prefix check on notify-send's
    // arguments.
    EXPECT_EQ(notified.rfind("--app-name=AmbrelUninstall --icon=ambrel Ambrel ", 0), 0u)
        << notified;
    // Without PackageKit, a successful removal must have gone through pkexec.
    if (scenario.expectedExit == 0 && !scenario.packageKit) {
        EXPECT_TRUE(fs::exists(dir_ / "via-pkexec"));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UninstallLauncherTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

using UninstallLauncherDetachTest = UninstallLauncherTest;

TEST_F(UninstallLauncherDetachTest, ReturnsAtOnceWhileItsRemoverStaysAsThePromptsParent) {
    // Scenario 1 has no PackageKit, so the removal goes through pkexec, whose 0.3 s sleep outlasts
    // the launcher.
    InstallStubs(kScenarios[1]);
    EXPECT_EQ(RunLauncher(nullptr), 0);
    // pkexec takes its time; the launcher is gone before it has finished.
    EXPECT_FALSE(fs::exists(dir_ / "notified"));
    ASSERT_TRUE(WaitFor("notified"));
    // Shows that pkexec's parent, the detached remover, was still alive rather than orphaned to
    // PID 1.
    EXPECT_TRUE(fs::exists(dir_ / "parent-alive"));
    EXPECT_EQ(Read("command"), "remove --yes ambrel\n");
    EXPECT_NE(Read("notified").find("Ambrel was removed."), std::string::npos);
}

TEST_F(UninstallLauncherDetachTest, ExitsZeroEvenWithoutAnyTool) {
    // No stubs are installed: without --wait the launcher still exits 0, while an unknown option
    // gives 2.
    EXPECT_EQ(RunLauncher(nullptr), 0);
    EXPECT_EQ(RunLauncher("--bogus"), 2);
}

}  // namespace
