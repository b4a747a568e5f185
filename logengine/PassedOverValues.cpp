// The notes of values and files a reading passed over.
#include "logengine/PassedOverValues.h"

#include <algorithm>

#include "platform/linetext.h"

namespace corvane {

// Both names go through ReplaceControlChars before they are joined, so a line break inside a key
// or path does not split the note.
std::string PassedOverValueLine(std::string_view file, std::string_view key) {
    return "Passed over the value of " + ReplaceControlChars(key) + " in " +
           ReplaceControlChars(file) + ": it is not a number the log can use";
}

void PassedOverValues::NoteValue(std::string_view file, std::string_view key) {
    NoteLine(PassedOverValueLine(file, key));
}

void PassedOverValues::NoteLine(const std::string& line) {
    // The search through the vector drops repeats while keeping the order in which lines were
    // noted.
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) {
        lines_.push_back(line);
    }
}

}  // namespace corvane
