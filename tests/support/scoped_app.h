// The program's identity (platform::App) set for a test while it lives, then given back.
#pragma once

#include <string>

#include "platform/appinfo.h"

namespace corvane::test {

class ScopedApp {
  public:
    explicit ScopedApp(const platform::AppInfo& info) : saved_(platform::App()) {
        platform::SetApp(info);
    }
    // The identity the program has, with another title.
    explicit ScopedApp(const std::string& title) : ScopedApp(WithTitle(title)) {}
    ~ScopedApp() { platform::SetApp(saved_); }
    ScopedApp(const ScopedApp&) = delete;
    ScopedApp& operator=(const ScopedApp&) = delete;

  private:
    static platform::AppInfo WithTitle(const std::string& title) {
        platform::AppInfo info = platform::App();
        info.title = title;
        return info;
    }

    platform::AppInfo saved_;
};

}  // namespace corvane::test
