// The splash window on Qt widgets.
#include "server/frmSplash.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/FileHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/folders.h"
#include "server/StartupValues.h"

namespace corvane {

namespace {

// Builds the one start-up splash window on first request, fills its labels from the application
// record and reports loading progress in it. A static guarded pointer is the only record of the
// window, and creation, lookup and unloading all go through it. Setting the progress text and
// gaining activation both run the event loop, so other handlers may run before those calls return.
constexpr int kWidthTwips = 7500;
constexpr int kHeightTwips = 4500;
constexpr const char* kDesignedPlatform = "Linux";

// The QPointer turns null by itself when the widget is destroyed by another route, so neither
// Instance nor Loaded can hand out a dangling pointer.
QPointer<frmSplash>& Current() {
    static QPointer<frmSplash> splash;
    return splash;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text = {}) {
    auto* label = new QLabel(FromCp1252(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

frmSplash& frmSplash::Instance() {
    if (Current().isNull()) {
        Current() = new frmSplash();
    }
    return *Current();
}

frmSplash* frmSplash::Loaded() {
    return Current().data();
}

void frmSplash::Unload() {
    frmSplash* splash = Current().data();
    if (splash == nullptr) {
        return;
    }
    // Cleared before the deferred delete, so a call to Instance in the meantime builds a new
    // window instead of returning the one about to go. deleteLater also lets cmdOK_Click, which
    // runs on this object, return before the object is destroyed.
    Current().clear();
    splash->hide();
    splash->deleteLater();
}

frmSplash::frmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);

    const platform::AppInfo& app = platform::App();
    builtInLogo_ = MakeLabel(this, "imgBuiltInLogo", app.productName);
    QFont big = builtInLogo_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    builtInLogo_->setFont(big);
    imgLogo_ = MakeLabel(this, "imgLogo");
    imgLogo_->hide();
    lblProductName_ = MakeLabel(this, "lblProductName", app.productName);
    lblCompanyProduct_ = MakeLabel(this, "lblCompanyProduct", app.companyName);
    lblVersion_ = MakeLabel(this, "lblVersion", SplashVersionCaption(app));
    lblCopyright_ = MakeLabel(this, "lblCopyright", app.legalCopyright);
    ReadOSVersion();
    lblPlatform_ =
        MakeLabel(this, "lblPlatform", SplashPlatformCaption(OSVersion(), kDesignedPlatform));
    lblCurrentAction_ = MakeLabel(this, "lblCurrentAction");
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->hide();
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(builtInLogo_);
    layout->addWidget(imgLogo_);
    layout->addWidget(lblProductName_);
    layout->addWidget(lblCompanyProduct_);
    layout->addWidget(lblVersion_);
    layout->addWidget(lblPlatform_);
    layout->addWidget(lblCopyright_);
    layout->addStretch(1);
    layout->addWidget(lblCurrentAction_);
    layout->addWidget(cmdOK_, 0, Qt::AlignRight);
    // Comes last because it switches between the two logo labels, which must exist by then.
    ShowLogoFile();
}

void frmSplash::ShowLogoFile() {
    const std::string logo = platform::JoinPath(ServerProgramFolder(), "LOGO.BMP");
    // A length of zero or less keeps the text logo, and so does a picture that Qt cannot decode.
    if (GetFileLength(logo) <= 0) {
        return;
    }
    QPixmap picture(QString::fromStdString(logo));
    if (picture.isNull()) {
        return;
    }
    builtInLogo_->hide();
    imgLogo_->setPixmap(picture);
    imgLogo_->show();
}

void frmSplash::setFloating(bool floating) {
    floating_ = floating;
    SetTopmost(this, floating);
}

std::string frmSplash::CurrentAction() const {
    return ToCp1252(lblCurrentAction_->text());
}

void frmSplash::setCurrentAction(const std::string& text) {
    const QString caption = FromCp1252(text);
    // An unchanged text returns before the event loop runs, so repeating it costs no repaint and
    // lets no other handler in.
    if (lblCurrentAction_->text() == caption) {
        return;
    }
    lblCurrentAction_->setText(caption);
    QCoreApplication::processEvents();
}

void frmSplash::cmdOK_Click() {
    cmdOK_->hide();
    Unload();
}

void frmSplash::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange comes for losing activation too; the second test limits the yield to
    // gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        QCoreApplication::processEvents();
    }
}

std::string SplashVersionCaption(const platform::AppInfo& app) {
    return "Version " + std::to_string(app.major) + "." + std::to_string(app.minor) + "." +
           std::to_string(app.revision);
}

std::string SplashPlatformCaption(const OSVersionInfo& os, const std::string& designed) {
    std::string caption = designed;
    // Takes the text before the first NUL; without one, find returns npos and the whole string is
    // kept. For "Linux", a release of "6.1" gives "Linux (6.1)", and an empty one gives "Linux"
    // without brackets.
    const std::string release = os.szCSDVersion.substr(0, os.szCSDVersion.find('\0'));
    if (!release.empty()) {
        caption += " (" + release + ")";
    }
    return caption;
}

}  // namespace corvane
