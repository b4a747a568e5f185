// The shared form of the two access logs beside the program: day files of time-stamped entries and
// the window that shows them.
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

class QPlainTextEdit;
class QPushButton;

namespace corvane {

// "yyyy-mm-dd": the name of a day's file, without its ".log".
std::string AccessLogDayName(int32_t day);

// One entry line: the time of day as "hh:nn:ss", three spaces, the text with CR, LF and other
// control characters as spaces, and CR LF.
std::string AccessLogEntry(const platform::ClockReading& at, std::string_view text);

// A log window of either access log: a read-only text box `txtLog` and a button `cmdClose` that
// hides the window (as its close box does). The box's text is kept in the system's code page with
// CR LF line ends; whenever it grows beyond 32000 characters it is cut to its last 22000.
class AccessLogWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr size_t kTextLimit = 32000;
    static constexpr size_t kTextKept = 22000;

    // The text of the box.
    const std::string& Text() const { return text_; }
    // The folder of the day files.
    const std::string& Folder() const { return folder_; }
    // <folder>/<dayName>.log
    std::string DayFilePath(const std::string& dayName) const;

  protected:
    AccessLogWindow(const char* objectName, const char* caption, std::string folder,
                    QWidget* parent);

    // Appends to the box's text (no line end added) and scrolls to its end.
    void AddText(std::string_view text);
    // The same, one line at a time with CR LF after each, shown once at the end.
    void AddLines(const std::vector<std::string>& lines);
    // Appends the entry to the box and to the day file, preceded by an empty line when
    // `blankLine`. The file is opened and closed for the entry; its errors are ignored, so the
    // entry is then only in the box.
    void WriteEntry(const std::string& dayName, std::string_view text, bool blankLine);
    // The lines of a day file (ended by CR LF, CR or LF); none when it cannot be read.
    std::vector<std::string> ReadDayFile(const std::string& dayName) const;

    void closeEvent(QCloseEvent* event) override;

  private:
    // Appends to the text, cutting it when it passes the limit; ShowText brings the box up to it.
    void AppendText(std::string_view text);
    void ShowText();

    QPlainTextEdit* txtLog_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    std::string folder_;
    std::string text_;
    std::string unshown_;  // appended since the box was last brought up to date
    bool cut_ = false;     // the text was cut since then, so the box is refilled
};

}  // namespace corvane
