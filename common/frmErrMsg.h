// The server's error window: time-stamped error lines, the client-error state kept in the server
// settings file, and the heartbeat stopped while an error is outstanding.
#pragma once

#include <QWidget>
#include <string>

#include "common/ServerSettingsFile.h"

class QPlainTextEdit;
class QPushButton;

namespace corvane {

class frmErrMsg : public QWidget {
    Q_OBJECT

  public:
    // Loads the window hidden, with the client-error state of the last run.
    explicit frmErrMsg(QWidget* parent = nullptr);
    // Unloads the window when the program has not done so.
    ~frmErrMsg() override;

    // Appends "<date and time> <text>" and shows the window in front; sets the client error and
    // stops the heartbeat when StopHeartBeatOnError is set. Control characters of the text become
    // spaces, so that one error is always one line.
    void SetError(const std::string& text);

    bool ClientErrorSet() const { return clientErrorSet_; }
    bool StopHeartBeatOnError() const { return stopHeartBeatOnError_; }
    void setStopHeartBeatOnError(bool stop) { stopHeartBeatOnError_ = stop; }

    // Unloads the window as the program does: keeps the client-error state and closes it.
    // Closing it any other way only hides it.
    void Unload();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void cmdClearError_Click();
    void SaveClientError();

    QPlainTextEdit* txtMsg_ = nullptr;
    QPushButton* cmdClearError_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QPushButton* cmdSetClientError_ = nullptr;
    bool clientErrorSet_ = false;
    bool stopHeartBeatOnError_ = false;
    bool unloading_ = false;
    bool saved_ = false;
};

}  // namespace corvane
