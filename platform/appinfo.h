// The running program's title, executable stem and version, set once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::platform {

struct AppInfo {
    std::string title = "Corvane";  // the program's title, shown on message boxes
    std::string exeStem;            // the executable name without folder and extension
    int32_t major = 3;
    int32_t minor = 0;
    int32_t revision = 0;
    std::string productName = "Corvane";
    std::string companyName = "Vantrel";
    std::string legalCopyright;
};

// The program's information; exeStem defaults to the running executable's stem.
const AppInfo& App();

// Set once by each program's entry procedure (and by tests).
void SetApp(const AppInfo& info);

}  // namespace corvane::platform
