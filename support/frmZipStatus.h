// The zip status window: overall and item progress of a zip run, with a Cancel button.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class frmZipStatus : public QWidget {
    Q_OBJECT
  public:
    explicit frmZipStatus(QWidget* owner = nullptr);

    // Set by Cancel; false when the window is made and again when it closes.
    bool Cancelled = false;

    // Hold the value to 0..100 (the caller's variable receives it), keep it and show it.
    void MinorProgress(int16_t& value);
    void MajorProgress(int16_t& value);

    QLabel* lblMajor = nullptr;
    QProgressBar* prgMajor = nullptr;
    QLabel* lblMinor = nullptr;
    QProgressBar* prgMinor = nullptr;
    QPushButton* cmdCancel = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    int16_t minor_ = 0;
    int16_t major_ = 0;
};

}  // namespace corvane
