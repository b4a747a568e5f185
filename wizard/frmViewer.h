// The viewer of the silence alarm line assignments: which I/O unit carries the alarm lines of
// which logs.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace corvane {

// The viewer's caption and text, as the program's resources hold them.
inline constexpr const char* kViewerCaption = "Silence Alarm Hardware Assignments";
inline constexpr const char* kViewerText =
    "1st Hardware Device:\tLogs 01 - 10\r\n"
    "2nd Hardware Device:\tLogs 11 - 20\r\n"
    "3rd Hardware Device:\tLogs 21 - 30\r\n";

class frmViewer : public QDialog {
  public:
    explicit frmViewer(QWidget* owner = nullptr);

    QPlainTextEdit* Display() const { return rtbDisplay_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPlainTextEdit* rtbDisplay_ = nullptr;
};

}  // namespace corvane
