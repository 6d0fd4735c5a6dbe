// Upgrades and block writes that cannot leave a dead device, against the
// simulated network in both generations: the backup, the generation and key
// checks with --force, the wait for the device, and restoring a backup.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CliFixture.h"
#include "DeviceBlock.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Parameterised by the local device's id; the local device reports a new firmware version after an
// upgrade, and a 3000-byte firmware file is ready for each test.
class SafeUpgradeTest : public CliTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        auto local = Device(kLocalMac, GetParam());
        local.versionAfterUpgrade = "PLCSIM-FW-2.0.0";
        Attach(local);
        std::ofstream(Path("fw.nvm"), std::ios::binary) << std::string(3000, 'F');
    }
    plcsim::Generation Gen() const {
        return GetParam() == kSecondGenerationId ? plcsim::Generation::Second
                                                 : plcsim::Generation::First;
    }
    plcsim::Generation OtherGen() const {
        return Gen() == plcsim::Generation::First ? plcsim::Generation::Second
                                                  : plcsim::Generation::First;
    }
    // A parameter file of `generation` for another device, carrying the
    // local device's device key unless `deviceKey` is given.
    std::string ParameterFile(plcsim::Generation generation,
                              std::optional<Key16> deviceKey = std::nullopt) {
        // The block is built for StationMac(9), not for the local device, so only the generation
        // and the device key decide whether it is accepted.
        const uint32_t length = generation == plcsim::Generation::First ? 15000 : 9040;
        WriteBytes(Path("p.pib"),
                   plcsim::MakeDefaultBlock(generation, length, StationMac(9),
                                            deviceKey.value_or(Local().DeviceAccessKey()),
                                            kDefaultNetworkKey));
        return Path("p.pib");
    }
    // The one backup saved so far.
    fs::path Backup() {
        // Fails the test unless the backups directory holds exactly one entry; an empty path is
        // returned when there is none.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(Path("data/ambrel/backups")))
            found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found[0];
    }
};

TEST_P(SafeUpgradeTest, TheBackupHoldsTheBlockAndTheDeviceAnswersAfterwards) {
    const std::vector<uint8_t> before = Local().ParameterBlock();
    ASSERT_EQ(Run({"upgrade", Path("fw.nvm"), ParameterFile(Gen())}), 0) << err_.str();
    const fs::path backup = Backup();
    EXPECT_EQ(FileBytes(backup), before);
    // The backup must be readable and writable by its owner only.
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The file name starts with the local device's address as hex without separators.
    EXPECT_TRUE(backup.filename().string().starts_with("020000000001-")) << backup;
    EXPECT_NE(out_.str().find(backup.string()), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("firmware before: PLCSIM-FW-1.0.0"), std::string::npos);
    EXPECT_NE(out_.str().find("firmware after:  PLCSIM-FW-2.0.0"), std::string::npos);

    // The backup written back restores the block byte for byte.
    Local().SetNetworkKey(DeriveNetworkKey("Elsewhere"));
    // Changing the key makes the device's block differ from the backup, so the restore below is
    // visible.
    ASSERT_NE(Local().ParameterBlock(), before);
    fs::rename(backup, Path("saved.pib"));
    ASSERT_EQ(Run({"pib", "write", Path("saved.pib")}), 0) << err_.str();
    EXPECT_EQ(Local().ParameterBlock(), before);
}

TEST_P(SafeUpgradeTest, RefusedFilesSendNothingAndForceSendsThem) {
    struct Case {
        const char* what;
        std::function<std::string()> file;
        const char* refusal;
    };
    // Each file is refused by a different check: the wrong generation, or a device key other than
    // the local device's.
    const Case cases[] = {
        {"other generation", [&] { return ParameterFile(OtherGen()); }, "generation device"},
        {"another device key",
         [&] { return ParameterFile(Gen(), DeriveDeviceKey("WXYZ-WXYZ-WXYZ-WXYZ")); },
         "another device key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.file();
        for (const char* command : {"upgrade", "pib"}) {
            std::vector<std::string> args =
                command == std::string("upgrade")
                    ? std::vector<std::string>{"upgrade", Path("fw.nvm"), file}
                    : std::vector<std::string>{"pib", "write", file};
            // The unchanged commit counter and the empty firmware show that nothing reached the
            // device for either command.
            const unsigned commits = Local().counters.blockCommits;
            EXPECT_EQ(Run(args), 1);
            EXPECT_NE(err_.str().find(c.refusal), std::string::npos) << err_.str();
            EXPECT_NE(err_.str().find("nothing was sent"), std::string::npos);
            EXPECT_TRUE(Local().WrittenFirmware().empty());
            EXPECT_EQ(Local().counters.blockCommits, commits);
        }
    }
    // --force sends them, but a first-generation device cannot take a block
    // without its own length field whatever the option says.
    EXPECT_EQ(Run({"upgrade", Path("fw.nvm"),
                   ParameterFile(Gen(), DeriveDeviceKey("WXYZ-WXYZ-WXYZ-WXYZ")), "--force"}),
              0)
        << err_.str();
    EXPECT_EQ(Local().WrittenFirmware().size(), 3000u);
    const bool first = Gen() == plcsim::Generation::First;
    // The other generation's block written with --force fails with exit code 1 on a
    // first-generation device and succeeds on a second-generation one.
    EXPECT_EQ(Run({"pib", "write", ParameterFile(OtherGen()), "--force"}), first ? 1 : 0)
        << err_.str();
}

TEST_P(SafeUpgradeTest, ADeviceThatStaysSilentIsReportedWithTheBackup) {
    // Silent once the factory reset that follows the upgrade was confirmed.
    bool reset = false;
    // Records when the factory reset step has been reported; from then on, the settling step makes
    // the network silent.
    SetProgressObserver([&](const Progress& progress) {
        reset = reset || progress.step == Step::ResettingDevice;
        if (reset && progress.step == Step::Settling)
            Net().faults.Add(plcsim::Fault{plcsim::FaultKind::Silent, {}, {}, 0});
    });
    EXPECT_EQ(Run({"upgrade", Path("fw.nvm"), ParameterFile(Gen())}), 1);
    // The error names the wait that ran out and the backup's path, so the saved block can be found
    // again.
    EXPECT_NE(err_.str().find("did not answer within 90 s"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(Backup().string()), std::string::npos) << err_.str();
}

INSTANTIATE_TEST_SUITE_P(Generations, SafeUpgradeTest,
                         ::testing::Values(kFirstGenerationId, kSecondGenerationId),
                         [](const auto& info) {
                             return info.param == kFirstGenerationId ? "First" : "Second";
                         });

}  // namespace
}  // namespace ambrel::test
