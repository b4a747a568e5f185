// The registry stand-in on a REGEDIT4 text file.
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane::platform {

namespace {

// Keeps registry keys and values in one text file and answers each call from a fresh parse of it.
// ParseHive turns the lines into a Hive of Blocks holding Entries, and Serialise turns a Hive back
// into text. RegOpenKey and RegQueryValue load the hive and search it, while RegCreateKey,
// RegSetValue and RegDeleteValue hand an edit to EditHive, which writes the file back only on a
// change. No state lives between calls: a RegKey is just a root and a path, looked up again at
// each use. Non-blank lines that do not parse travel through as raw text, so a rewrite keeps them.
constexpr const char* kHeader = "REGEDIT4";
constexpr size_t kBytesPerLine = 25;  // hex data wraps the way the registry editor wraps it

struct RootName {
    uint32_t root;
    const char* name;
};
// A root outside this table is refused by MakeKey and CheckOpenKey, and blocks under such a root
// are carried along with their header as text.
constexpr RootName kRoots[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                               {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}};

// One value line of a key, or lines that are kept as they stand because they do not parse.
struct Entry {
    std::string name;
    RegValue value;
    // Non-empty marks an entry that is not a value. Its name stays empty, so a lookup must test
    // this before comparing names, or the entry would pass for the key's default value.
    std::vector<std::string> raw;
};

// One "[root\path]" block; a block of an unknown root keeps its header line as it stands.
struct Block {
    // 0 is not in kRoots, so it marks a block of an unknown root, which no checked RegKey can
    // match.
    uint32_t root = 0;
    std::string path;
    // ParseHeader fills this for known roots too, but HeaderOf uses it only when `root` is 0.
    std::string rawHeader;
    std::vector<Entry> entries;
};

struct Hive {
    // Non-blank lines found before the first key header; they are written back ahead of the
    // blocks.
    std::vector<std::string> preamble;
    std::vector<Block> blocks;
};

// The null result doubles as the test for an unknown root in MakeKey and CheckOpenKey. HeaderOf
// relies on a block's non-zero root being one of kRoots.
const char* NameOfRoot(uint32_t root) {
    for (const RootName& r : kRoots) {
        if (r.root == root) {
            return r.name;
        }
    }
    return nullptr;
}

// The path with empty names dropped: "\a\\b\" is "a\b".
std::string NormalPath(std::string_view subkey) {
    // The example splits into "", "a", "", "b" and "". Only non-empty pieces are added, each later
    // one with a separator before it, so the result never begins or ends with "\". Paths from the
    // file and from callers of MakeKey both pass through here, which lets them be compared as
    // plain text.
    std::string out;
    size_t pos = 0;
    while (pos <= subkey.size()) {
        size_t end = subkey.find('\\', pos);
        if (end == std::string_view::npos) {
            end = subkey.size();
        }
        if (end > pos) {
            if (!out.empty()) {
                out += '\\';
            }
            out.append(subkey.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

std::string RTrimBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The result is a view into the caller's text, which must outlive it; RTrimBlanks returns a copy
// instead.
std::string_view LTrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

// ---- parsing

// A quoted text with \\ and \" escapes, starting at `pos` (on the opening quote).
std::optional<std::string> ParseQuoted(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            // `pos` ends just behind the closing quote, where ParseName expects the "=" and
            // ParseData checks for trailing text.
            ++pos;
            return out;
        }
        // A backslash before any other character stands for itself, so a hand-written "C:\x" reads
        // as C:\x.
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"')) {
            ++pos;
        }
        out += line[pos];
    }
    // There was no closing quote. ParseHive then keeps the line as raw text.
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// `maxDigits` is the overflow guard: 8 digits just fill 32 bits, and the limit of 2 in
// ParseHexBytes keeps a byte within 00 to ff.
std::optional<uint32_t> ParseHexNumber(std::string_view text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

// "aa,bb,cc" (blanks allowed, a trailing comma tolerated) as bytes.
std::optional<std::string> ParseHexBytes(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        std::string_view token = LTrimBlanks(text.substr(pos, comma - pos));
        const std::string trimmed = RTrimBlanks(token);
        if (trimmed.empty()) {
            // An empty piece passes only when at most one comma is left behind it: "aa, " gives
            // one byte, while "aa,,bb" fails.
            if (comma != text.size() - 1 && comma != text.size()) {
                return std::nullopt;  // an empty byte between two commas
            }
        } else {
            const std::optional<uint32_t> byte = ParseHexNumber(trimmed, 2);
            if (!byte) {
                return std::nullopt;
            }
            out += static_cast<char>(*byte);
        }
        pos = comma + 1;
    }
    return out;
}

// The data after "name=": a quoted text, dword:xxxxxxxx, hex:… or hex(t):….
std::optional<RegValue> ParseData(std::string_view data) {
    if (!data.empty() && data.front() == '"') {
        size_t pos = 0;
        std::optional<std::string> text = ParseQuoted(data, pos);
        // Anything but blanks behind the closing quote fails the whole value, so the line stays
        // raw and a rewrite does not lose that text.
        if (!text || !RTrimBlanks(data.substr(pos)).empty()) {
            return std::nullopt;
        }
        return RegValue{REG_SZ, std::move(*text)};
    }
    if (data.rfind("dword:", 0) == 0) {
        const std::optional<uint32_t> n = ParseHexNumber(RTrimBlanks(data.substr(6)), 8);
        if (!n) {
            return std::nullopt;
        }
        // The cast keeps the bit pattern: dword:ffffffff becomes -1 and is stored as four ff
        // bytes.
        return RegDWordValue(static_cast<int32_t>(*n));
    }
    uint32_t type = REG_BINARY;
    size_t colon = 0;
    if (data.rfind("hex:", 0) == 0) {
        colon = 3;
    } else if (data.rfind("hex(", 0) == 0) {
        // In "hex(7):61,00" `close` is 5, so the type digits are the single character at 4, and
        // `colon` becomes 6, just before the bytes.
        const size_t close = data.find("):");
        const std::optional<uint32_t> t = close == std::string_view::npos
                                              ? std::nullopt
                                              : ParseHexNumber(data.substr(4, close - 4), 8);
        if (!t) {
            return std::nullopt;
        }
        type = *t;
        colon = close + 1;
    } else {
        return std::nullopt;
    }
    std::optional<std::string> bytes = ParseHexBytes(data.substr(colon + 1));
    if (!bytes) {
        return std::nullopt;
    }
    return RegValue{type, std::move(*bytes)};
}

// Parses `"name"=data` or `@=data`; sets `dataStart` to where the data begins.
std::optional<std::string> ParseName(std::string_view line, size_t& dataStart) {
    size_t pos = 0;
    std::string name;
    // For "@" the name stays empty, which is how the key's default value is held and looked up.
    if (!line.empty() && line.front() == '@') {
        pos = 1;
    } else {
        std::optional<std::string> quoted = ParseQuoted(line, pos);
        if (!quoted) {
            return std::nullopt;
        }
        name = std::move(*quoted);
    }
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    dataStart = pos + 1;
    return name;
}

// A header "[HKEY_…\path]": the block it opens.
std::optional<Block> ParseHeader(const std::string& line) {
    const std::string trimmed = RTrimBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
        return std::nullopt;
    }
    const std::string_view inner = std::string_view(trimmed).substr(1, trimmed.size() - 2);
    Block block;
    block.rawHeader = line;
    const std::string_view rootPart = inner.substr(0, inner.find('\\'));
    for (const RootName& r : kRoots) {
        if (EqualsNoCase(rootPart, r.name)) {
            block.root = r.root;
            // For a bare "[HKEY_CURRENT_USER]" the root name fills the whole of `inner`; taking a
            // path after it would start beyond the end and throw.
            block.path = rootPart.size() < inner.size()
                             ? NormalPath(inner.substr(rootPart.size() + 1))
                             : std::string();
        }
    }
    return block;
}

// Headers open blocks, lines before the first header go to the preamble, and the rest become
// entries of the latest block. File order is kept and blocks that repeat a key are not merged, so
// lookups have to go through all blocks.
Hive ParseHive(const std::string& contents) {
    Hive hive;
    const std::vector<std::string> lines = SplitFileLines(contents);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Serialise writes the header and the blank lines itself; keeping them here would add more
        // at every rewrite.
        if (RTrimBlanks(line).empty() || (i == 0 && RTrimBlanks(line) == kHeader)) {
            continue;
        }
        if (std::optional<Block> header = ParseHeader(line)) {
            hive.blocks.push_back(std::move(*header));
            continue;
        }
        if (hive.blocks.empty()) {
            hive.preamble.push_back(line);
            continue;
        }
        Entry entry;
        // The source lines are collected first and dropped only once the data has parsed, so a
        // failed hex value gets back its continuation lines as well.
        entry.raw.push_back(line);
        size_t dataStart = 0;
        std::optional<std::string> name = ParseName(line, dataStart);
        std::string logical = line;
        // Only hex data may continue. A quoted text that happens to end in "\" must not swallow
        // the next line.
        if (name && std::string_view(line).substr(dataStart).rfind("hex", 0) == 0) {
            // hex data continues on the next lines while a line ends with "\"
            while (!RTrimBlanks(logical).empty() && RTrimBlanks(logical).back() == '\\' &&
                   i + 1 < lines.size()) {
                // `"k"=hex:01,\` followed by `  02` joins to `"k"=hex:01,02`. Only the end of the
                // text changes, so `dataStart` still points at the data.
                logical = RTrimBlanks(logical);
                logical.pop_back();
                logical += LTrimBlanks(lines[++i]);
                entry.raw.push_back(lines[i]);
            }
        }
        if (name) {
            if (std::optional<RegValue> value =
                    ParseData(std::string_view(logical).substr(dataStart))) {
                entry.name = std::move(*name);
                entry.value = std::move(*value);
                entry.raw.clear();
            }
        }
        hive.blocks.back().entries.push_back(std::move(entry));
    }
    return hive;
}

// ---- writing

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // These are the two characters ParseQuoted unescapes, so the text reads back unchanged.
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// `first` holds the name and the type prefix. 26 bytes give one line of 25 ending in ",\" and a
// second line with the last byte; exactly 25 stay on one line, because a wrap needs another byte
// to follow. Empty data leaves the bare prefix, which reads back as empty.
void AppendHexLines(std::vector<std::string>& out, std::string first, const std::string& bytes) {
    std::string line = std::move(first);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        // Without the cast, a byte from 80 up could be a negative char and print as ffffff80
        // instead of two digits.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        line += hex;
        if (i + 1 < bytes.size()) {
            line += ',';
            if ((i + 1) % kBytesPerLine == 0) {
                out.push_back(line + "\\");
                line = "  ";
            }
        }
    }
    out.push_back(line);
}

void AppendValueLines(std::vector<std::string>& out, const Entry& entry) {
    if (!entry.raw.empty()) {
        out.insert(out.end(), entry.raw.begin(), entry.raw.end());
        return;
    }
    const RegValue& v = entry.value;
    const std::string name = (entry.name.empty() ? std::string("@") : Quoted(entry.name)) + "=";
    // A quoted text has to fit on one line, so a REG_SZ with a line break or NUL goes out as
    // hex(1): and still reads back as REG_SZ.
    if (v.type == REG_SZ && !HoldsLineBreakOrNul(v.data)) {
        out.push_back(name + Quoted(v.data));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char text[16];
        // Stored bytes 02 01 00 00 give dword:00000102. The inner cast to unsigned char stops sign
        // extension from setting the higher bytes.
        const auto b = [&](int i) {
            return static_cast<uint32_t>(static_cast<unsigned char>(v.data[i]));
        };
        std::snprintf(text, sizeof text, "dword:%08x", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        out.push_back(name + text);
    } else if (v.type == REG_BINARY) {
        AppendHexLines(out, name + "hex:", v.data);
    } else {
        // Besides the other types this takes a REG_DWORD that is not 4 bytes long, since the hex
        // form keeps type and bytes as they are. The longest prefix, hex(ffffffff):, fits the
        // buffer.
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
        AppendHexLines(out, name + prefix, v.data);
    }
}

std::string HeaderOf(const Block& block) {
    if (block.root == 0) {
        return block.rawHeader;
    }
    // A known root has its header rebuilt, so a rewrite gives it the spelling of kRoots and the
    // path without empty names.
    std::string header = std::string("[") + NameOfRoot(block.root);
    if (!block.path.empty()) {
        header += "\\" + block.path;
    }
    return header + "]";
}

// ParseHive drops the blank lines put in here, so reading and writing the file repeatedly does not
// make it grow.
std::string Serialise(const Hive& hive) {
    std::vector<std::string> lines = {kHeader, ""};
    lines.insert(lines.end(), hive.preamble.begin(), hive.preamble.end());
    if (!hive.preamble.empty()) {
        lines.emplace_back();
    }
    for (const Block& block : hive.blocks) {
        lines.push_back(HeaderOf(block));
        for (const Entry& entry : block.entries) {
            AppendValueLines(lines, entry);
        }
        lines.emplace_back();
    }
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

// ---- lookups

bool SameKey(const Block& block, const RegKey& key) {
    return block.root == key.root && EqualsNoCase(block.path, key.path);
}

bool IsAtOrBelow(const Block& block, const RegKey& key) {
    if (block.root != key.root) {
        return false;
    }
    // An empty key path is the root itself, and every block of that root lies at or below it.
    if (key.path.empty() || EqualsNoCase(block.path, key.path)) {
        return true;
    }
    // The separator test keeps "SOFTWARE\Foobar" from counting as a key below "SOFTWARE\Foo".
    return block.path.size() > key.path.size() && block.path[key.path.size()] == '\\' &&
           EqualsNoCase(std::string_view(block.path).substr(0, key.path.size()), key.path);
}

// A known root exists even in an empty file. Other keys need no block of their own: a block for
// "A\B" makes "A" exist too.
bool KeyExists(const Hive& hive, const RegKey& key) {
    if (key.path.empty()) {
        return true;
    }
    for (const Block& block : hive.blocks) {
        if (IsAtOrBelow(block, key)) {
            return true;
        }
    }
    return false;
}

// When a value occurs more than once, the first in file order wins. The pointer leads into `hive`
// and holds only until its blocks or entries are added or removed.
Entry* FindEntry(Hive& hive, const RegKey& key, std::string_view name) {
    for (Block& block : hive.blocks) {
        if (!SameKey(block, key)) {
            continue;
        }
        for (Entry& entry : block.entries) {
            if (entry.raw.empty() && EqualsNoCase(entry.name, name)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

// Takes the first block of the key or appends a new one. The reference holds only until another
// block is added.
Block& BlockFor(Hive& hive, const RegKey& key) {
    for (Block& block : hive.blocks) {
        if (SameKey(block, key)) {
            return block;
        }
    }
    Block block;
    block.root = key.root;
    block.path = key.path;
    hive.blocks.push_back(std::move(block));
    return hive.blocks.back();
}

// Permission errors share one code; `otherwise` tells the callers apart, being ERROR_CANTREAD from
// LoadHive and ERROR_CANTWRITE from EditHive.
int32_t ResultOfErrno(int err, int32_t otherwise) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        default:
            return otherwise;
    }
}

// The hive as it is now; a missing file is an empty registry.
int32_t LoadHive(Hive& hive) {
    std::string contents;
    std::string path;
    try {
        path = RegistryFile();
    } catch (const VBError&) {
        return ERROR_ACCESS_DENIED;
    }
    const int err = ReadWholeFile(path, contents);
    if (err != 0 && err != ENOENT) {
        return ResultOfErrno(err, ERROR_CANTREAD);
    }
    hive = ParseHive(contents);
    return ERROR_SUCCESS;
}

// Runs `edit` on the hive under the write lock; the file is rewritten only when `edit` reports a
// change. The result is the edit's own unless the file could not be read or written.
template <typename Edit>
int32_t EditHive(Edit edit) {
    std::string path;
    try {
        path = RegistryFile();
    } catch (const VBError&) {
        return ERROR_ACCESS_DENIED;
    }
    int32_t result = ERROR_SUCCESS;
    const int err = RewriteFileLocked(
        path, 0600,
        [&](const std::string& current, bool) -> std::optional<std::string> {
            // Parsing the contents handed over under the lock, not a hive loaded earlier, makes
            // the edit build on whatever other writers stored since the key was opened.
            Hive hive = ParseHive(current);
            bool changed = false;
            result = edit(hive, changed);
            if (!changed) {
                return std::nullopt;
            }
            return Serialise(hive);
        },
        true);
    // A file error outranks the edit's result, because an edit that could not be written did not
    // happen.
    return err == 0 ? result : ResultOfErrno(err, ERROR_CANTWRITE);
}

// A line break in the path would split its header line in the file. `key` is set only on success.
int32_t MakeKey(uint32_t root, std::string_view subkey, RegKey& key) {
    if (NameOfRoot(root) == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (HoldsLineBreakOrNul(subkey)) {
        return ERROR_INVALID_PARAMETER;
    }
    key = RegKey{root, NormalPath(subkey)};
    return ERROR_SUCCESS;
}

// RegKey is a plain struct that a caller can fill in, so each call checks it again. The path is
// not normalised here: it must already have the form RegOpenKey and RegCreateKey give it, or it
// matches no block.
int32_t CheckOpenKey(const RegKey& key) {
    if (NameOfRoot(key.root) == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    return HoldsLineBreakOrNul(key.path) ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

}  // namespace

RegValue RegStringValue(std::string_view text) {
    return RegValue{REG_SZ, std::string(text)};
}

RegValue RegDWordValue(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    std::string data(4, '\0');
    // Shifting puts the low byte first whatever the host's byte order: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) {
        data[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    return RegValue{REG_DWORD, data};
}

std::string RegistryFile() {
    return JoinPath(SettingsFolder(), "registry.reg");
}

// Works on a local key, so the caller's `key` is untouched on failure.
int32_t RegOpenKey(uint32_t root, std::string_view subkey, RegKey& key) {
    RegKey wanted;
    if (const int32_t rc = MakeKey(root, subkey, wanted); rc != ERROR_SUCCESS) {
        return rc;
    }
    Hive hive;
    if (const int32_t rc = LoadHive(hive); rc != ERROR_SUCCESS) {
        return rc;
    }
    if (!KeyExists(hive, wanted)) {
        return ERROR_FILE_NOT_FOUND;
    }
    key = wanted;
    return ERROR_SUCCESS;
}

// One block is enough even when keys above are missing, because KeyExists infers those from it. An
// existing key leaves the file unwritten.
int32_t RegCreateKey(uint32_t root, std::string_view subkey, RegKey& key) {
    RegKey wanted;
    if (const int32_t rc = MakeKey(root, subkey, wanted); rc != ERROR_SUCCESS) {
        return rc;
    }
    const int32_t rc = EditHive([&](Hive& hive, bool& changed) {
        if (!KeyExists(hive, wanted)) {
            BlockFor(hive, wanted);
            changed = true;
        }
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS) {
        key = wanted;
    }
    return rc;
}

// A missing key and a missing value give the same code, and `value` changes only on success.
int32_t RegQueryValue(const RegKey& key, std::string_view name, RegValue& value) {
    if (const int32_t rc = CheckOpenKey(key); rc != ERROR_SUCCESS) {
        return rc;
    }
    Hive hive;
    if (const int32_t rc = LoadHive(hive); rc != ERROR_SUCCESS) {
        return rc;
    }
    const Entry* entry = FindEntry(hive, key, name);
    if (entry == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    value = entry->value;
    return ERROR_SUCCESS;
}

int32_t RegSetValue(const RegKey& key, std::string_view name, const RegValue& value) {
    if (const int32_t rc = CheckOpenKey(key); rc != ERROR_SUCCESS) {
        return rc;
    }
    // The name must fit on one line. The data needs no such check, since AppendValueLines can fall
    // back to hex.
    if (HoldsLineBreakOrNul(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    return EditHive([&](Hive& hive, bool& changed) {
        if (Entry* entry = FindEntry(hive, key, name)) {
            // Storing an equal value leaves the file unwritten. Only the value is replaced, so the
            // stored name keeps its spelling.
            changed = !(entry->value == value);
            entry->value = value;
            return ERROR_SUCCESS;
        }
        Entry entry;
        entry.name = std::string(name);
        entry.value = value;
        BlockFor(hive, key).entries.push_back(std::move(entry));
        changed = true;
        return ERROR_SUCCESS;
    });
}

int32_t RegDeleteValue(const RegKey& key, std::string_view name) {
    if (const int32_t rc = CheckOpenKey(key); rc != ERROR_SUCCESS) {
        return rc;
    }
    return EditHive([&](Hive& hive, bool& changed) {
        for (Block& block : hive.blocks) {
            if (!SameKey(block, key)) {
                continue;
            }
            // Removes each match in every block of the key; stopping at the first would let a
            // duplicate further down take its place. The block stays even when emptied, so the key
            // still exists.
            std::erase_if(block.entries, [&](const Entry& e) {
                const bool match = e.raw.empty() && EqualsNoCase(e.name, name);
                changed = changed || match;
                return match;
            });
        }
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

}  // namespace corvane::platform
