// The support-file generator: packaging on the zip component, upload by file transfer, saving
// by moving the package into the save folder.
#include "support/SupportFileGenerator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>
#include <QStandardPaths>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/filetree.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"
#include "support/SupportContactDetails.h"
#include "support/SupportRedaction.h"
#include "support/SupportSettings.h"
#include "support/UploadSettings.h"
#include "support/ZIPFunctions.h"
#include "support/ZipComponent.h"
#include "support/ZipItems.h"
#include "support/frmSupportPersonalDetails.h"
#include "support/modWinInet.h"

namespace corvane {

namespace {

// The contact details of the registry, edited in the contact-details window.
class RegistryPersonalDetails : public SupportPersonalDetails {
  public:
    // The modal argument has no effect: exec() runs the dialog modally and returns when it is
    // closed. The active window, if there is one, becomes its parent.
    bool EditDetails(bool /*modal*/, uint32_t backColour) override {
        frmSupportPersonalDetails dialog(QApplication::activeWindow());
        QPalette palette = dialog.palette();
        palette.setColor(QPalette::Window, platform::ToQColor(backColour));
        dialog.setPalette(palette);
        dialog.setAutoFillBackground(true);
        return dialog.exec() == QDialog::Accepted;
    }
};

// Turns the zip component's item events into the generator's overall progress events.
class CreateProgressBridge : public ZipComponentEvents {
  public:
    // The listener is not owned and may be null; Report then does nothing and no cancel request
    // can arise.
    explicit CreateProgressBridge(SupportFileGeneratorEvents* listener) : listener_(listener) {}

    void ZipMajorStatus(const std::string& text, int32_t, int32_t& cancel) override {
        // Item number and item count come out of the status text and are kept, because the minor
        // events that follow bring only a percentage within the current item.
        ReadMajorStatusText(text, item_, count_);
        Report(0, cancel);
    }
    void ZipMinorStatus(const std::string&, int32_t& percent, int32_t& cancel) override {
        Report(percent, cancel);
    }

  private:
    void Report(int32_t percent, int32_t& cancel) {
        const std::optional<int32_t> overall = OverallZipPercent(item_, count_, percent);
        // Events are raised only when the overall percentage changes. As last_ starts at -1, a
        // first value of 0 is still reported. Without an event, cancel keeps the value the
        // component passed in.
        if (listener_ == nullptr || !overall || *overall == last_) {
            return;
        }
        last_ = *overall;
        bool stop = false;
        listener_->CreateProgress(*overall, stop);
        cancel = stop ? 1 : 0;
    }

