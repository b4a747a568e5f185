// The server-log line of a value passed over.
#include "common/PassedOverValues.h"

namespace corvane {

std::string PassedOverLine(std::string_view fileName, std::string_view section,
                           std::string_view key) {
    std::string line = "Value out of range, passed over ";
    line.append(fileName).append(" [").append(section).append("] ").append(key);
    return line;
}

}  // namespace corvane
