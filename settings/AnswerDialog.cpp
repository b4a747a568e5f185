// Dialogs that answer through their tag.
#include "settings/AnswerDialog.h"

namespace corvane {

// Reports a choice as text in its tag and hides without deleting itself; reject goes through
// Answer too, then sets the Rejected result.
AnswerDialog::AnswerDialog(QWidget* owner, std::string cancelAnswer)
    : QDialog(owner), cancelAnswer_(std::move(cancelAnswer)) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void AnswerDialog::Answer(const std::string& answer) {
    tag_ = answer;
    hide();
}

void AnswerDialog::reject() {
    Answer(cancelAnswer_);
    setResult(QDialog::Rejected);
}

}  // namespace corvane
