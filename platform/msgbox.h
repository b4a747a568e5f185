// The message-box service with the Windows styles and results, and the screen pointer (hourglass).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// Styles: buttons (low nibble) + icon + default button.
namespace mb {
inline constexpr int32_t OKOnly = 0;
inline constexpr int32_t OKCancel = 1;
inline constexpr int32_t AbortRetryIgnore = 2;
inline constexpr int32_t YesNoCancel = 3;
inline constexpr int32_t YesNo = 4;
inline constexpr int32_t RetryCancel = 5;
inline constexpr int32_t Critical = 16;
inline constexpr int32_t Question = 32;
inline constexpr int32_t Exclamation = 48;
inline constexpr int32_t Information = 64;
inline constexpr int32_t DefaultButton1 = 0;
inline constexpr int32_t DefaultButton2 = 256;
inline constexpr int32_t DefaultButton3 = 512;
// Results.
inline constexpr int32_t OK = 1;
inline constexpr int32_t Cancel = 2;
inline constexpr int32_t Abort = 3;
inline constexpr int32_t Retry = 4;
inline constexpr int32_t Ignore = 5;
inline constexpr int32_t Yes = 6;
inline constexpr int32_t No = 7;
}  // namespace mb

struct MsgBoxRecord {
    std::string prompt;  // 8-bit system text
    int32_t style = 0;
    std::string title;  // the title shown (the program's title when none was passed)
};

// The result a box of this style gives when its default button is pressed.
int32_t DefaultMsgBoxResult(int32_t style);

// Shows a modal box and returns the button pressed. An empty title shows the program's title.
int32_t MsgBox(const std::string& prompt, int32_t style = mb::OKOnly,
               const std::string& title = {});

// False when a box shown now would wait for an answer no one can give: no window system (the
// offscreen or minimal platform, or no widget application) and no responder installed.
bool MsgBoxCanBeAnswered();

// Where the boxes of a NoModalBoxScope go instead of opening.
using DivertedBoxHandler = std::function<void(const MsgBoxRecord&)>;

// While one lives (on the recording path: the logs' timer, hand-overs and level reports), MsgBox
// waits for no one: the box goes to the innermost scope's handler (standard error when it has
// none, or while that handler runs) and is answered at once with its default button.
class NoModalBoxScope {
  public:
    explicit NoModalBoxScope(DivertedBoxHandler divert);
    ~NoModalBoxScope();
    NoModalBoxScope(const NoModalBoxScope&) = delete;
    NoModalBoxScope& operator=(const NoModalBoxScope&) = delete;

    // The innermost scope alive; nullptr when none.
    static NoModalBoxScope* Innermost();
    void Divert(const MsgBoxRecord& box);

  private:
    DivertedBoxHandler divert_;
    NoModalBoxScope* outer_;
    bool diverting_ = false;
};

// Replaces the boxes of the process (tests); an empty function restores real boxes.
using MsgBoxResponder = std::function<int32_t(const MsgBoxRecord&)>;
void SetMsgBoxResponder(MsgBoxResponder responder);

// Records every box while it lives and answers each with `answer` (default: the default button).
class MsgBoxRecorder {
  public:
    explicit MsgBoxRecorder(std::function<int32_t(const MsgBoxRecord&)> answer = {});
    ~MsgBoxRecorder();
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    const std::vector<MsgBoxRecord>& boxes() const { return boxes_; }
    void clear() { boxes_.clear(); }

  private:
    std::vector<MsgBoxRecord> boxes_;
    std::function<int32_t(const MsgBoxRecord&)> answer_;
};

// Sets the default (arrow) screen pointer while it lives and restores the previous one after.
class ArrowPointerScope {
  public:
    ArrowPointerScope();
    ~ArrowPointerScope();
    ArrowPointerScope(const ArrowPointerScope&) = delete;
    ArrowPointerScope& operator=(const ArrowPointerScope&) = delete;

  private:
    bool active_ = false;
};

// Shows the hourglass while it lives.
class HourglassScope {
  public:
    HourglassScope();
    ~HourglassScope();
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;

  private:
    bool active_ = false;
};

}  // namespace corvane
