// The "Move or Copy?" dialog: asks whether a log's data goes to its new folder by moving or by
// copying; answers "Move", "Copy" or "Cancel" (also for its close box).
#pragma once

#include "settings/AnswerDialog.h"

class QLabel;
class QPushButton;

namespace corvane {

class frmMoveCopy : public AnswerDialog {
  public:
    explicit frmMoveCopy(QWidget* owner = nullptr);

    // Shows the dialog modally and returns its answer.
    std::string Ask();

  protected:
    // Neither button is the cancel button: Escape does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Label1_ = nullptr;
    QPushButton* cmdMove_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

}  // namespace corvane