    SupportFileGeneratorEvents* listener_;
    int16_t item_ = 0;
    int16_t count_ = 0;
    int32_t last_ = -1;
};

std::string NowStamp(const char* pattern) {
    const platform::ClockReading now = platform::Now();
    // The cast drops fractions of a second, so two stamps taken within the same second are equal.
    return platform::FormatDateTime(now.day, static_cast<int32_t>(now.seconds), pattern);
}

std::string DefaultSaveFolder() {
    std::string folder =
        ToCp1252(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder.empty()) {
        folder = ToCp1252(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    }
    return folder;
}

// A name in the folder that no entry has yet.
std::string FreePackagePath(const std::string& folder, const std::string& stem) {
    std::string path = folder + "/" + stem + ".zip";
    platform::EntryKind kind{};
    // Numbering starts at 2: when "x.zip" exists, "x_2.zip" is tried, then "x_3.zip", until no
    // entry has the name.
    for (int n = 2; platform::EntryKindOf(path, kind); ++n) {
        path = folder + "/" + stem + "_" + std::to_string(n) + ".zip";
    }
    return path;
}

std::string FtpFailureText(int32_t result) {
    switch (result) {
        case ftpresult::NoRootHandle:
            return "The file transfer could not be started";
        case ftpresult::NoConnection:
            return "No connection could be made to the upload server";
        case ftpresult::LocalFileProblem:
            return "The Support File could not be read";
        default:
            return "The Support File could not be written on the upload server";
    }
}

}  // namespace

SupportFileGenerator::SupportFileGenerator()
    : details_(std::make_unique<RegistryPersonalDetails>()) {}

// Removes a package that was neither saved nor finished, so that no working copy stays behind.
SupportFileGenerator::~SupportFileGenerator() {
    DropPackage();
}

// One unlink is enough, since packagePath_ is either empty or equal to workPath_. SaveToDisk
// empties workPath_ after its move, which keeps the saved file out of reach here.
void SupportFileGenerator::DropPackage() {
    if (!workPath_.empty()) {
        ::unlink(workPath_.c_str());
    }
    workPath_.clear();
    packagePath_.clear();
}

// Clears what describes one package. The listener, line break, save folder and upload key stay as
// they were set.
void SupportFileGenerator::NewPackage() {
    DropPackage();
    supportTag_.clear();
    title_.clear();
    reason_.clear();
    itemList_.clear();
    registryKeys_.clear();
}

void SupportFileGenerator::PreparePackage() {
    // A working file already reserved is used again, so calling this before Create, or calling
    // Create twice, makes no second file.
    if (!workPath_.empty()) {
        return;
    }
    workPath_ = MakeTempFileName("", "zip");
    if (!workPath_.empty()) {
        ::chmod(workPath_.c_str(), 0600);  // the package holds settings and contact details
    }
}

void SupportFileGenerator::AddFile(const std::string& pathOrPattern) {
    // Empty text and text with a double quote are dropped without any sign to the caller.
    if (!pathOrPattern.empty() && pathOrPattern.find('"') == std::string::npos) {
        AppendItem(itemList_, pathOrPattern);
    }
}

void SupportFileGenerator::AddRegistryKey(uint32_t root, const std::string& keyPath) {
    registryKeys_.emplace_back(root, keyPath);
}

SupportPersonalDetails& SupportFileGenerator::PersonalDetails() {
    return *details_;
}

std::string SupportFileGenerator::InfoText() const {
    std::string text = title_ + lineBreak_;
    text += "Support Tag: " + supportTag_ + lineBreak_;
    text += "Created: " + NowStamp("yyyy-mm-dd hh:nn:ss") + lineBreak_ + lineBreak_;
    text += "Contact details:" + lineBreak_;
    for (const char* name : kContactValueNames) {
        // The default is empty here, not the marker, so a value that is not set shows as a bare
        // "Telephone: " line.
        text += std::string(name) + ": " +
                GetRegString(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, name, "") + lineBreak_;
    }
    text += lineBreak_ + "Reason:" + lineBreak_ + reason_ + lineBreak_;
    return text;
}

int32_t SupportFileGenerator::Create(bool compress) {
    // This check comes before any event, so the caller can ask for the details and call Create
    // again without the listener having seen a start.
    if (ContactInfoIncomplete()) {
        return createresult::DetailsMissing;
    }
    PreparePackage();
    // An earlier package stops counting at this point. If this build fails, Upload and SaveToDisk
    // find no package rather than a half-written working file.
    packagePath_.clear();
    if (listener_ != nullptr) {
        listener_->CreateStarted();
    }
    // Tested only after CreateStarted, so the listener sees this failure as the end of a build
    // that has begun.
    if (workPath_.empty()) {
        if (listener_ != nullptr) {
            listener_->CreateFailed(ziperror::CannotOpenZip,
                                    "No working file could be made for the Support File");
        }
        return createresult::Failed;
    }
    std::string registry;
    for (const auto& [root, key] : registryKeys_) {
        const std::string branch = ExportRegistryBranch(root, key);
        // The first export keeps its "REGEDIT4" header and later ones lose it, so the joined text
        // has a single header. The blank line is found at 8, and 8 + 4 = 12 is where the keys
        // start. The search relies on ExportRegistryBranch returning the header even when it finds
        // nothing.
        registry += registry.empty() ? branch : branch.substr(branch.find("\r\n\r\n") + 4);
    }

    ZipComponent zip;
    CreateProgressBridge bridge(listener_);
    ResetZipOptions(zip);
    zip.setListener(&bridge);
    zip.ZipFile = workPath_;
    zip.ItemList = itemList_;
    zip.Flags = zipflag::ReplaceArchive | zipflag::FolderNames;
    zip.CompressionLevel = compress ? 5 : 0;
    zip.IncludeHidden = true;
    zip.MaskPasswords = true;
    zip.MajorStatus = true;
    zip.MinorStatus = true;
    zip.AddTextEntry("SupportInfo.txt", InfoText());
    // Because each export has at least its header, the entry is left out only when no registry key
    // was added.
    if (!registry.empty()) {
        zip.AddTextEntry("Registry.reg", registry);
    }
    // Setting the action starts the packing, so options, items and text entries have to be in
    // place before it. The error code is read straight afterwards.
    zip.setAction(zipaction::Add);

    const int16_t error = zip.ErrorCode();
    if (error == ziperror::None) {
        // Set on success only; Upload and SaveToDisk take a non-empty packagePath_ as proof of a
        // complete package.
        packagePath_ = workPath_;
        if (listener_ != nullptr) {
            listener_->CreateFinished(packagePath_);
        }
        return createresult::Ready;
    }
    // A cancelled build also ends in CreateFailed; the listener tells it by the error number, the
    // caller by the separate return code.
    if (listener_ != nullptr) {
        listener_->CreateFailed(error, error == ziperror::Cancelled
                                           ? std::string("The Support File was cancelled")
                                           : zip.ErrorText());
    }
    return error == ziperror::Cancelled ? createresult::Cancelled : createresult::Failed;
}

void SupportFileGenerator::SaveToDisk() {
    if (packagePath_.empty()) {
        if (listener_ != nullptr) {
            listener_->SaveFailed("", "No Support File has been created");
        }
        return;
    }
    const std::string folder = SaveFolder.empty() ? DefaultSaveFolder() : SaveFolder;
    int32_t folderError = 0;
    if (folder.empty() || !CreateFullPath(folder, true, folderError)) {
        if (listener_ != nullptr) {
            listener_->SaveFailed(folder, "The folder cannot be created");
        }
        return;
    }
    const std::string target =
        FreePackagePath(folder, "CorvaneSupport_" + NowStamp("yyyymmdd_hhnnss"));
    // The callback declines to replace an existing target. A declined move can return 0 with the
    // package still in its old place, so the check below looks for the source and turns that case
    // into EEXIST.
    int err = platform::MoveEntry(packagePath_, target, [](const std::string&) { return false; });
    platform::EntryKind kind{};
    if (err == 0 && platform::EntryKindOf(packagePath_, kind)) {
        err = EEXIST;  // kept rather than replacing a file that appeared meanwhile
    }
    // Both paths are kept on failure, so the caller can change SaveFolder and save the same
    // package again.
    if (err != 0) {
        if (listener_ != nullptr) {
            listener_->SaveFailed(target, StandardErrorText(ErrnoToVbError(err, true)));
        }
        return;
    }
    // The file now belongs to the save folder. Forgetting both paths keeps DropPackage from
    // touching it, and also means that an upload has to come before the save.
    workPath_.clear();
    packagePath_.clear();
    if (listener_ != nullptr) {
        listener_->SaveFinished(target);
    }
}

std::string SupportFileGenerator::UploadInfo() const {
    return UploadSettingsAddress();
}

// Checks run from cheap to costly: package, e-mail address, settings location, then the network.
// These early returns raise no event, so the caller has to act on the result code. A package that
// is too large and a failed transfer raise SendFailed as well.
int32_t SupportFileGenerator::Upload(const std::string& uploadInfo, const std::string& customerId,
                                     const std::string& logChoice) {
    if (packagePath_.empty()) {
        return uploadresult::NotSent;
    }
    // The marker used as default has no "@", so an address that is not set fails the same test as
    // a malformed one.
    if (!IsValidEmailAddress(
            GetRegString(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, "Email", kNotSetMarker))) {
        return uploadresult::EmailInvalid;
    }
    if (uploadInfo.empty()) {
        return uploadresult::LocationUnreadable;
    }
    std::string text;
    const int32_t fetched = FetchUrlText(uploadInfo, text);
    // Only these two results count as having no Internet. Other fetch failures, and settings that
    // cannot be parsed, are reported as an unreadable location.
    if (fetched == fetchresult::NoConnection || fetched == fetchresult::NoRootHandle) {
        return uploadresult::NoInternet;
    }
    UploadSettings settings;
    if (fetched != fetchresult::Fetched ||
        !ParseUploadSettings(text, cfgfilesection + "=", settings)) {
        return uploadresult::LocationUnreadable;
    }
    // Sizes are compared in units of 1000 bytes: 2,500,000 bytes give 2500. A package of exactly
    // maxSize is still sent.
    const double size = GetFileLength(packagePath_) / 1000.0;
    if (size > settings.maxSize) {
        if (listener_ != nullptr) {
            listener_->SendFailed(uploadresult::NotSent,
                                  "The Support File is too large to be sent over the Internet");
        }
        return uploadresult::NotSent;
    }
    // With no listener there is nobody to ask, and the upload goes on without the warning.
    if (size > settings.warningSize && listener_ != nullptr) {
        bool cancel = false;
        listener_->Warning(kLargePackageWarning, cancel);
        if (cancel) {
            return uploadresult::NotSent;
        }
    }
    // The time stamp keeps uploads for the same customer and log apart when they start in
    // different seconds, as in a name ending "_20240131_140509.zip".
    const std::string remoteName = "Cv3_" + FilterCharacters(customerId, 2) + "_" +
                                   FilterCharacters(logChoice, 2) + "_" +
                                   NowStamp("yyyymmdd_hhnnss") + ".zip";
    if (listener_ != nullptr) {
        listener_->SendStarted();
    }
    const FtpProgress progress = [this](int32_t percent, bool& stop) {
        if (listener_ != nullptr) {
            listener_->SendProgress(percent, stop);
        }
    };
    const int32_t result = FtpUploadFile(packagePath_, settings.target + "/" + remoteName, progress,
                                         ReadUploadAccount());
    // The package stays in place after sending, so it can still be saved or sent again until
    // Finish or NewPackage.
    if (result == ftpresult::Sent) {
        if (listener_ != nullptr) {
            listener_->SendFinished();
        }
        return uploadresult::Sent;
    }
    if (listener_ != nullptr) {
        listener_->SendFailed(result, result == ftpresult::Stopped
                                          ? std::string("The upload was stopped")
                                          : FtpFailureText(result));
    }
    return result == ftpresult::Stopped ? uploadresult::NotSent : uploadresult::SendFailed;
}

// Only the package goes; title, reason, files and registry keys stay, so Create could build it
// anew.
void SupportFileGenerator::Finish() {
    DropPackage();
}

}  // namespace corvane
