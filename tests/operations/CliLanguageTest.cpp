// Names and passwords typed on the command line become the same bytes the
// window sends: the ANSI code page of the user's language, from --language
// or the user's config.ini, never the raw UTF-8 of the argument.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "AsNobody.h"
#include "CliCommands.h"
#include "KeyDerivation.h"
#include "OperationsFixture.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLivingRoom = "\u5BA2\u5385\u7F51\u7EDC";             // four characters
constexpr const char* kLivingRoomGbk = "\xBF\xCD\xCC\xFC\xCD\xF8\xC2\xE7";  // their GBK bytes

// Repeats piece count times; a count of 0 or less gives an empty string.
std::string Times(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

class CliLanguageTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        Attach(Device(kLocalMac, kSecondGenerationId, "HomeNet"));
        // The process id in the directory name keeps concurrent test processes from sharing a
        // config.ini.
        dir_ = fs::temp_directory_path() / ("ambrel-cli-language-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        OperationsTest::TearDown();
    }
    // config.ini with this content, or none.
    void Config(const std::optional<std::string>& text) {
        // Removing first makes the none case really have no file; removing a file that is not
        // there is not an error.
        fs::remove(Settings());
        if (text)
            std::ofstream(Settings()) << *text;
    }
    fs::path Settings() const { return dir_ / "config.ini"; }
    // Each run starts with empty output streams and a reset device model, and takes its language
    // from this test's config.ini path, not the user's.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        CliEnvironment environment;
        environment.backend = &backend_;
        environment.settingsFile = Settings();
        ResetDeviceModel();
        return RunCli(args, out_, err_, environment);
    }
    // Uppercase hex, two digits per byte, no separators; digits holds the two digits and the NUL
    // that snprintf writes.
    static std::string Hex(const Key16& key) {
        std::string text;
        char digits[3];
        for (uint8_t byte : key) {
            std::snprintf(digits, sizeof digits, "%02X", byte);
            text += digits;
        }
        return text;
    }

    fs::path dir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CliLanguageTest, TypedTextsAreKeyedInTheCodePageOfTheLanguage) {
    // In these cases langId 2052 is the language whose code page gives the GBK bytes.
    const std::string chineseConfig = "[GLOBAL]\nlangId=2052\n";
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> config;
        int code;
        std::optional<std::string> keyedBytes;  // the ANSI bytes the key is derived from
        const char* message;                    // part of the error output
    };
    // Each case gives the exit code (0 on success, 2 for refused input) and, on success, the ANSI
    // bytes whose derived key must be printed. Only the langId's low 16 bits count: 67588 is 65536
    // + 2052, so it selects the same code page as 2052, whereas --language 65536 is refused
    // outright. --language 1033 overrides the Chinese config and gives the one-byte form, and with
    // --language=2052 the accented letter takes two bytes instead of one.
    const Case cases[] = {
        {{"key", "network", "FamilyNet"}, std::nullopt, 0, "FamilyNet", ""},
        // Windows-1252 without a config.ini, or with one that names no language.
        {{"key", "network", "Caf\u00E9 Cr\u00E8me"}, std::nullopt, 0, "Caf\xE9 Cr\xE8me", ""},
        {{"key", "network", "Caf\u00E9 Cr\u00E8me"}, "[GLOBAL]\n", 0, "Caf\xE9 Cr\xE8me", ""},
        {{"key", "device", "\u00C4BCD-EFGH-IJKL-MNOP"},
         std::nullopt,
         0,
         "\xC4"
         "BCD-EFGH-IJKL-MNOP",
         ""},
        // GBK from the config's language, from --language, and the option first.
        {{"key", "network", kLivingRoom}, chineseConfig, 0, kLivingRoomGbk, ""},
        {{"key", "network", kLivingRoom, "--language", "2052"},
         std::nullopt,
         0,
         kLivingRoomGbk,
         ""},
        {{"key", "network", "--language=2052", "Caf\u00E9"}, std::nullopt, 0, "Caf\xA8\xA6", ""},
        {{"key", "network", "Caf\u00E9", "--language", "1033"}, chineseConfig, 0, "Caf\xE9", ""},
        // The langId's low 16 bits name the language, as in the window.
        {{"key", "network", kLivingRoom}, "[GLOBAL]\nlangId=67588\n", 0, kLivingRoomGbk, ""},
        // Characters the code page lacks are refused.
        {{"key", "network", kLivingRoom}, std::nullopt, 2, std::nullopt, "cannot hold"},
        {{"key", "device", "\u00C4BCD-EFGH-IJKL-MNOP"},
         chineseConfig,
         2,
         std::nullopt,
         "cannot hold"},
        {{"key", "network", "\xFF\xFE"}, std::nullopt, 2, std::nullopt, "not UTF-8"},
        {{"key", "network", "FamilyNet", "--language", "chinese"},
         std::nullopt,
         2,
         std::nullopt,
         "--language needs a language number"},
        {{"key", "network", "FamilyNet", "--language", "65536"},
         std::nullopt,
         2,
         std::nullopt,
         "--language needs a language number"},
        {{"set-network", kLivingRoom}, std::nullopt, 2, std::nullopt, "cannot hold"},
        {{"network", "--name", kLivingRoom}, std::nullopt, 2, std::nullopt, "cannot hold"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        // The trace joins the arguments with the config so a failing case can be told from the
        // others.
        SCOPED_TRACE(line + "| config: " + c.config.value_or("none"));
        Config(c.config);
        EXPECT_EQ(Run(c.args), c.code) << err_.str();
        // An empty message is found at position 0, so successful cases pass this check whatever
        // the error output holds.
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        if (c.keyedBytes) {
            // Only key cases carry keyedBytes, and args[1] says which derivation applies; the
            // output must be that key in Hex followed by a newline.
            const Key16 key = c.args[1] == "device" ? DeriveDeviceKey(*c.keyedBytes)
                                                    : DeriveNetworkKey(*c.keyedBytes);
            EXPECT_EQ(out_.str(), Hex(key) + "\n");
        }
    }
}

