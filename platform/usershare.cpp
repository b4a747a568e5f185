// Samba user shares through the "net" program.
#include "platform/usershare.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/linetext.h"
#include "platform/process.h"

namespace corvane::platform {

namespace {

// Publishes folders as Samba user shares by running the "net" program, and asks it which folder a
// share stands for. AddUserShare checks name, access list and folder before anything is run, then
// turns net's exit code and output into a shareresult value. UserShareFolder applies the same name
// check and picks the path out of net's listing.
bool IsAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

bool IsValidShareName(std::string_view name) {
    // The first character can't be "-", so net won't take the name for an option.
    if (name.empty() || name.size() > 80 || !(IsAlnum(name[0]) || name[0] == '_') ||
        name.back() == ' ') {
        return false;
    }
    for (char c : name) {
        if (!IsAlnum(c) && c != ' ' && c != '_' && c != '-' && c != '.' && c != '$') {
            return false;
        }
    }
    return true;
}

bool IsValidShareAcl(std::string_view acl) {
    if (acl.empty()) {
        return false;
    }
    size_t pos = 0;
    // `<=` gives a trailing comma one more, empty entry, which has no colon and is refused: "a:R,"
    // fails.
    while (pos <= acl.size()) {
        size_t end = acl.find(',', pos);
        if (end == std::string_view::npos) {
            end = acl.size();
        }
        const std::string_view entry = acl.substr(pos, end - pos);
        const size_t colon = entry.find(':');
        // The first colon must stand just before the last character, with a name ahead of it.
        // "Everyone:R" has its colon at 8 and a size of 10; "a:b:R" fails.
        if (colon == 0 || colon == std::string_view::npos || colon + 2 != entry.size()) {
            return false;
        }
        const char right = entry.back();
        if (right != 'R' && right != 'F' && right != 'D' && right != 'r' && right != 'f' &&
            right != 'd') {
            return false;
        }
        for (char c : entry.substr(0, colon)) {
            if (static_cast<unsigned char>(c) < 0x20 || c == '"') {
                return false;
            }
        }
        pos = end + 1;
    }
    return true;
}

int32_t AddUserShare(const UserShareRequest& request, std::string* diagnostic) {
    if (!IsValidShareName(request.name)) {
        return shareresult::InvalidName;
    }
    if (!IsValidShareAcl(request.acl)) {
        return shareresult::InvalidParameter;
    }
    struct stat st {};
    // stat follows links, so a link to a folder is accepted.
    if (request.folder.empty() || request.folder[0] != '/' ||
        ::stat(request.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return shareresult::UnknownFolder;
    }
    const CommandResult run = RunCommand(
        request.netProgram, {"usershare", "add", request.name, request.folder,
                             ReplaceControlChars(request.comment), request.acl, "guest_ok=n"});
    // Written after every run, whatever its outcome; a request refused by the checks above leaves
    // it alone.
    if (diagnostic != nullptr) {
        *diagnostic = ReplaceControlChars(run.spawnError != 0 ? "cannot run " + request.netProgram
                                                              : run.output);
    }
    if (run.spawnError != 0) {
        return shareresult::NoNetCommand;
    }
    if (run.exitCode == 0) {
        return shareresult::Ok;
    }
    // The reason for a failure is recognised by the wording of net's output, so these texts must
    // match Samba's messages. Unrecognised wording ends as GeneralFailure.
    if (Contains(run.output, "enable user sharing") ||
        Contains(run.output, "usershares are currently disabled")) {
        return shareresult::SharesDisabled;
    }
    if (Contains(run.output, "only sharing directories we own") ||
        Contains(run.output, "Permission denied")) {
        return shareresult::AccessDenied;
    }
    return shareresult::GeneralFailure;
}

std::string UserShareFolder(std::string_view name, const std::string& netProgram) {
    // This also keeps out wildcards such as "*", so the query is about a single share.
    if (!IsValidShareName(name)) {
        return {};
    }
    const CommandResult run = RunCommand(netProgram, {"usershare", "info", std::string(name)});
    if (run.spawnError != 0 || run.exitCode != 0) {
        return {};
    }
    // "[name]", then "key=value" lines; the folder is the value of "path".
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        if (end == std::string::npos) {
            end = run.output.size();
        }
        const std::string line = run.output.substr(start, end - start);
        // rfind from position 0 tests only the start of the line; "path=/srv/a" gives "/srv/a".
        if (line.rfind("path=", 0) == 0) {
            return line.substr(5);
        }
        start = end + 1;
    }
    return {};
}

}  // namespace corvane::platform
