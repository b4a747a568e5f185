// An up-down control beside a text box: its two arrows step the box's number by one within a
// range and write it back as decimal text.
#pragma once

#include <QWidget>
#include <cstdint>

class QLineEdit;
class QToolButton;

namespace corvane {

class UpDown : public QWidget {
  public:
    UpDown(QLineEdit* buddy, int32_t min, int32_t max, QWidget* parent = nullptr);

    // One step up or down from the box's number (limited to the range first).
    void StepUp();
    void StepDown();

  private:
    void Step(int32_t by);

    QLineEdit* buddy_;
    int32_t min_;
    int32_t max_;
};

}  // namespace corvane
