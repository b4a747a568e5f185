// The fixture of the log window tests: the main window loaded on the wave layer's fake back-end
// with a settings folder of logs that do not start by themselves, a test clock, and a log
// settings window and a set-up wizard that the tests drive.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "hardware/frmHardwareManager.h"
#include "platform/clock.h"
#include "platform/picturebox.h"
#include "server/LogSettingsWindows.h"
#include "server/SetupWizard.h"
#include "server/frmLogControl.h"
#include "tests/server/startuptest.h"
#include "tests/support/audiosignals.h"

namespace corvane::test {

// A log settings window with the four folder fields, noting its tab calls and its focus.
class FakeSettingsForm : public LogSettingsForm {
  public:
    explicit FakeSettingsForm(int16_t n) : num(n) {
        for (const char* name : {"txtLogPath", "txtAltCommentLoc"}) {
            auto* field = new QLineEdit(&window);
            field->setObjectName(QString::fromLatin1(name));
        }
        for (const char* name : {"Label30", "lblAltCommentLoc"}) {
            auto* label = new QLabel(&window);
            label->setObjectName(QString::fromLatin1(name));
        }
    }
    int16_t logNum() const override { return num; }
    bool Visible() const override { return visible; }
    void SetFocus() override { ++focused; }
    void DisableTab(int16_t& index) override { tabCalls.push_back(-index); }
    void EnableTab(int16_t& index) override { tabCalls.push_back(index); }
    QWidget* Window() override { return &window; }
    QWidget* Field(const char* name) { return window.findChild<QWidget*>(name); }

    int16_t num;
    bool visible = true;
    int focused = 0;
    std::vector<int16_t> tabCalls;  // -n DisableTab(n), n EnableTab(n)
    QWidget window;
};

class FakeSettingsWindows : public LogSettingsWindows {
  public:
    std::vector<LogSettingsForm*> LoadedForms() override {
        std::vector<LogSettingsForm*> forms;
        for (auto& f : forms_) {
            forms.push_back(f.get());
        }
        return forms;
    }
    void OpenForm(QWidget* owner, int16_t logNum) override {
        owners.push_back(owner);
        forms_.push_back(std::make_unique<FakeSettingsForm>(logNum));
    }
    FakeSettingsForm& Form(size_t i) { return *forms_.at(i); }
    size_t Count() const { return forms_.size(); }

    std::vector<QWidget*> owners;

  private:
    std::vector<std::unique_ptr<FakeSettingsForm>> forms_;
};

// A wizard that finishes (after running `onFinish`) or is cancelled.
class FakeWizard : public SetupWizard {
  public:
    bool Available() const override { return true; }
    bool EditLog(QWidget* owner, int16_t logNum, clsLog& log) override {
        owners.push_back(owner);
        edited.push_back(logNum);
        if (finish && onFinish) {
            onFinish(log);
        }
        return finish;
    }
    bool finish = true;
    std::function<void(clsLog&)> onFinish;
    std::vector<QWidget*> owners;
    std::vector<int16_t> edited;
};

class LogWindowTest : public StartupTest {
  protected:
    LogWindowTest() { InstallLogSettingsWindows(&settingsWindows); }
    ~LogWindowTest() override {
        UnloadMainWindow();
        UnloadHardwareManager();
        InstallLogSettingsWindows(nullptr);
        InstallSetupWizard(nullptr);
    }

    // Loads the main window with logs 1 to `count` on device 1, enabled, not started; `extra`
    // adds keys to [Log1].
    frmLogControl& LoadLogs(int count = 1, const std::string& extra = {}) {
        std::string ini = "[General]\r\nLogCount=" + std::to_string(count) + "\r\n";
        for (int n = 1; n <= count; ++n) {
            ini += LogSection(n, 1, true, false, n == 1 ? extra : std::string());
        }
        WriteIni(ini);
        LoadMain();
        return *MainWindow().GetLogControl(1);
    }

    template <typename Widget = QWidget>
    static Widget* Child(frmLogControl& window, const char* name) {
        auto* child = window.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static std::string Text(frmLogControl& window, const char* name) {
        return Child<QLabel>(window, name)->text().toStdString();
    }
    // The history entries without their time stamps.
    static std::vector<std::string> History(frmLogControl& window) {
        std::vector<std::string> lines;
        QListWidget* list = Child<QListWidget>(window, "lstLogData");
        for (int i = 0; i < list->count(); ++i) {
            lines.push_back(list->item(i)->text().toStdString().substr(9));
        }
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static constexpr size_t kFramesPerHandOver = 88200;  // 2 seconds at 44.1 kHz

    // Until `until` (seconds of the day), second by second: the logs' timers tick, and a
    // hand-over of the next frames reaches device 1's logs every other second.
    void RunTo(double until, const std::vector<frmLogControl*>& windows) {
        while (platform::Now().seconds < until) {
            clock.Advance(1.0);
            for (frmLogControl* window : windows) {
                window->log().tmrServerActive_Timer();
            }
            if (static_cast<int>(platform::Now().seconds) % 2 == 0) {
                const std::vector<uint8_t> audio =
                    test::SequenceAudio(nextFrame, kFramesPerHandOver, 2);
                nextFrame += kFramesPerHandOver;
                MainWindow().Capture().BufferReceived(1, audio.data(),
                                                      static_cast<int32_t>(audio.size()));
            }
        }
    }

    platform::TestClock clock{40000, 10 * 3600.0};
    FakeSettingsWindows settingsWindows;
    uint64_t nextFrame = 0;  // of the hand-overs that RunTo delivers
};

}  // namespace corvane::test
