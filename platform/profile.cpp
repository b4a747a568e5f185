// The private-profile (ini) file service.
#include "platform/profile.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane::platform {

namespace {

using Lines = std::vector<std::string>;

// Where one section's lines lie: the header line and the lines up to the next header.
struct SectionRange {
    // Index of the "[name]" line itself; the section's own lines start at header + 1.
    size_t header;
    // One past the section's last line: the index of the next header of whatever name, or
    // lines.size() when no header follows.
    size_t end;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it must not outlive the string it was cut from.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The last line gets its CR LF too. Since EditFile rebuilds the whole file through here, an edit
// of a file with LF endings turns all its line ends into CR LF.
std::string JoinLines(const Lines& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// The section name of a header line "[name]"; false for any other line.
bool HeaderName(std::string_view line, std::string_view& name) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return false;
    }
    line.remove_prefix(1);
    // Text after the "]" is ignored, so "[Main] x" names Main. Without a "]" find gives npos and
    // substr takes the rest of the line, so "[Main" names Main as well.
    name = TrimBlanks(line.substr(0, line.find(']')));
    return true;
}

// Key and value of a "key=value" line; false for comments, blank lines and lines without "=".
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    line = TrimBlanks(line);
    // The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = line.find('=');
    if (line.empty() || line.front() == ';' || eq == std::string_view::npos) {
        return false;
    }
    key = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    return true;
}

bool IsKeyLine(std::string_view line, std::string_view key) {
    std::string_view k, v;
    return KeyValue(line, k, v) && EqualsNoCase(k, key);
}

bool IsContentLine(std::string_view line) {
    line = TrimBlanks(line);
    return !line.empty();
}

// Finds the sections whose name matches, in file order. A header of any name closes the range that
// is still open, but only a matching one opens a new range. For the lines "[A]", "x=1", "[B]",
// "y=2", "[a]" and the section "A" the ranges are {0, 2} and {4, 5}.
std::vector<SectionRange> FindSections(const Lines& lines, std::string_view section) {
    std::vector<SectionRange> found;
    const std::string_view wanted = TrimBlanks(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!HeaderName(lines[i], name)) {
            continue;
        }
        // An end of lines.size() marks a range as still open. A closed one cannot be mistaken for
        // it, because i is below lines.size() here.
        if (!found.empty() && found.back().end == lines.size()) {
            found.back().end = i;
        }
        if (EqualsNoCase(name, wanted)) {
            found.push_back({i, lines.size()});
        }
    }
    return found;
}

// Where a new line goes in a section: after its last line that is not blank.
size_t AppendPosition(const Lines& lines, const SectionRange& range) {
    size_t pos = range.end;
    // Blank lines before the next header stay below the new line, so the gap between sections
    // survives. With the header at 0, "a=1" at 1, a blank at 2 and the end at 3, the position is
    // 2. The bound header + 1 puts the first line of an empty section right under its header.
    while (pos > range.header + 1 && !IsContentLine(lines[pos - 1])) {
        --pos;
    }
    return pos;
}

// The section goes to the very end of the file. A separating blank line is added only when the
// last line has content, so an empty file does not start with one and an existing blank is not
// doubled.
void AppendSection(Lines& lines, std::string_view section, const Lines& body) {
    if (!lines.empty() && IsContentLine(lines.back())) {
        lines.emplace_back();  // a blank line between sections
    }
    lines.push_back("[" + std::string(TrimBlanks(section)) + "]");
    lines.insert(lines.end(), body.begin(), body.end());
}

// A missing file and an unreadable one both give nullopt, so readers treat them alike. ProfilePath
// can raise VBError for a bare name, and the public readers catch it.
std::optional<Lines> ReadLines(const std::string& file) {
    std::string contents;
    if (ReadWholeFile(ProfilePath(file), contents) != 0) {
        return std::nullopt;
    }
    return SplitFileLines(contents);
}

