// The log processor's window under test.
#include "tests/purgel/processor.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <regex>

#include "common/CopyDataLink.h"
#include "common/Corvane_API.h"
#include "platform/profile.h"

namespace corvane::test {

// Drives the log processor's form without waiting for real timers. The constructor opens an
// endpoint under the server's caption and keeps each string sent to it, through a callback bound
// to this object. Tests prepare the server's profile, load a form with Start, and let RunLog and
// RunPass call the timer handlers by hand. The results are then read from the server log file and
// from the form's widgets, which are found by object name.
Processor::Processor() {
    server = std::make_unique<platform::CopyDataEndpoint>(
        kServerCaption, [this](const platform::CopyDataRecord& record) {
            sent.push_back(ReadCopyDataString(&record));
            return 1;
        });
}

Processor::~Processor() = default;

void Processor::WriteServerIni(const std::vector<std::string>& logFolders) {
    const std::string ini = ServerIni();
    platform::WritePrivateProfileString("General", "LogCount", std::to_string(logFolders.size()),
                                        ini);
    for (size_t i = 0; i < logFolders.size(); ++i) {
        // Sections count from 1, so the first folder is Log1. An empty folder still gets its
        // section but is written as disabled.
        const std::string section = "Log" + std::to_string(i + 1);
        platform::WritePrivateProfileString(section, "LogPath", logFolders[i], ini);
        platform::WritePrivateProfileString(section, "Enabled", logFolders[i].empty() ? "0" : "1",
                                            ini);
    }
}

void Processor::SetStartMinute(const std::string& minute) {
    platform::WritePrivateProfileString("General", "PurgelStart", minute, ServerIni());
}

std::unique_ptr<frmProcessLogs> Processor::Start(const std::string& commandLine) {
    auto form = std::make_unique<frmProcessLogs>();
    frmProcessLogs::StartOptions options;
    options.commandLine = commandLine;
    options.programFolder = programFolder.path();
    EXPECT_TRUE(form->Form_Load(options));
    return form;
}

void Processor::RunLog(frmProcessLogs& form) {
    // Kept to check at the end that the form has moved on to another log.
    const int16_t log = form.CurrentLog();
    // The lists must be complete before processing starts, so this timer is run out first. The
    // tick limit turns a timer that never stops into a failed check instead of a hang.
    for (int ticks = 0; form.PrepareListsTimer()->isActive() && ticks < 100000; ++ticks) {
        form.tmrPrepareLists_Timer();
    }
    for (int ticks = 0; form.ProcessTimer()->isActive() && ticks < 100000; ++ticks) {
        form.tmrProcess_Timer();
        // An unloaded form has no next log, so the check below is skipped.
        if (form.Unloaded()) {
            return;
        }
    }
    EXPECT_NE(form.CurrentLog(), log);
}

void Processor::RunPass(frmProcessLogs& form) {
    // A pass is over when the form starts its wait timer or unloads; the limit of 100 logs keeps a
    // faulty form from looping forever.
    for (int logs = 0; !form.WaitTimer()->isActive() && !form.Unloaded() && logs < 100; ++logs) {
        RunLog(form);
    }
}

std::vector<std::string> Processor::ServerLogLines(const LogFolder& log) const {
    const platform::ClockReading now = platform::Now();
    // The name comes from the current day and hour, so lines logged before the hour changed are
    // not found.
    const std::string file = log.data() + "/" +
                             LogFileBaseName(now.day, static_cast<int16_t>(now.Hour()), 1, false) +
                             ".LOG";
    std::vector<std::string> lines;
    const std::string text = ReadFile(file);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        // A last line without a line end is still returned; the position then moves past the text
        // and ends the loop.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        // "<short date> hh:mm:ss <text>"
        std::smatch time;
        static const std::regex kTime("\\d\\d:\\d\\d:\\d\\d ");
        // Everything up to and including the time is dropped, so tests need not know the clock. A
        // line without a time is kept whole.
        lines.push_back(std::regex_search(line, time, kTime) ? time.suffix().str() : line);
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> ListEntries(const frmProcessLogs& form, const char* name) {
    std::vector<std::string> entries;
    const auto* list = form.findChild<QListWidget*>(name);
    // A missing list gives the same empty result as an empty one.
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        entries.push_back(list->item(i)->text().toStdString());
    }
    return entries;
}

double BarValue(const frmProcessLogs& form, const char* name) {
    const auto* bar = form.findChild<PassProgressBar*>(name);
    // A missing bar gives -1, to set it apart from a bar at 0.
    return bar != nullptr ? bar->Value() : -1.0;
}

std::string LabelText(const frmProcessLogs& form, const char* name) {
    const auto* label = form.findChild<QLabel*>(name);
    // The placeholder keeps a missing label distinct from an empty one.
    return label != nullptr ? label->text().toStdString() : "<none>";
}

}  // namespace corvane::test
