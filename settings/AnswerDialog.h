// A small dialog that answers through its tag: each answering button puts its answer there and
// hides the dialog; closing it by its close box (or Escape) gives its cancel answer. The caller
// reads the answer and deletes the dialog or keeps it hidden for its next use.
#pragma once

#include <QDialog>
#include <string>

namespace corvane {

class AnswerDialog : public QDialog {
  public:
    AnswerDialog(QWidget* owner, std::string cancelAnswer);

    const std::string& Tag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }

    // Puts the answer in the tag and hides the dialog.
    void Answer(const std::string& answer);

    // The close box and Escape: the cancel answer.
    void reject() override;

  private:
    std::string tag_;
    std::string cancelAnswer_;
};

}  // namespace corvane
