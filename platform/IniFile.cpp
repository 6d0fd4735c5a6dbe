/*
 * Edits INI text in place and keeps its comments, spacing and line breaks. Each lookup splits the
 * text into lines and finds the first section of that name, then the first matching key inside it.
 * Set replaces only the value, or inserts a key line or a new section. Load reads the file raw.
 * Save goes through WriteFileAtomically, which writes a temporary file beside the target, syncs it
 * and renames it over the target.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "TextNumbers.h"

namespace ambrel {
namespace {

// Set by testing::SetAtomicWriteHook; runs between the two halves of an atomic write.
void (*g_writeHook)() = nullptr;

// Newline is not blank here, because lines are split before anything is trimmed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only folding; bytes above 127 must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// One line of the file: [begin, contentEnd) without the line break,
// [contentEnd, end) the break itself ("\n", "\r\n" or nothing at the end).
struct Line {
    size_t begin;
    size_t contentEnd;
    size_t end;
};

// An empty text gives no lines, and a trailing newline adds no empty last line.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t newline = text.find('\n', pos);
        if (newline == std::string::npos) {
            lines.push_back({pos, text.size(), text.size()});
            break;
        }
        // A carriage return before the newline belongs to the break: "a\r\n" gives content [0,1)
        // and end 3.
        size_t contentEnd = (newline > pos && text[newline - 1] == '\r') ? newline - 1 : newline;
        lines.push_back({pos, contentEnd, newline + 1});
        pos = newline + 1;
    }
    return lines;
}

std::string_view Content(const std::string& text, const Line& line, bool first) {
    std::string_view content(text.data() + line.begin, line.contentEnd - line.begin);
    // Only the first line may carry this three-byte prefix, which is skipped so it cannot hide a
    // section header.
    if (first && content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    return content;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view content) {
    std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() != '[')
        return std::nullopt;
    // Text after the first ']' is ignored, so "[a] x" names section a.
    size_t close = trimmed.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// The key of a "key=value" line; comments and lines without '=' have none.
std::optional<std::string_view> KeyName(std::string_view content) {
    std::string_view trimmed = Trim(content);
    // Lines starting with ';' or '#' are comments even when they contain '='.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return std::nullopt;
    size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view key = Trim(trimmed.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return key;
}

// Where the lines of the first section called `section` are, and where the
// first `key` line in it is.
struct Location {
    std::optional<size_t> header;   // line index of the section header
    std::optional<size_t> keyLine;  // line index of the key
    size_t lastContentLine = 0;     // last non-blank line of the section
};

Location Locate(const std::string& text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location where;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view content = Content(text, lines[i], i == 0);
        if (std::optional<std::string_view> name = SectionName(content)) {
            // Any later header ends the search, so a second section of the same name is never read
            // or written.
            if (where.header)
                break;  // the end of the first matching section
            if (EqualsNoCase(*name, section)) {
                where.header = i;
                where.lastContentLine = i;
            }
            continue;
        }
        if (!where.header)
            continue;
        // A new key goes after the last non-blank line, ahead of blank lines before the next
        // section.
        if (!Trim(content).empty())
            where.lastContentLine = i;
        if (!where.keyLine) {
            std::optional<std::string_view> name = KeyName(content);
            if (name && EqualsNoCase(*name, key))
                where.keyLine = i;
        }
    }
    return where;
}

// The first line break decides for the whole file; a file with none uses "\n".
std::string LineBreakOf(const std::string& text) {
    size_t newline = text.find('\n');
    if (newline != std::string::npos && newline > 0 && text[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

// Line breaks and NULs become spaces, so a value can never start a new line or section.
std::string CleanValue(std::string_view value) {
    std::string clean(value);
    for (char& c : clean) {
        if (c == '\n' || c == '\r' || c == '\0')
            c = ' ';
    }
    return clean;
}

// Loops over short writes and retries EINTR; any other error fails.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<IniDocument> IniDocument::Load(const std::filesystem::path& path,
                                             std::error_code* why) {
    auto fail = [why](std::error_code error) -> std::optional<IniDocument> {
        if (why != nullptr)
            *why = error;
        return std::nullopt;
    };
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return fail(error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::error_code(errno, std::generic_category()));
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // errno is kept before close, which may change it.
            const int readError = errno;
            ::close(fd);
            return fail(std::error_code(readError, std::generic_category()));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // Cleared on success so a reused error_code shows no earlier error.
    if (why != nullptr)
        why->clear();
    return IniDocument(std::move(text));
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
    std::vector<Line> lines = SplitLines(text_);
    Location where = Locate(text_, lines, section, key);
    if (!where.keyLine)
        return std::nullopt;
    std::string_view content = Content(text_, lines[*where.keyLine], *where.keyLine == 0);
    // Everything after the first '=', trimmed: "k = a=b " gives "a=b".
    return std::string(Trim(content.substr(content.find('=') + 1)));
}

std::string IniDocument::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    std::optional<std::string> value = Find(section, key);
    return value ? *value : std::string(fallback);
}

int IniDocument::GetInt(std::string_view section, std::string_view key, int fallback) const {
    std::optional<std::string> value = Find(section, key);
    if (!value)
        return fallback;
    // A found key whose value ParseLeadingInt cannot read yields 0, not fallback.
    return ParseLeadingInt(*value).value_or(0);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string clean = CleanValue(value);
    std::vector<Line> lines = SplitLines(text_);
    Location where = Locate(text_, lines, section, key);
    std::string lineBreak = LineBreakOf(text_);

    if (where.keyLine) {
        // Keep "key =" and the blanks after it; replace the rest of the line.
        const Line& line = lines[*where.keyLine];
        // Blanks after '=' are kept, so "key = old" becomes "key = new".
        size_t valueStart = text_.find('=', line.begin) + 1;
        while (valueStart < line.contentEnd &&
               (text_[valueStart] == ' ' || text_[valueStart] == '\t')) {
            ++valueStart;
        }
        text_.replace(valueStart, line.contentEnd - valueStart, clean);
        return;
    }
    std::string keyLine = std::string(key) + "=" + clean + lineBreak;
    if (where.header) {
        const Line& last = lines[where.lastContentLine];
        // The section's last line is the file's last and has no break: the break goes before the
        // new key and none after it.
        if (last.contentEnd == last.end) {  // the file ends without a line break
            text_.insert(last.end,
                         lineBreak + keyLine.substr(0, keyLine.size() - lineBreak.size()));
        } else {
            text_.insert(last.end, keyLine);
        }
        return;
    }
    // A new section is appended, preceded by a break when the text lacks a final newline.
    if (!text_.empty() && text_.back() != '\n')
        text_ += lineBreak;
    text_ += "[" + std::string(section) + "]" + lineBreak + keyLine;
}

bool IniDocument::Save(const std::filesystem::path& path) const {
    return WriteFileAtomically(path, text_);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, LinkAtPath link,
                         unsigned widestMode) {
    std::error_code error;
    std::filesystem::path target = path;
    // With Follow the link's target is replaced and the link stays; otherwise the rename replaces
    // the link itself.
    if (link == LinkAtPath::Follow && std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error)
            return false;
    }
    std::filesystem::path directory = target.parent_path();
    if (directory.empty())
        directory = ".";
    // Beside the target so the rename stays on one file system; mkstemp fills in the XXXXXX.
    std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    auto fail = [&] {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    };
    // The file it replaces (never a link's target when the link is replaced).
    struct stat old {};
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = static_cast<mode_t>(widestMode & 0777);
    // Old permissions are kept when no wider than widestMode: with 0644, an old 0600 stays but an
    // old 0666 becomes 0644.
    if (replacing && (old.st_mode & 0777 & ~mode) == 0)
        mode = old.st_mode & 0777;
    if (::fchmod(fd, mode) != 0)
        return fail();
    // Ownership is copied only when running as root, and only for a file not owned by root.
    if (replacing && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return fail();
    }
    // Split in two so the test hook runs mid-write.
    size_t half = bytes.size() / 2;
    if (!WriteAll(fd, bytes.substr(0, half)))
        return fail();
    if (g_writeHook != nullptr)
        g_writeHook();
    if (!WriteAll(fd, bytes.substr(half)))
        return fail();
    // The data is on disk before the rename, so the target holds either the old content or all of
    // the new.
    if (::fsync(fd) != 0)
        return fail();
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing.
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

namespace testing {
void SetAtomicWriteHook(void (*hook)()) {
    g_writeHook = hook;
}
}  // namespace testing

}  // namespace ambrel
