// The server program's about box: the tool's name and description, the program's version, and
// a button that starts the system information program named in the registry.
#pragma once

#include <sys/types.h>

#include <QDialog>
#include <cstdint>
#include <string>

namespace corvane {

class frmAbout : public QDialog {
  public:
    explicit frmAbout(QWidget* owner = nullptr);

    // Starts the system information program at the path the registry names, with no arguments
    // and never through a shell; its process id, or 0 after "System Information Is Unavailable
    // At This Time" was shown.
    pid_t StartSysInfo();

    // The path StartSysInfo starts: the registry's PATH value, else its folder value followed by
    // MSINFO32.EXE when that file exists; "" when neither gives one.
    static std::string SysInfoPath();

    // Reads one registry value as text (a REG_DWORD in decimal; other types leave `text` as it
    // was); false with empty text when the key or value cannot be read.
    static bool GetKeyValue(uint32_t root, const std::string& keyName, const std::string& valueName,
                            std::string& text);
};

}  // namespace corvane
