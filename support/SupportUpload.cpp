// Sending a finished package of the older support-file builder.
#include "support/SupportUpload.h"

#include "common/FileHelpers.h"
#include "platform/msgbox.h"
#include "support/SharedProgressWindow.h"
#include "support/SupportSettings.h"
#include "support/UploadSettings.h"
#include "support/modWinInet.h"

namespace corvane {

namespace {

// Takes address, download and parsing in turn and gives up at the first that fails; `settings` is
// written by the parser alone, and then only when every field is valid.
bool FetchUploadSettings(UploadSettings& settings) {
    const std::string address = UploadSettingsAddress();
    std::string text;
    if (address.empty() || FetchUrlText(address, text) != fetchresult::Fetched) {
        return false;
    }
    return ParseUploadSettings(text, kUploadTargetKey, settings);
}

}  // namespace

bool UploadSupportFile(const std::string& path, const std::function<std::string()>& makeZipName,
                       QWidget* owner, SharedProgressWindow& progress) {
    UploadSettings settings;
    if (!FetchUploadSettings(settings)) {
        return false;
    }
    // Divided as a floating-point number so that a part unit still counts: 2000500 bytes give
    // 2000.5, which is above a limit of 2000.
    const double size = GetFileLength(path) / 1000.0;
    if (size > settings.maxSize) {
        progress.Unload();
        MsgBox("This file is too large!  It can not be sent over the Internet.", mb::Exclamation);
        return false;
    }
    if (size > settings.warningSize) {
        // The progress window is out of the way while the question is open; it comes back only if
        // the user goes on.
        progress.Hide();
        if (MsgBox("This file is very large!\r\nAre you sure you want to send it over the "
                   "Internet?",
                   mb::YesNo | mb::Question) == mb::No) {
            progress.Unload();
            return false;
        }
        progress.Show(owner);
    }
    progress.SetCaption("Sending File...");
    // The name is made after the size checks and the question, so `makeZipName` is not called for
    // a package that is refused.
    const std::string target = settings.target + "/" + makeZipName();
    const FtpProgress report = [&progress](int32_t percent, bool&) {
        SetProgressCaption(progress, static_cast<int16_t>(percent));
    };
    const bool sent = FtpUploadFile(path, target, report, ReadUploadAccount()) == ftpresult::Sent;
    // Unloaded before the result is returned, whether or not the transfer succeeded.
    progress.Unload();
    return sent;
}

}  // namespace corvane
