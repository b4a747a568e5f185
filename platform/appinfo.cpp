// The program's title and version.
#include "platform/appinfo.h"

#include <filesystem>

#include "platform/folders.h"

namespace corvane::platform {

namespace {
AppInfo& Info() {
    // Built on the first call, so App() already gives a filled stem when SetApp() has not run.
    static AppInfo info = [] {
        AppInfo i;
        i.exeStem = std::filesystem::path(ProgramPath()).stem().string();
        return i;
    }();
    return info;
}
}  // namespace

const AppInfo& App() {
    return Info();
}

void SetApp(const AppInfo& info) {
    Info() = info;
    // The assignment replaces every field, so an empty stem in `info` has just erased the default.
    if (Info().exeStem.empty()) {
        Info().exeStem = std::filesystem::path(ProgramPath()).stem().string();
    }
}

}  // namespace corvane::platform