TEST_F(CliLanguageTest, TheNetworkIsMadeAndRecognisedFromTheConvertedName) {
    struct Case {
        std::string name;
        std::vector<std::string> language;
        int code;
        std::string keyedBytes;  // empty: refused
    };
    // The length rule counts the converted bytes: 23 euro signs are 23 bytes
    // in Windows-1252 (69 in UTF-8).
    const Case cases[] = {
        {Times("\u20AC", 23), {}, 0, std::string(23, '\x80')},
        {Times("\u20AC", 24), {}, 2, ""},
        {"\u5BA2\u5385", {"--language", "2052"}, 0, "\xBF\xCD\xCC\xFC"},
        {"\u5BA2", {"--language", "2052"}, 2, ""},  // two bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The language options follow the name, so set-network and the later check convert it the
        // same way.
        std::vector<std::string> set{"set-network", c.name};
        set.insert(set.end(), c.language.begin(), c.language.end());
        EXPECT_EQ(Run(set), c.code) << err_.str();
        // A refused name must fail on the length rule, measured in converted bytes: 24 euro signs
        // are 24 bytes, one too many.
        if (c.keyedBytes.empty()) {
            EXPECT_NE(err_.str().find("4 to 23 bytes"), std::string::npos) << err_.str();
            continue;
        }
        // The device must hold the key of the converted bytes, not of the UTF-8 argument.
        EXPECT_EQ(Local().NetworkKey(), DeriveNetworkKey(c.keyedBytes));
        std::vector<std::string> check{"network", "--name", c.name};
        check.insert(check.end(), c.language.begin(), c.language.end());
        // network --name with the same name and language must recognise the network just made.
        EXPECT_EQ(Run(check), 0) << err_.str();
        EXPECT_NE(out_.str().find("the network named"), std::string::npos) << out_.str();
    }
}

TEST_F(CliLanguageTest, AnUnreadableConfigIsNamedNotTakenForEnglish) {
    Config("[GLOBAL]\nlangId=2052\n");
    // Mode 0711 lets other users pass through the directory without listing it, and mode 0 on the
    // file denies them reading it, so the failure comes from the file itself.
    ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(Settings().c_str(), 0), 0);
    int code;
    {
        // AsNobody lasts only for this block, so only this one run is made without access to the
        // file.
        AsNobody nobody;
        code = Run({"key", "network", "FamilyNet"});
    }
    // Exit code 1, not the 2 given for refused input, and the message names the path and the
    // system's reason instead of going on in English.
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find("cannot read the language from " + Settings().string() +
                              ": Permission denied"),
              std::string::npos)
        << err_.str();
    // --language needs no file.
    EXPECT_EQ(Run({"key", "network", kLivingRoom, "--language", "2052"}), 0) << err_.str();
}

}  // namespace
}  // namespace ambrel::test
