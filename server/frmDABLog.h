// The DAB transaction log window: log-ons, log-offs and text changes of the DAB text server's
// services, in the window and in a day file beside the program.
#pragma once

#include <string>

#include "server/AccessLogWindow.h"

namespace corvane {

// The folder of the DAB access log's day files, in the program's folder.
inline constexpr const char* kDABAccessLogFolder = "DAB Access Logs";

class frmDABLog : public AccessLogWindow {
    Q_OBJECT

  public:
    // <server program folder>/DAB Access Logs
    static std::string DefaultFolder();

    // Loads the window hidden: creates the folder when it is missing, fixes the day file to
    // today's and shows that file's lines.
    explicit frmDABLog(std::string folder = DefaultFolder(), QWidget* parent = nullptr);

    void WriteClearDLS(const std::string& serviceName);
    void WriteClientLogOff(const std::string& serviceName);
    void WriteClientLogon(bool success, const std::string& sourceIP, const std::string& sourceName,
                          const std::string& serviceName);
    void WriteSetDLS(const std::string& serviceName, const std::string& text);

    // "yyyy-mm-dd" of the day on which the window was loaded; every entry goes to its file.
    const std::string& LogDay() const { return logDay_; }

  private:
    void WriteLog(const std::string& text);

    std::string logDay_;
};

}  // namespace corvane
