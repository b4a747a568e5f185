// The wizard window under test: a settings folder, log folders below a temporary folder standing
// for two fixed drives, recorded message boxes and share requests, and two fake wave-in devices.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/wave_fake.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "wizard/frmWizard.h"

namespace corvane::test {

// The running server's logs: two, and log 2 is `log`.
class OneLogServer : public ServerLogs {
  public:
    explicit OneLogServer(clsLog& log) : log_(log) {}
    int32_t GetLogCount() const override { return 2; }
    clsLog* GetLog(int16_t n) const override { return n == 2 ? &log_ : nullptr; }

  private:
    clsLog& log_;
};

class WizardTest : public ::testing::Test {
  protected:
    WizardTest()
        : boxes_([this](const MsgBoxRecord& box) {
              return answer_ ? answer_(box) : DefaultMsgBoxResult(box.style);
          }) {
        std::filesystem::create_directories(dir_.file("c"));
        std::filesystem::create_directories(dir_.file("d"));
    }

    WizardServices Services() {
        WizardServices services;
        services.server = server_;
        services.requestShare = [this](const ShareRequest& request) {
            shares_.push_back(request);
            return 0;
        };
        services.sharedFolder = [](const std::string&) { return std::string(); };
        services.capacity = [this](const std::string& drive) {
            auto it = capacities_.find(drive);
            return it == capacities_.end() ? 0.0 : it->second;
        };
        services.freeBytes = [this](const std::string& drive) {
            return drive == dir_.file("c") ? 5e9 : 2e10;
        };
        services.fixedDrives = [this] {
            return std::vector<std::string>{dir_.file("c"), dir_.file("d")};
        };
        return services;
    }

    // A loaded, shown wizard: the whole server (0) or one log (n, from `log`).
    frmWizard& Open(int16_t setupLog = 0, const clsLog* log = nullptr) {
        wizard_ = std::make_unique<frmWizard>(nullptr, Services());
        wizard_->setSetupLogNumber(setupLog);
        if (log != nullptr) {
            wizard_->LoadDetails(setupLog, *log);
        }
        wizard_->Load();
        wizard_->show();
        return *wizard_;
    }

    template <typename T>
    T* Find(const QString& name) {
        T* widget = wizard_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(QString::fromLatin1(name)); }
    QRadioButton* Option(const char* name) { return Find<QRadioButton>(QString::fromLatin1(name)); }
    QComboBox* List(const char* name) { return Find<QComboBox>(QString::fromLatin1(name)); }
    QLabel* Label(const char* name) { return Find<QLabel>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(QString::fromLatin1(name)); }

    int16_t Page() const { return wizard_->CurrentPageId(); }
    // Next until the page is `id` (at most `limit` presses); the pages passed on the way.
    std::vector<int16_t> NextUntil(int16_t id, int limit = 60) {
        std::vector<int16_t> passed;
        while (Page() != id && limit-- > 0) {
            const int16_t before = Page();
            wizard_->cmdNext_Click();
            if (Page() == before) {
                ADD_FAILURE() << "page " << before << " refused to be left";
                break;
            }
            passed.push_back(Page());
        }
        return passed;
    }
    std::vector<std::string> Prompts() const {
        std::vector<std::string> prompts;
        for (const MsgBoxRecord& box : boxes_.boxes()) {
            prompts.push_back(box.prompt);
        }
        return prompts;
    }

    ScopedSettingsFolder settings_;
    TempDir dir_;
    // The data folder, the wizard's base folder, lies on the second of the two drives.
    ScopedEnv dataFolder_{"CORVANE_DATA_DIR", dir_.file("d/corvane")};
    std::function<int32_t(const MsgBoxRecord&)> answer_;
    MsgBoxRecorder boxes_;
    platform::FakeWaveBackend wave_;
    std::vector<ShareRequest> shares_;
    std::map<std::string, double> capacities_;
    const ServerLogs* server_ = nullptr;
    std::unique_ptr<frmWizard> wizard_;
};

}  // namespace corvane::test