// Applies `edit` to the file's lines under the write lock; an edit that returns false changes
// nothing and writes nothing. Without `mayCreate` a missing file is left missing.
template <typename Edit>
bool EditFile(const std::string& file, bool mayCreate, Edit edit,
              LinkRule links = LinkRule::Follow) {
    std::string path;
    // The writers report file trouble by returning false with errno, so a settings folder that
    // cannot be found is turned into an errno here instead of leaving as an exception.
    try {
        path = ProfilePath(file);
    } catch (const VBError&) {
        errno = EACCES;
        return false;
    }
    struct stat st {};
    // Only ENOENT counts as missing. Any other stat failure goes on to the rewrite, which reports
    // its own error. errno is cleared because the failed stat set it although this outcome is a
    // success.
    if (!mayCreate && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        errno = 0;
        return true;
    }
    // The edit works on the contents handed to the callback, not on lines read earlier. Section
    // ranges must therefore be computed inside the edit: indices from before the lock could point
    // at other lines by now.
    const int err = RewriteFileLocked(
        path, DefaultFileMode(),
        [&](const std::string& current, bool) -> std::optional<std::string> {
            Lines lines = SplitFileLines(current);
            if (!edit(lines)) {
                return std::nullopt;
            }
            return JoinLines(lines);
        },
        false, links);
    // The error comes back as a return value and is copied to errno, where the callers of the
    // write functions look for it; a success sets errno to 0.
    errno = err;
    return err == 0;
}

// Does not return: the checks below rely on the raised error to stop a write before EditFile
// touches the file.
void Invalid(const char* source, const std::string& what) {
    RaiseError(vberr::InvalidProcedureCall, source, what);
}

// A NUL would cut the path short where it is passed on as a C string. The readers call this
// outside their try blocks, so a bad name raises instead of quietly reading as the default.
void CheckFileName(const char* source, const std::string& file) {
    if (file.empty() || file.find('\0') != std::string::npos) {
        Invalid(source, "A profile file name is empty or holds a NUL");
    }
}

// HeaderName ends a name at the first "]", so a section written as "a]b" would be read back as
// "a".
void CheckSection(const char* source, std::string_view section) {
    if (TrimBlanks(section).empty() || HoldsLineBreakOrNul(section) ||
        section.find(']') != std::string_view::npos) {
        Invalid(source, "Invalid profile section name \"" + std::string(section) + "\"");
    }
}

// Each refused form would be read back as something else: "=" would split the key early, a leading
// "[" would make the line a header and a leading ";" a comment.
void CheckKey(const char* source, std::string_view key) {
    const std::string_view trimmed = TrimBlanks(key);
    if (trimmed.empty() || HoldsLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
        trimmed.front() == '[' || trimmed.front() == ';') {
        Invalid(source, "Invalid profile key name \"" + std::string(key) + "\"");
    }
}

// Values may be passwords in their stored form: the message never quotes them.
void CheckValue(const char* source, std::string_view key, std::string_view value) {
    if (HoldsLineBreakOrNul(value)) {
        Invalid(source, "The value of profile key \"" + std::string(key) +
                            "\" holds a line break or a NUL");
    }
}

// A line starting with "[" would split the section in two at the next read. Comments and lines
// without "=" are allowed.
void CheckSectionLine(const char* source, std::string_view line) {
    const std::string_view trimmed = TrimBlanks(line);
    if (HoldsLineBreakOrNul(line) || (!trimmed.empty() && trimmed.front() == '[')) {
        Invalid(source, "A profile section line holds a line break, a NUL or a section header");
    }
}

