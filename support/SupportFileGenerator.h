// The support-file generator: builds a support package (a zip file of files, registry branches
// and a description), then sends it to the maker's support desk or saves it on disk, reporting
// through events. `ISupportFileGenerator` is what the support-file window relies on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Events of the generator; `cancel` may be set by the handler.
class SupportFileGeneratorEvents {
  public:
    virtual ~SupportFileGeneratorEvents() = default;
    virtual void CreateStarted() {}
    virtual void CreateProgress(int32_t /*percent*/, bool& /*cancel*/) {}
    virtual void CreateFinished(const std::string& /*text*/) {}
    virtual void CreateFailed(int32_t /*number*/, const std::string& /*description*/) {}
    virtual void SendStarted() {}
    virtual void SendProgress(int32_t /*percent*/, bool& /*cancel*/) {}
    virtual void SendFinished() {}
    virtual void SendFailed(int32_t /*number*/, const std::string& /*description*/) {}
    virtual void Warning(int32_t /*code*/, bool& /*cancel*/) {}
    virtual void SaveFinished(const std::string& /*path*/) {}
    virtual void SaveFailed(const std::string& /*path*/, const std::string& /*description*/) {}
};

// The contact-details object of the generator.
class SupportPersonalDetails {
  public:
    virtual ~SupportPersonalDetails() = default;
    // Shows the modal contact-details dialog (in the background colour, a colour value or a
    // system colour reference); true when the user confirmed it.
    virtual bool EditDetails(bool modal, uint32_t backColour) = 0;
};

// Results of Create.
namespace createresult {
inline constexpr int32_t Ready = 0;
inline constexpr int32_t DetailsMissing = 1;  // ask for the contact details and try again
inline constexpr int32_t Failed = 2;
inline constexpr int32_t Cancelled = 3;
}  // namespace createresult

// Results of Upload.
namespace uploadresult {
inline constexpr int32_t Sent = 0;
inline constexpr int32_t NoInternet = 1;
inline constexpr int32_t NotSent = 2;  // declined, stopped, too large or no package
inline constexpr int32_t SendFailed = 4;
inline constexpr int32_t NothingMore = 5;
inline constexpr int32_t LocationUnreadable = 6;
inline constexpr int32_t EmailInvalid = 9;
inline constexpr int32_t EmailBlocked = 13;
inline constexpr int32_t CustomerBlocked = 14;
}  // namespace uploadresult

// The Warning code of a package above the upload's warning size.
inline constexpr int32_t kLargePackageWarning = static_cast<int32_t>(0x80040001u);

class ISupportFileGenerator {
  public:
    virtual ~ISupportFileGenerator() = default;
    virtual void setListener(SupportFileGeneratorEvents* listener) = 0;
    virtual void setLineBreak(const std::string& lineBreak) = 0;
    // Starts an empty package, dropping any earlier one.
    virtual void NewPackage() = 0;
    virtual void PreparePackage() = 0;
    virtual void setSupportTag(const std::string& tag) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setReason(const std::string& reason) = 0;
    // A full path or a wildcard pattern of files to pack.
    virtual void AddFile(const std::string& pathOrPattern) = 0;
    // A registry key to pack with everything below it.
    virtual void AddRegistryKey(uint32_t root, const std::string& keyPath) = 0;
    // Builds the package: a createresult code.
    virtual int32_t Create(bool compress) = 0;
    virtual SupportPersonalDetails& PersonalDetails() = 0;
    virtual void SaveToDisk() = 0;
    virtual std::string UploadInfo() const = 0;
    // Sends the package: an uploadresult code.
    virtual int32_t Upload(const std::string& uploadInfo, const std::string& customerId,
                           const std::string& logChoice) = 0;
    // Ends the build: the package's working copy is removed.
    virtual void Finish() = 0;
};

// The generator of the system. Its package is a zip file holding every existing file that the
// added paths and patterns name (with their folders, passwords of settings files masked), a
// "Registry.reg" export of the added registry keys (passwords masked) and a "SupportInfo.txt"
// of the title, support tag, reason and contact details. The contact details are the support
// contact details of the registry, edited in the contact-details window. Upload fetches the
// upload settings from the support web server and sends the package by file transfer to the
// target under the key `cfgfilesection` + "="; SaveToDisk moves it into `SaveFolder`.
class SupportFileGenerator : public ISupportFileGenerator {
  public:
    SupportFileGenerator();
    ~SupportFileGenerator() override;

    // The key of this generator's upload target in the upload settings ("Corvanev3").
    std::string cfgfilesection = "Corvanev3";
    // Where SaveToDisk puts packages: the user's documents folder unless set.
    std::string SaveFolder;

    void setListener(SupportFileGeneratorEvents* listener) override { listener_ = listener; }
    void setLineBreak(const std::string& lineBreak) override { lineBreak_ = lineBreak; }
    void NewPackage() override;
    void PreparePackage() override;
    void setSupportTag(const std::string& tag) override { supportTag_ = tag; }
    void setTitle(const std::string& title) override { title_ = title; }
    void setReason(const std::string& reason) override { reason_ = reason; }
    void AddFile(const std::string& pathOrPattern) override;
    void AddRegistryKey(uint32_t root, const std::string& keyPath) override;
    int32_t Create(bool compress) override;
    SupportPersonalDetails& PersonalDetails() override;
    void SaveToDisk() override;
    std::string UploadInfo() const override;
    int32_t Upload(const std::string& uploadInfo, const std::string& customerId,
                   const std::string& logChoice) override;
    void Finish() override;

    // The package built by the last Create; "" when there is none.
    const std::string& PackagePath() const { return packagePath_; }

  private:
    std::string InfoText() const;
    void DropPackage();

    SupportFileGeneratorEvents* listener_ = nullptr;
    std::unique_ptr<SupportPersonalDetails> details_;
    std::string lineBreak_ = "\r\n";
    std::string supportTag_;
    std::string title_;
    std::string reason_;
    std::string itemList_;
    std::vector<std::pair<uint32_t, std::string>> registryKeys_;
    std::string workPath_;     // the reserved working file of the package
    std::string packagePath_;  // set once Create has built it
};

}  // namespace corvane
