// The log processor's path dialog: asks for the server settings file when none was given.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace corvane {

class frmLogPath : public QDialog {
  public:
    explicit frmLogPath(QWidget* owner = nullptr);

    // "PathSet" after OK; empty after Cancel or when the dialog was closed.
    const std::string& Tag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    std::string Text() const;
    void setText(const std::string& text);

    // The buttons' handlers.
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowseLogPath_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    QLineEdit* txtLogPath_ = nullptr;
    QPushButton* cmdBrowseLogPath_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    std::string tag_;
};

}  // namespace corvane