// Reads up to the first character that is not a digit: "12abc" gives 12, while "abc" and "-" give
// 0. Blanks are not skipped, as the caller passes a trimmed value.
int32_t LeadingInt(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication far from 64-bit overflow. For "-99999999999"
        // the loop ends at 9999999999, which is then negated and limited to INT32_MIN.
        if (value > int64_t{1} << 32) {
            break;  // already beyond every 32-bit value
        }
    }
    // The sign is applied before the limits because the range is uneven: -2147483648 fits, but
    // 2147483648 becomes 2147483647.
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Searches only the first section of the name: a key that stands only in a later section of the
// same name is not found. A key with nothing after "=" gives an empty string, not nullopt, so
// callers can tell it from a missing key.
std::optional<std::string> FindValue(std::string_view section, std::string_view key,
                                     const std::string& file) {
    const std::optional<Lines> lines = ReadLines(file);
    if (!lines) {
        return std::nullopt;
    }
    const std::vector<SectionRange> sections = FindSections(*lines, section);
    if (sections.empty()) {
        return std::nullopt;
    }
    const std::string_view wanted = TrimBlanks(key);
    for (size_t i = sections.front().header + 1; i < sections.front().end; ++i) {
        std::string_view k, v;
        if (KeyValue((*lines)[i], k, v) && EqualsNoCase(k, wanted)) {
            // Copied because v points into the local lines, which end with this function.
            return std::string(v);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string ProfilePath(const std::string& file) {
    // Any "/" makes the name a path used as given, so "./a.ini" is relative to the current
    // directory. Only a bare name needs the settings folder, whose lookup can raise VBError.
    if (file.find('/') != std::string::npos) {
        return file;
    }
    return JoinPath(SettingsFolder(), file);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& file,
                                    size_t bufferSize) {
    CheckFileName("platform.GetPrivateProfileString", file);
    std::string value;
    try {
        // The default replaces only a missing value; a key that is present but empty reads as an
        // empty string.
        value = FindValue(section, key, file).value_or(RTrim(defaultValue));
    } catch (const VBError&) {
        value = RTrim(defaultValue);  // no settings folder: everything reads as its default
    }
    // Tested first because bufferSize - 1 would wrap around to the largest size_t and nothing
    // would be cut. A size of 5 cuts "abcdef" to "abcd", leaving room for the final NUL.
    if (bufferSize == 0) {
        return {};
    }
    if (value.size() > bufferSize - 1) {
        value.resize(bufferSize - 1);
    }
    return value;
}

int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& file) {
    CheckFileName("platform.GetPrivateProfileInt", file);
    std::optional<std::string> value;
    try {
        value = FindValue(section, key, file);
    } catch (const VBError&) {
    }
    // Without a settings folder the value is still unset here, so it takes the default like a
    // missing key. Text without a number is not a default case: it goes to LeadingInt and gives 0.
    if (!value || value->empty()) {
        return defaultValue;
    }
    return LeadingInt(*value);
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section, const std::string& file,
                                                  size_t bufferSize) {
    CheckFileName("platform.GetPrivateProfileSection", file);
    std::optional<Lines> lines;
    try {
        lines = ReadLines(file);
    } catch (const VBError&) {
    }
    if (!lines) {
        return {};
    }
    const std::vector<SectionRange> sections = FindSections(*lines, section);
    if (sections.empty()) {
        return {};
    }
    Lines out;
    for (size_t i = sections.front().header + 1; i < sections.front().end; ++i) {
        std::string_view key, value;
        const std::string_view line = TrimBlanks((*lines)[i]);
        // KeyValue also refuses a comment that holds "=", so such a line reaches the next branch,
        // where the test for ";" drops it.
        if (KeyValue(line, key, value)) {
            out.push_back(std::string(key) + "=" + std::string(value));
        } else if (!line.empty() && line.front() != ';') {
            out.emplace_back(line);
        }
    }
    if (bufferSize == kNoBufferLimit) {
        return out;
    }
    // The limit applies to the joined block, so the lines are joined, cut and split again. "A=1"
    // and "B=22" make 4 + 5 + 1 = 10 characters; a size of 8 keeps 8 - 2 = 6 of them, leaving room
    // for two NULs, and splits into "A=1" and "B=".
    std::string block = JoinProfileBlock(out);
    if (block.size() > bufferSize) {
        block.resize(bufferSize < 2 ? 0 : bufferSize - 2);
    }
    return SplitProfileBlock(block);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file, LinkRule links) {
    const char* source = "platform.WritePrivateProfileString";
    CheckFileName(source, file);
    // The checks run before the file is opened or locked, so invalid input raises and leaves the
    // file alone.
    CheckSection(source, section);
    CheckKey(source, key);
    CheckValue(source, key, value);
    return EditFile(
        file, true,
        [&](Lines& lines) {
            const std::vector<SectionRange> sections = FindSections(lines, section);
            const std::string wanted(TrimBlanks(key));
            if (sections.empty()) {
                AppendSection(lines, section, {wanted + "=" + std::string(value)});
                return true;
            }
            const SectionRange& range = sections.front();
            for (size_t i = range.header + 1; i < range.end; ++i) {
                std::string_view k, v;
                if (KeyValue(lines[i], k, v) && EqualsNoCase(k, wanted)) {
                    // k points into the line being replaced, so the new text is built in full
                    // before it is assigned.
                    lines[i] = std::string(k) + "=" + std::string(value);
                    return true;
                }
            }
            // The range is still valid here because the search above has changed no line.
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(AppendPosition(lines, range)),
                         wanted + "=" + std::string(value));
            return true;
        },
        links);
}

bool WritePrivateProfileSection(std::string_view section, const std::vector<std::string>& lines,
                                const std::string& file) {
    const char* source = "platform.WritePrivateProfileSection";
    CheckFileName(source, file);
    CheckSection(source, section);
    Lines body;
    // All lines are checked before the edit starts, so one bad line means that nothing is written.
    for (const std::string& line : lines) {
        CheckSectionLine(source, line);
        if (IsContentLine(line)) {
            body.push_back(line);
        }
    }
    return EditFile(file, true, [&](Lines& fileLines) {
        const std::vector<SectionRange> sections = FindSections(fileLines, section);
        if (sections.empty()) {
            AppendSection(fileLines, section, body);
            return true;
        }
        const SectionRange& range = sections.front();
        Lines replacement = body;
        // The old range includes the blank lines before the next header, and they are erased with
        // it. At the end of the file no separator is needed.
        if (range.end < fileLines.size()) {
            replacement.emplace_back();  // keep the blank line before the next section
        }
        // Erasing what lies below the header leaves header + 1 valid as the place to insert. Only
        // the first section of the name is replaced.
        fileLines.erase(fileLines.begin() + static_cast<ptrdiff_t>(range.header + 1),
                        fileLines.begin() + static_cast<ptrdiff_t>(range.end));
        fileLines.insert(fileLines.begin() + static_cast<ptrdiff_t>(range.header + 1),
                         replacement.begin(), replacement.end());
        return true;
    });
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& file) {
    CheckFileName("platform.DeletePrivateProfileKey", file);
    const std::string_view wanted = TrimBlanks(key);
    return EditFile(file, false, [&](Lines& lines) {
        const std::vector<SectionRange> sections = FindSections(lines, section);
        if (sections.empty()) {
            return false;
        }
        bool removed = false;
        // Going backwards, an erase shifts only lines already visited, so no line is skipped when
        // duplicates stand next to each other. Only the first section of the name is searched.
        for (size_t i = sections.front().end; i > sections.front().header + 1; --i) {
            if (IsKeyLine(lines[i - 1], wanted)) {
                lines.erase(lines.begin() + static_cast<ptrdiff_t>(i - 1));
                removed = true;
            }
        }
        return removed;
    });
}

bool DeletePrivateProfileSection(std::string_view section, const std::string& file) {
    CheckFileName("platform.DeletePrivateProfileSection", file);
    return EditFile(file, false, [&](Lines& lines) {
        const std::vector<SectionRange> sections = FindSections(lines, section);
        // The last section goes first: erasing from the front would shift the lines and make the
        // later ranges wrong.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            lines.erase(lines.begin() + static_cast<ptrdiff_t>(it->header),
                        lines.begin() + static_cast<ptrdiff_t>(it->end));
        }
        return !sections.empty();
    });
}

std::vector<std::string> SplitProfileBlock(std::string_view block) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < block.size()) {
        size_t nul = block.find('\0', pos);
        if (nul == std::string_view::npos) {
            // A last entry without its NUL still counts, ended by the end of the text, as happens
            // with a block that was cut. The step past nul then ends the loop.
            nul = block.size();
        }
        if (nul == pos) {
            break;  // an empty entry ends the block
        }
        lines.emplace_back(block.substr(pos, nul - pos));
        pos = nul + 1;
    }
    return lines;
}

// An empty list gives a single NUL. An empty line among the others would end the block early when
// it is split again.
std::string JoinProfileBlock(const std::vector<std::string>& lines) {
    std::string block;
    for (const std::string& line : lines) {
        block += line;
        block += '\0';
    }
    block += '\0';
    return block;
}

}  // namespace corvane::platform
