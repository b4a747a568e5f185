// The about box on Qt widgets.
#include "common/frmAbout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "common/FileHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/appinfo.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Lays out a fixed-size about dialog from twip coordinates, and finds and starts the system
// information program. The button's click runs StartSysInfo, which asks SysInfoPath for a path;
// that in turn reads up to two registry values through GetKeyValue. When no usable path results or
// the start fails, the user gets a message instead. No path is kept between clicks, so each one
// reads the registry again.
constexpr const char* kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kSysInfoValue = "PATH";
constexpr const char* kSysInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char* kSysInfoLocationValue = "MSINFO";
constexpr const char* kSysInfoProgram = "MSINFO32.EXE";
constexpr size_t kValueBufferChars = 1024;

// Position and size are each divided and truncated on their own, so a right edge can fall a pixel
// short of the converted sum.
QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    // The parent deletes the label, so callers may drop the returned pointer.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at);
    label->setWordWrap(true);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& at) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at);
    return button;
}

// The digits of a REG_DWORD's bytes taken last byte first, read as one hexadecimal number.
std::string DWordText(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex = "&H";
    // A DWORD is stored lowest byte first, so walking backwards puts the highest digits first: the
    // bytes 05 01 00 give "&H000105", which is 261.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
        const auto b = static_cast<unsigned char>(*it);
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return std::to_string(static_cast<int64_t>(Val(hex)));
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    const platform::AppInfo& app = platform::App();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(FromCp1252("About " + app.title));
    setFixedSize(5730 / kTwipsPerPixel, 3930 / kTwipsPerPixel);

    auto* picIcon = MakeLabel(this, "picIcon", {}, Twips(240, 240, 540, 540));
    QIcon icon = QApplication::windowIcon();
    // Without an application icon the style's information symbol takes its place.
    if (icon.isNull()) {
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    picIcon->setPixmap(icon.pixmap(picIcon->size()));
    MakeLabel(this, "lblTitle", QStringLiteral("Corvane Directory Manager"),
              Twips(1050, 240, 3885, 480));
    MakeLabel(this, "lblVersion",
              FromCp1252("Version " + std::to_string(app.major) + "." + std::to_string(app.minor) +
                         "." + std::to_string(app.revision)),
              Twips(1050, 780, 3885, 225));
    MakeLabel(this, "lblDescription",
              QStringLiteral("Allows creation, maintenence and deletion of Corvane v3 client "
                             "access directories."),
              Twips(1050, 1125, 3885, 1170));
    auto* cmdOK = MakeButton(this, "cmdOK", "OK", Twips(4245, 2625, 1260, 345));
    auto* cmdSysInfo =
        MakeButton(this, "cmdSysInfo", "&System Info...", Twips(4260, 3075, 1245, 345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

bool frmAbout::GetKeyValue(uint32_t root, const std::string& keyName, const std::string& valueName,
                           std::string& text) {
    platform::RegKey key;
    platform::RegValue value;
    if (platform::RegOpenKey(root, keyName, key) != platform::ERROR_SUCCESS ||
        platform::RegQueryValue(key, valueName, value) != platform::ERROR_SUCCESS) {
        text.clear();
        return false;
    }
    std::string data = value.data.substr(0, kValueBufferChars);
    // One closing NUL, as stored with strings, is dropped before the type is looked at. For a
    // DWORD this can only remove a zero top byte, which leaves the number unchanged: 05 01 00 00
    // becomes 05 01 00, still 261.
    if (!data.empty() && data.back() == '\0') {
        data.pop_back();
    }
    if (value.type == platform::REG_SZ) {
        text = data;
    } else if (value.type == platform::REG_DWORD) {
        text = DWordText(data);
    }
    return true;
}

std::string frmAbout::SysInfoPath() {
    std::string path;
    // Success alone decides here: a PATH value that can be read is returned even when it is empty,
    // and the folder value is consulted only after a failed read.
    if (GetKeyValue(platform::HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue, path)) {
        return path;
    }
    std::string folder;
    if (GetKeyValue(platform::HKEY_LOCAL_MACHINE, kSysInfoLocationKey, kSysInfoLocationValue,
                    folder)) {
        const std::string program = folder + "/" + kSysInfoProgram;
        // A length of 0 or more counts as an existing file; a negative one means there is none to
        // start.
        if (GetFileLength(program) >= 0) {
            return program;
        }
    }
    return {};
}

pid_t frmAbout::StartSysInfo() {
    const std::string path = SysInfoPath();
    // Only a program named by its full path is started: nothing is searched for.
    if (!path.empty() && path.front() == '/') {
        int err = 0;
        // A process id of 0 means the start failed and falls through to the same message as a
        // missing path.
        if (const pid_t pid = platform::SpawnProgram(path, {}, {}, err); pid != 0) {
            return pid;
        }
    }
    MsgBox("System Information Is Unavailable At This Time", mb::OKOnly);
    return 0;
}

}  // namespace corvane
