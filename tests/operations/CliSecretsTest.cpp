// Secrets that only pass through ambrel-cli: names and passwords read from
// standard input instead of the command line, and the saved parameter
// block (it holds the keys) written whole, privately, never through a link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliCommands.h"
#include "KeyDerivation.h"
#include "OperationsFixture.h"
#include "SecretInput.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

class CliSecretsTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        Attach(Device(kLocalMac, kSecondGenerationId, "HomeNet"));
        dir_ = fs::temp_directory_path() / ("ambrel-cli-secrets-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        OperationsTest::TearDown();
    }
    // input becomes standard input for this one run; the empty default means nothing was typed.
    // Each run resets the outputs and the device model and names eth0 as the only interface.
    int Run(std::vector<std::string> args, const std::string& input = {}) {
        out_.str("");
        err_.str("");
        std::istringstream in(input);
        CliEnvironment environment;
        environment.backend = &backend_;
        environment.namedInterfaces = {"eth0"};
        environment.input = &in;
        ResetDeviceModel();
        return RunCli(args, out_, err_, environment);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::ostringstream out_;
    std::ostringstream err_;
    fs::path dir_;
};

TEST_F(CliSecretsTest, ADashReadsTheSecretFromStandardInput) {
    // The key printed for the typed argument is the reference the dash forms below must match.
    ASSERT_EQ(Run({"key", "network", "FamilyNet"}), 0);
    const std::string typed = out_.str();
    EXPECT_EQ(Run({"key", "network", "-"}, "FamilyNet\n"), 0) << err_.str();
    EXPECT_EQ(out_.str(), typed);
    // The carriage return is dropped along with the newline, so a CRLF line keys the same as the
    // typed name.
    EXPECT_EQ(Run({"key", "network", "-"}, "FamilyNet\r\n"), 0) << "a line from a DOS file";
    EXPECT_EQ(out_.str(), typed);

    // set-network and network --name read the name the same way, so the network made from standard
    // input is then recognised by that name.
    ASSERT_EQ(Run({"set-network", "-"}, "FamilyNet\n"), 0) << err_.str();
    EXPECT_EQ(Run({"network", "--name", "-"}, "FamilyNet\n"), 0) << err_.str();
    EXPECT_NE(out_.str().find("the network named \"FamilyNet\""), std::string::npos) << out_.str();

    // With empty input the dash finds no line, so the run is refused with exit code 2 and says
    // what it expected.
    EXPECT_EQ(Run({"key", "device", "-"}), 2) << "nothing on standard input";
    EXPECT_NE(err_.str().find("expected the device password on standard input"), std::string::npos)
        << err_.str();
}

TEST(SecretInputTest, EachDashTakesTheNextLineInTheOrderTheyStand) {
    CliOptions options;
    options.words = {"reset", "--all"};
    // The second remote has its password typed, so it takes no line; the first and third dashes
    // take the first and second lines in turn.
    options.remotes = {"02:00:00:00:10:01=-", "02:00:00:00:10:02=typed", "02:00:00:00:10:03=-"};
    std::istringstream in("first\nsecond\n");
    std::ostringstream err;
    ASSERT_TRUE(ReadSecretsFromInput(options, in, err)) << err.str();
    EXPECT_EQ(options.remotes,
              (std::vector<std::string>{"02:00:00:00:10:01=first", "02:00:00:00:10:02=typed",
                                        "02:00:00:00:10:03=second"}));

    // A dash where no secret stands is an ordinary operand.
    CliOptions pib;
    // The path of pib read is not a secret position, so its dash stays as typed even with empty
    // input.
    pib.words = {"pib", "read", "-"};
    std::istringstream none;
    EXPECT_TRUE(ReadSecretsFromInput(pib, none, err));
    EXPECT_EQ(pib.words[2], "-");
}

TEST_F(CliSecretsTest, TheSavedBlockIsPrivateWholeAndNeverWrittenThroughALink) {
    std::ofstream(Path("elsewhere")) << "not to be touched\n";
    // block.pib starts as a link to elsewhere; the write must replace the link with a regular file
    // and leave elsewhere's content untouched.
    fs::create_symlink(Path("elsewhere"), Path("block.pib"));
    ASSERT_EQ(Run({"pib", "read", Path("block.pib")}), 0) << err_.str();
    EXPECT_FALSE(fs::is_symlink(Path("block.pib")));
    EXPECT_EQ(Read(Path("elsewhere")), "not to be touched\n");
    // The size shows the block was written whole, and the mode shows that only the owner may read
    // or write it.
    EXPECT_EQ(fs::file_size(Path("block.pib")), 9040u);
    struct stat info {};
    ASSERT_EQ(stat(Path("block.pib").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A write that cannot be made leaves no half file behind.
    EXPECT_EQ(Run({"pib", "read", Path("no/such/folder/block.pib")}), 1);
    EXPECT_NE(err_.str().find("cannot write"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("no")));
}

}  // namespace
}  // namespace ambrel::test
