// The "Delete Log" dialog: lists the logs whose input is enabled and deletes the chosen one
// through the main window, which asks its own questions and does the work.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/OperatorActivity.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace corvane {

// What the dialog needs of the main window.
class DeleteLogHost : public OperatorActivity {
  public:
    struct LogListing {
        std::string name;
        std::string logPath;
        bool enabled = false;
    };
    // The number of log windows; logs are numbered 1 to it.
    virtual int32_t GetLogCount() = 0;
    // The log of that number, or nullopt when there is none.
    virtual std::optional<LogListing> DescribeLog(int16_t iLogNum) = 0;
    // Asks and deletes; true only when the log was deleted.
    virtual bool DeleteLog(int16_t& iLogNum) = 0;
};

class frmDisableLog : public QDialog {
  public:
    explicit frmDisableLog(DeleteLogHost& host, QWidget* owner = nullptr);

    // Escape and the close box close it as "Close" does.
    void reject() override;

  private:
    void LoadList();
    void cmdDisable_Click();
    void cmdClose_Click();

    DeleteLogHost& host_;
    QLabel* Label1_ = nullptr;
    QComboBox* cboStreams_ = nullptr;
    QPushButton* cmdDisable_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

}  // namespace corvane
