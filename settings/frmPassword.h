// The "Enter Password" dialog: asks for the system unlock password and answers "OK" or
// "Cancel"; the typed text stays in txtInput for the caller, who checks it.
#pragma once

#include <string>

#include "settings/AnswerDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class OperatorActivity;

class frmPassword : public AnswerDialog {
  public:
    explicit frmPassword(QWidget* owner = nullptr, OperatorActivity* activity = nullptr);

    // The typed text, exactly as typed.
    std::string Input() const;

  protected:
    // Escape works the cancel button, as its cancel key.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* Label1_ = nullptr;
    QLineEdit* txtInput_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    OperatorActivity* activity_ = nullptr;
};

}  // namespace corvane
