// The INI layer: profile-function reads and writes on the text, and the
// atomic replacement of the file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "TempDirectory.h"

namespace ambrel {
namespace {

TEST(IniRead, FollowsTheProfileRules) {
    // CRLF endings, blanks around the key and value, the same key in two cases, the same section
    // in two cases and a last line with no break.
    const std::string text =
        "; comment\r\n"
        "[Global]\r\n"
        "  NetWorkName =  office  \r\n"
        "count=12abc\r\n"
        "bad=abc\r\n"
        "neg=-7\r\n"
        "dup=first\r\n"
        "DUP=second\r\n"
        "[global]\r\n"
        "later=ignored\r\n"
        "[Other]\r\n"
        "count=5";
    IniDocument file(text);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"GLOBAL", "networkname", "office"},  // names without case, value trimmed
        {"Global", "dup", "first"},           // first key wins
        {"GLOBAL", "later", std::nullopt},    // only the first section counts
        {"other", "COUNT", "5"},              // last line without a line break
        {"Missing", "count", std::nullopt},
        {"Global", "; comment", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Find(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    // A value with no leading digits reads 0, not the fallback, which comes back only for a
    // missing key.
    EXPECT_EQ(file.GetInt("Global", "count", 99), 12);
    EXPECT_EQ(file.GetInt("Global", "bad", 99), 0);
    EXPECT_EQ(file.GetInt("Global", "neg", 99), -7);
    EXPECT_EQ(file.GetInt("Global", "absent", 99), 99);
    EXPECT_EQ(file.GetString("Global", "absent", "dflt"), "dflt");
}

TEST(IniWrite, ChangesOnlyWhatIsWritten) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A replaced value keeps the key's spelling, its " = " and the CRLF, but loses the old
    // trailing blank. Appending a section first ends the unterminated last line, while a key
    // appended to such a section stays unterminated, as the file was. In a value, CR and LF each
    // become a space, so "\r\n" becomes two spaces.
    const Case cases[] = {
        {"replace in place, keep the key's spelling and the CRLF",
         "#c\r\n[GLOBAL]\r\nIsClosed = 5 \r\nx=1\r\n", "global", "isclosed", "1",
         "#c\r\n[GLOBAL]\r\nIsClosed = 1\r\nx=1\r\n"},
        {"append the key after the section's last line, before blank lines",
         "[A]\nk=1\n\n[B]\nz=2\n", "a", "new", "v", "[A]\nk=1\nnew=v\n\n[B]\nz=2\n"},
        {"append the section at the end", "[A]\nk=1", "B", "key", "v", "[A]\nk=1\n[B]\nkey=v\n"},
        {"a section without a final line break", "[A]\nk=1", "A", "m", "2", "[A]\nk=1\nm=2"},
        {"an empty file", "", "GLOBAL", "deviceNum", "0", "[GLOBAL]\ndeviceNum=0\n"},
        {"a line break in a value cannot start a section", "[A]\n", "A", "Name",
         "x\n[GLOBAL]\r\nlangId=0", "[A]\nName=x [GLOBAL]  langId=0\n"},
    };
    for (const Case& c : cases) {
        IniDocument file(c.before);
        file.Set(c.section, c.key, c.value);
        EXPECT_EQ(file.Text(), c.after) << c.name;
    }
}

TEST(IniFileOnDisk, SaveIsAtomicAndPrivate) {
    TempDirectory dir;
    std::filesystem::path path = dir.Path() / "config.ini";
    dir.Write("config.ini", "old\n");
    // The result has mode 0600 whatever mode the old file had.
    ASSERT_TRUE(WriteFileAtomically(path, "new\n"));
    EXPECT_EQ(dir.Read("config.ini"), "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A symbolic link is followed: its target is replaced, the link stays.
    dir.Write("real.ini", "a\n");
    std::filesystem::create_symlink(dir.Path() / "real.ini", dir.Path() / "link.ini");
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "link.ini", "b\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.ini"));
    EXPECT_EQ(dir.Read("real.ini"), "b\n");

    // A missing parent folder fails; no folder is created.
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "no" / "such" / "dir.ini", "x"));
}

TEST(IniFileOnDisk, AReplacedLinkLeavesItsTargetAlone) {
    TempDirectory dir;
    dir.Write("elsewhere", "precious\n");
    std::filesystem::create_symlink(dir.Path() / "elsewhere", dir.Path() / "block.pib");
    // Replace writes a regular file where the link was, and the file the link named keeps its old
    // contents.
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / "block.pib", "key\n", LinkAtPath::Replace));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path() / "block.pib"));
    EXPECT_EQ(dir.Read("block.pib"), "key\n");
    EXPECT_EQ(dir.Read("elsewhere"), "precious\n");
}

TEST(IniFileOnDisk, AReplacedFileKeepsItsOwnerAndANarrowMode) {
    TempDirectory dir;
    const std::filesystem::path path = dir.Path() / "config.ini";
    struct Case {
        mode_t before;
        mode_t after;
    };
    // A mode wider than the owner's own becomes 0600: the file holds passwords.
    for (Case c : {Case{0400, 0400}, Case{0600, 0600}, Case{0644, 0600}, Case{0666, 0600}}) {
        dir.Write("config.ini", "old\n");
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        ASSERT_TRUE(WriteFileAtomically(path, "new\n"));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.after) << std::oct << c.before;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "keeping another user's ownership needs root";
    // Root saving in another user's folder (a start with sudo).
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "again\n"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(dir.Read("config.ini"), "again\n");
}

TEST(IniFileOnDisk, CrashDuringSaveLeavesTheOldFile) {
    TempDirectory dir;
    const std::string old = "[GLOBAL]\nisClosed=0\n; keep me\n";
    dir.Write("config.ini", old);
    // Forking lets the hook's _exit end only the child. Code 42 tells that end apart from the 0
    // the child returns once Save finishes, and the parent then checks that the old text is still
    // there.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testing::SetAtomicWriteHook([] { ::_exit(42); });  // the process dies mid-write
        IniDocument file(old);
        file.Set("GLOBAL", "isClosed", "1");
        file.Save(dir.Path() / "config.ini");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(dir.Read("config.ini"), old);
}

}  // namespace
}  // namespace ambrel
