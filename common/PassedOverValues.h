// Values of a log's files that do not fit and were passed over: the server-log line that names one,
// and the lines written already, so that each is written once.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace corvane {

// "Value out of range, passed over <file> [<section>] <key>"
std::string PassedOverLine(std::string_view fileName, std::string_view section,
                           std::string_view key);

class PassedOverValues {
  public:
    // True the first time a line is given, false every later time.
    bool FirstTime(const std::string& line) { return written_.insert(line).second; }

  private:
    std::set<std::string> written_;
};

}  // namespace corvane
