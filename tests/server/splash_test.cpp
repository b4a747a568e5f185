// Tests of the splash window: its captions, the logo beside the program, floating and its OK
// button.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "server/frmSplash.h"
#include "tests/server/servertest.h"

namespace corvane {
namespace {

// The tests share one splash window through frmSplash::Instance(), which loads it on first use.
// Unloading it is therefore the way to get a fresh window, both between tests and within one.
class SplashTest : public test::ServerTest {
  protected:
    // Runs before the base fixture is destroyed, so the window goes first and the next test
    // doesn't inherit its captions or flags.
    ~SplashTest() override { frmSplash::Unload(); }
    // The lookup itself loads the window if none is there, and the returned pointer is valid until
    // the window is unloaded.
    QLabel* Label(const char* name) { return frmSplash::Instance().findChild<QLabel*>(name); }
};

TEST_F(SplashTest, CaptionsComeFromTheProgramsVersionAndTheSystem) {
    platform::AppInfo app;
    app.major = 1;
    app.minor = 2;
    app.revision = 3;
    EXPECT_EQ(SplashVersionCaption(app), "Version 1.2.3");

    OSVersionInfo os;
    // The explicit length of 19 keeps the 14 visible characters, the NUL and the four characters
    // behind it. The caption has to stop at the NUL.
    os.szCSDVersion = std::string("6.1.0-18-amd64\0junk", 19);
    EXPECT_EQ(SplashPlatformCaption(os, "Linux"), "Linux (6.1.0-18-amd64)");
    // Kernel numbers never pass for a Windows version.
    os.dwMajorVersion = 5;
    os.dwMinorVersion = 0;
    EXPECT_EQ(SplashPlatformCaption(os, "Linux"), "Linux (6.1.0-18-amd64)");
    os.szCSDVersion.clear();
    EXPECT_EQ(SplashPlatformCaption(os, "Linux"), "Linux");

    EXPECT_EQ(Label("lblVersion")->text().toStdString(), SplashVersionCaption(platform::App()));
    EXPECT_EQ(Label("lblProductName")->text().toStdString(), platform::App().productName);
    EXPECT_TRUE(Label("lblPlatform")->text().startsWith("Linux"));
}

TEST_F(SplashTest, ALogoBesideTheProgramReplacesTheBuiltInOne) {
    {
        frmSplash& splash = frmSplash::Instance();
        // The splash has not been shown, so isVisible() would be false for both labels.
        // isVisibleTo() tells which one would appear along with the window.
        EXPECT_FALSE(Label("imgLogo")->isVisibleTo(&splash));
        EXPECT_TRUE(Label("imgBuiltInLogo")->isVisibleTo(&splash));
        // The next Instance() then builds a new window, which looks for LOGO.BMP again.
        frmSplash::Unload();
    }
    test::WriteFile(program.file("LOGO.BMP"), "");  // empty: still the built-in logo
    EXPECT_TRUE(Label("imgBuiltInLogo")->isVisibleTo(&frmSplash::Instance()));
    frmSplash::Unload();

    // The 12 by 8 size is checked on the label below, which shows that the picture came from the
    // file and was not scaled.
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(program.file("LOGO.BMP")), "BMP"));
    frmSplash& splash = frmSplash::Instance();
    EXPECT_TRUE(Label("imgLogo")->isVisibleTo(&splash));
    EXPECT_FALSE(Label("imgBuiltInLogo")->isVisibleTo(&splash));
    EXPECT_EQ(Label("imgLogo")->pixmap().size(), QSize(12, 8));
}

TEST_F(SplashTest, FloatingKeepsTheWindowOnTop) {
    frmSplash& splash = frmSplash::Instance();
    splash.show();
    EXPECT_FALSE(splash.Floating());
    splash.setFloating(true);
    EXPECT_TRUE(splash.Floating());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags are changed, so setFloating has to show it again.
    EXPECT_TRUE(splash.isVisible());
    splash.setFloating(false);
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(SplashTest, TheProgressTextAndTheOkButton) {
    frmSplash& splash = frmSplash::Instance();
    splash.setCurrentAction("Loading settings ...");
    EXPECT_EQ(splash.CurrentAction(), "Loading settings ...");
    auto* ok = splash.findChild<QPushButton*>("cmdOK");
    EXPECT_FALSE(ok->isVisibleTo(&splash));
    ok->setVisible(true);
    ok->click();
    // The click unloads the window, so splash and ok must not be used from here on. Loaded() looks
    // without creating a window, which Instance() would do.
    EXPECT_EQ(frmSplash::Loaded(), nullptr);
    // A new one can be loaded again.
    EXPECT_NE(&frmSplash::Instance(), nullptr);
}

}  // namespace
}  // namespace corvane
