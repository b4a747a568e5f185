// The log settings windows as the log windows reach them: the program installs the real ones;
// until then the default has none and opens none.
#pragma once

#include <cstdint>
#include <vector>

#include "server/Installed.h"

class QWidget;

namespace corvane {

// One loaded log settings window.
class LogSettingsForm {
  public:
    virtual ~LogSettingsForm() = default;
    // The log it edits.
    virtual int16_t logNum() const = 0;
    virtual bool Visible() const = 0;
    virtual void SetFocus() = 0;
    // Disable and grey, or enable and recolour, the controls of a tab.
    virtual void DisableTab(int16_t& index) = 0;
    virtual void EnableTab(int16_t& index) = 0;
    // The window, holding the log-folder fields txtLogPath and txtAltCommentLoc and their labels
    // Label30 and lblAltCommentLoc, which a log window locks while its log records.
    virtual QWidget* Window() = 0;
};

class LogSettingsWindows {
  public:
    virtual ~LogSettingsWindows() = default;
    // The loaded windows in the program's window order.
    virtual std::vector<LogSettingsForm*> LoadedForms() { return {}; }
    // Creates a window for log `logNum` and shows it without waiting, owned by `owner`; it
    // unloads itself when dismissed.
    virtual void OpenForm(QWidget* /*owner*/, int16_t /*logNum*/) {}
};

// Installs the program's windows; nullptr restores the default. The caller keeps ownership.
inline void InstallLogSettingsWindows(LogSettingsWindows* windows) {
    Installed<LogSettingsWindows>::Install(windows);
}
inline LogSettingsWindows& CurrentLogSettingsWindows() {
    return Installed<LogSettingsWindows>::Current();
}

}  // namespace corvane
