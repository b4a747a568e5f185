// Line framing of received bytes by offset, bounded per connection and per turn.
#include "platform/lineframer.h"

namespace corvane::platform {

// Finds line ends as bytes arrive and hands lines out by moving offsets over one buffer. BeginTurn
// must come before Next, as the allowance starts at zero. Overflow stays set until Clear.
void LineFramer::Append(std::string_view data) {
    if (taken_ > 0) {
        buffer_.erase(0, taken_);
        unfinished_ -= taken_;
        taken_ = 0;
    }
    size_t lineStart = unfinished_;
    // Bytes held from before contain no line end past unfinished_, so the search starts at the new
    // ones.
    const size_t from = buffer_.size();
    buffer_.append(data);
    for (size_t end = buffer_.find(limits_.lineEnd, from); end != std::string::npos;
         end = buffer_.find(limits_.lineEnd, end + 1)) {
        overflowed_ = overflowed_ || end - lineStart > limits_.longestLine;
        lineStart = end + 1;
    }
    unfinished_ = lineStart;
    overflowed_ = overflowed_ || buffer_.size() - unfinished_ > limits_.longestLine ||
                  Waiting() > limits_.mostWaiting;
}

bool LineFramer::Next(std::string& line) {
    if (!HasLine() || turnLeft_ == 0) {
        return false;
    }
    const size_t end = buffer_.find(limits_.lineEnd, taken_);
    line.assign(buffer_, taken_, end - taken_);
    const size_t used = end + 1 - taken_;
    // A line larger than the remaining allowance still goes out whole: with 10 left, a 25-byte
    // line leaves 0.
    turnLeft_ = used < turnLeft_ ? turnLeft_ - used : 0;
    taken_ = end + 1;
    return true;
}

std::string_view LineFramer::Unfinished() const {
    return std::string_view(buffer_).substr(unfinished_);
}

void LineFramer::Clear() {
    buffer_.clear();
    taken_ = 0;
    unfinished_ = 0;
    overflowed_ = false;
}

}  // namespace corvane::platform
