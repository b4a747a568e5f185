// The start-up splash window: product, version and platform texts, a logo, and the progress text
// the main window's load writes into it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "common/ProcessHelpers.h"
#include "platform/appinfo.h"

class QLabel;
class QPushButton;

namespace corvane {

class frmSplash : public QWidget {
    Q_OBJECT

  public:
    // The program's one splash window, loaded on first use (not shown).
    static frmSplash& Instance();
    // The splash window while it is loaded; else nullptr.
    static frmSplash* Loaded();
    // Unloads it (nothing when it is not loaded).
    static void Unload();

    // True keeps the window above all others; false makes it an ordinary window. Neither moves,
    // sizes nor activates it.
    bool Floating() const { return floating_; }
    void setFloating(bool floating);

    // The progress text; a change yields once to the event loop so that it paints.
    std::string CurrentAction() const;
    void setCurrentAction(const std::string& text);

    // The OK button: hides itself and unloads the window.
    void cmdOK_Click();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    frmSplash();
    void ShowLogoFile();

    QLabel* lblVersion_ = nullptr;
    QLabel* lblProductName_ = nullptr;
    QLabel* lblCompanyProduct_ = nullptr;
    QLabel* lblCopyright_ = nullptr;
    QLabel* lblPlatform_ = nullptr;
    QLabel* lblCurrentAction_ = nullptr;
    QLabel* imgLogo_ = nullptr;
    QLabel* builtInLogo_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    bool floating_ = false;
};

// "Version " and the major, minor and revision numbers joined by ".".
std::string SplashVersionCaption(const platform::AppInfo& app);

// The platform label: the system's name (`designed`) and, in brackets, the version record's
// release text when it has one. The system is always Linux, so no Windows version names are
// given: the kernel's version numbers would pass for them.
std::string SplashPlatformCaption(const OSVersionInfo& os, const std::string& designed);

}  // namespace corvane
