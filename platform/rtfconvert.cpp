// RTF to HTML through unrtf, run with an argument vector and never through a shell.
#include "platform/rtfconvert.h"

#include <filesystem>

#include "platform/process.h"

namespace corvane::platform {

bool LooksLikeRtf(std::string_view bytes) {
    return bytes.substr(0, 5) == "{\\rtf";
}

bool ConvertRtfToHtml(const std::string& path, std::string& html) {
    html.clear();
    std::error_code ec;
    // An absolute path can never be taken for one of the converter's options.
    const std::string file = std::filesystem::absolute(path, ec).string();
    if (ec || file.empty()) {
        return false;
    }
    CommandOptions options;
    options.maxOutput = 64u * 1024 * 1024;
    options.withStderr = false;
    options.timeoutMs = 20000;
    const CommandResult run = RunCommand(kUnrtfProgram, {"--html", "--nopict", file}, options);
    if (run.spawnError != 0 || run.exitCode != 0 || run.truncated || run.timedOut ||
        run.output.empty()) {
        return false;
    }
    html = run.output;
    return true;
}

}  // namespace corvane::platform
