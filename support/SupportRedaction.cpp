// Passwords kept out of support packages.
#include "support/SupportRedaction.h"

#include <vector>

#include "platform/atomicfile.h"
#include "platform/registry.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Masks passwords in settings text and registry export text, and cuts the branch of one key out of
// the registry file. Both maskers go line by line with the line ends kept, so lines they don't
// mask come out byte for byte. A line is judged by the name before its "=", not by its data.
// ExportRegistryBranch selects lines by their key headers and passes them through
// MaskRegPasswords, so its callers get masked text. The helpers hand out views into the text they
// are given, which has to outlive them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits into lines that keep their own line ends, so that joining gives the text back.
std::vector<std::string_view> LinesWithEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        // The end lies just past the LF. A last line without one is kept as it is: "a\nb" gives
        // "a\n" and "b", and empty text gives no lines.
        const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The line without its CR LF or LF, and that end.
std::string_view Body(std::string_view line, std::string_view& end) {
    size_t cut = line.size();
    if (cut > 0 && line[cut - 1] == '\n') {
        --cut;
    }
    // Tested even when no LF was found, so a lone CR at the end of the text counts as a line end
    // too.
    if (cut > 0 && line[cut - 1] == '\r') {
        --cut;
    }
    end = line.substr(cut);
    return line.substr(0, cut);
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The name of a registry value line ("name"=… or @=…) and where its data starts; false for
// other lines.
bool RegValueName(std::string_view body, std::string& name, size_t& dataStart) {
    // The default value of a key has no name, so it gets an empty one, which IsPasswordName
    // refuses.
    if (body.size() >= 2 && body[0] == '@' && body[1] == '=') {
        name.clear();
        dataStart = 2;
        return true;
    }
    if (body.empty() || body[0] != '"') {
        return false;
    }
    name.clear();
    for (size_t i = 1; i < body.size(); ++i) {
        // A backslash takes the next character literally, so an escaped quote does not end the
        // name: "a\"b"=1 has the name a"b.
        if (body[i] == '\\' && i + 1 < body.size()) {
            name += body[++i];
        } else if (body[i] == '"') {
            if (i + 1 < body.size() && body[i + 1] == '=') {
                dataStart = i + 2;
                return true;
            }
            return false;
        } else {
            name += body[i];
        }
    }
    return false;
}

bool EndsWithContinuation(std::string_view body) {
    // Blanks after the backslash are ignored, so a line still counts as continued when some follow
    // it.
    const std::string_view trimmed = TrimBlanks(body);
    return !trimmed.empty() && trimmed.back() == '\\';
}

const char* RootName(uint32_t root) {
    switch (root) {
        case platform::HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        case platform::HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER";
        // Other roots have no name here, and ExportRegistryBranch then returns the bare header.
        default:
            return nullptr;
    }
}

// "A\\B\" as "A\B": empty names dropped.
std::string NormalKeyPath(std::string_view path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t sep = path.find('\\', start);
        if (sep == std::string_view::npos) {
            sep = path.size();
        }
        if (sep > start) {
            if (!out.empty()) {
                out += '\\';
            }
            out += path.substr(start, sep - start);
        }
        start = sep + 1;
    }
    return out;
}

// True when the header line opens the key `wanted` ("ROOT\path", normalised) or a key below it.
bool HeaderInBranch(std::string_view body, const std::string& wanted) {
    const std::string_view trimmed = TrimBlanks(body);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
        return false;
    }
    const std::string key = NormalKeyPath(trimmed.substr(1, trimmed.size() - 2));
    if (key.size() < wanted.size() || !EqualsNoCase(key.substr(0, wanted.size()), wanted)) {
        return false;
    }
    // The prefix has to end at a key boundary: with "Support" wanted, "Support\Logs" belongs to
    // the branch and "Support2" does not.
    return key.size() == wanted.size() || key[wanted.size()] == '\\';
}

}  // namespace

// "password" counts anywhere in the name, "pass" only at its end, both in any case: "FtpPass" and
// "PasswordHint" match, "Passenger" does not.
bool IsPasswordName(std::string_view name) {
    const std::string lower = LCase(name);
    return lower.find("password") != std::string::npos ||
           (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, "pass") == 0);
}

std::string MaskIniPasswords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::string_view line : LinesWithEnds(text)) {
        std::string_view end;
        const std::string_view body = Body(line, end);
        const size_t eq = body.find('=');
        const std::string_view key =
            eq == std::string_view::npos ? "" : TrimBlanks(body.substr(0, eq));
        // Lines without "=", lines starting with ";" and keys with a blank value pass unchanged.
        // Without "=" the key is empty, so eq is not used further on.
        if (!key.empty() && key.front() != ';' && IsPasswordName(key) &&
            !TrimBlanks(body.substr(eq + 1)).empty()) {
            out += body.substr(0, eq + 1);
            out += kMaskedPassword;
            out += end;
        } else {
            out += line;
        }
    }
    return out;
}

std::string MaskRegPasswords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool skippingContinuation = false;
    for (std::string_view line : LinesWithEnds(text)) {
        std::string_view end;
        const std::string_view body = Body(line, end);
        // Continuation lines hold the rest of a masked value and are dropped, including the last
        // one, which has no backslash and ends the run. Data spread as "hex:61,\", "62,\" and "63"
        // becomes one masked line.
        if (skippingContinuation) {
            skippingContinuation = EndsWithContinuation(body);
            continue;
        }
        std::string name;
        size_t dataStart = 0;
        if (RegValueName(body, name, dataStart) && IsPasswordName(name)) {
            const std::string_view data = TrimBlanks(body.substr(dataStart));
            skippingContinuation = EndsWithContinuation(body);
            out += body.substr(0, dataStart);
            // An empty string stays empty, which shows that no password was set. Data of other
            // types is replaced by the quoted mask as well.
            out +=
                data == "\"\"" ? std::string("\"\"") : "\"" + std::string(kMaskedPassword) + "\"";
            out += end;
            continue;
        }
        out += line;
    }
    return out;
}

// The result starts with the header in every case, also for an unknown root or an unreadable
// registry file; Create depends on this when it joins exports.
std::string ExportRegistryBranch(uint32_t root, std::string_view keyPath) {
    std::string out = "REGEDIT4\r\n\r\n";
    const char* rootName = RootName(root);
    if (rootName == nullptr) {
        return out;
    }
    std::string wanted = rootName;
    const std::string path = NormalKeyPath(keyPath);
    if (!path.empty()) {
        wanted += "\\" + path;
    }
    std::string contents;
    if (platform::ReadWholeFile(platform::RegistryFile(), contents) != 0) {
        return out;
    }
    bool inBranch = false;
    std::string branch;
    for (std::string_view line : LinesWithEnds(contents)) {
        std::string_view end;
        const std::string_view body = Body(line, end);
        const std::string_view trimmed = TrimBlanks(body);
        // Each key header decides for the lines up to the next header, so values follow their key,
        // and lines before the first header are left out.
        if (!trimmed.empty() && trimmed.front() == '[') {
            inBranch = HeaderInBranch(body, wanted);
        }
        if (inBranch) {
            branch += body;
            // Line ends are written as CR LF whatever the file uses, also after a last line that
            // has none.
            branch += "\r\n";
        }
    }
    // Masking waits until the branch is complete, because a password value may run over several
    // lines.
    return out + MaskRegPasswords(branch);
}

}  // namespace corvane
