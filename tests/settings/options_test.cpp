// Tests of the options window against a fake main window: categories and pages, loading the
// options, Apply with its checks, the keys, the log processor page and the lock button.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>

#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "platform/diosim.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/syscolor.h"
#include "settings/AutoLogon.h"
#include "settings/FieldColours.h"
#include "settings/LogProcessorStart.h"
#include "settings/OptionsHost.h"
#include "settings/SystemPasswords.h"
#include "settings/UnitPage.h"
#include "settings/frmChangePassword.h"
#include "settings/frmOptions.h"
#include "tests/settings/fake_options_host.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;
using test::FakeHost;

// Gives each test a settings folder of its own, a fake host that records what the window asks of
// it, and the window under test. A test first puts values into the host, the settings file or the
// shared hardware unit table, then calls Open, and from there works the widgets by object name or
// calls the handlers directly. Results are read back from the same three places: the host's
// recorded calls and values, the ini sections and HardwareUnits. The lookup helpers all go through
// the window, so they may be used only after Open.
struct OptionsFixture {
    test::ScopedSettingsFolder settings;
    FakeHost host;
    // Declared after the host because members are destroyed in reverse order: the window, which
    // calls into the host, goes first.
    std::unique_ptr<frmOptions> window;

    // The unit table lives outside the fixture, so it is reset at both ends; otherwise a card type
    // set by one test would still be there when the next one opens its window.
    OptionsFixture() { ResetHardwareUnits(); }
    ~OptionsFixture() { ResetHardwareUnits(); }

    // Whatever the window is to load must be in place before this call. A second call would
    // replace the window and leave pointers to the old one's widgets dangling.
    frmOptions& Open() {
        window = std::make_unique<frmOptions>(host);
        window->show();
        return *window;
    }
    template <typename T>
    T* Find(const char* name) const {
        // A missing widget is reported by name but does not end the test, since a fatal assertion
        // cannot be used in a function that returns a value. The caller then gets null.
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
    std::string Ini(const char* section, const char* key) const {
        return GetPrivateProfileString(section, key, "<none>", kServerSettingsFile);
    }
    std::vector<std::string> Section(const char* section) const {
        return platform::GetPrivateProfileSection(section, kServerSettingsFile);
    }
    QComboBox* UnitCombo(int16_t unit, const char* name) const {
        return window->Unit(unit)->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    void ChooseCardType(int16_t unit, int32_t type) const {
        QComboBox* box = UnitCombo(unit, "cboCardType");
        // The entry is found by the card type stored as its data, not by its position. A type that
        // is not offered makes findData return -1, which clears the selection. The change handler
        // is then called directly to bring the page into line with the choice.
        box->setCurrentIndex(box->findData(type));
        window->Unit(unit)->cboCardType_Change();
    }
    // Collects every numbered page that is showing, then the list of sub-categories. Comparing the
    // result with a vector of one widget therefore proves both that the right page is up and that
    // all the others, the list included, are hidden. Qt counts a widget as visible only when its
    // parents are too, so the window must be showing.
    std::vector<QWidget*> VisiblePages() const {
        std::vector<QWidget*> shown;
        for (int i = 0; i < frmOptions::kPageCount; ++i) {
            QWidget* page = window->findChild<QWidget*>(QStringLiteral("fraOptSet(%1)").arg(i));
            if (page->isVisible()) {
                shown.push_back(page);
            }
        }
        auto* list = window->findChild<QWidget*>("lvwChildNodes");
        if (list->isVisible()) {
            shown.push_back(list);
        }
        return shown;
    }
};

std::vector<std::string> Texts(QTreeWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts.push_back(list->topLevelItem(i)->text(0).toStdString());
    }
    return texts;
}

TEST(Options, CategoriesShowOnePageOrTheListOfSubCategories) {
    OptionsFixture f;
    frmOptions& w = f.Open();
    EXPECT_EQ(w.windowTitle(), "Corvane Sever Options");
    auto* list = f.Find<QTreeWidget>("lvwChildNodes");
    EXPECT_EQ(w.CurrentPage(), list);  // the root's sub-categories
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Interface", "Hardware", "Sound Card",
                                                     "System Lock", "Advanced"}));
    EXPECT_EQ(list->headerItem()->text(0), "Item");
    EXPECT_TRUE(w.Node("MYCOMPUTER")->isExpanded());

    w.tvwCats_NodeClick(w.Node("ADVANCED"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Auto-Logon", "Calibration", "Log Processor",
                                                     "Remote Access"}));
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    w.lvwChildNodes_DblClick("CALIBRATION");
    EXPECT_EQ(w.SelectedKey(), "CALIBRATION");
    EXPECT_EQ(f.VisiblePages(), std::vector<QWidget*>{w.findChild<QWidget*>("fraOptSet(9)")});

    // The purge page and the others are reached by key in an order unlike that of the tree, so
    // each click has to hide whichever page the last one left showing.
    const std::pair<const char*, int> pages[] = {
        {"HARDWARE1", 0}, {"HARDWARE3", 2}, {"INTERFACE", 3}, {"SOUND", 4},
        {"REMOTE", 5},    {"PURGEL", 6},    {"SYSLOCK", 7},   {"AUTOLOGON", 8}};
    for (const auto& [key, index] : pages) {
        w.tvwCats_NodeClick(w.Node(key));
        EXPECT_EQ(f.VisiblePages(), std::vector<QWidget*>{w.findChild<QWidget*>(
                                        QStringLiteral("fraOptSet(%1)").arg(index))})
            << key;
    }
    auto* tree = f.Find<QTreeWidget>("tvwCats");
    // The earlier steps call the click handler directly; here the tree gets a real key press, so
    // the page must follow the tree's current item without a mouse click.
    tree->setCurrentItem(w.Node("INTERFACE"));
    QTest::keyClick(tree, Qt::Key_Down);  // the keyboard moves to "Hardware"
    EXPECT_EQ(w.SelectedKey(), "HARDWARE");
    EXPECT_EQ(w.CurrentPage(), list);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Unit 1", "Unit 2", "Unit 3"}));
}

TEST(Options, LoadShowsStoredAndRunningValues) {
    OptionsFixture f;
    f.host.simpleMDI = false;
    f.host.setupWizard = true;
    f.host.rate = 22050;
    f.host.channels = 1;
    WritePrivateProfileString("General", "MonitorDevNum", "2", kServerSettingsFile);
    WritePrivateProfileString("General", "LockMonitor", "1", kServerSettingsFile);
    // The stored rate differs on purpose from the host's 22050. The box must show 22050, so a
    // window that read the file instead would be caught.
    WritePrivateProfileString("StreamInputSettings", "SampleRate", "48000", kServerSettingsFile);
    HardwareUnits(2).CardType = cardtype::SerialBox;
    HardwareUnits(2).ComPortNo = 3;
    HardwareUnits(2).CardBaseAddress = 3;
    HardwareUnits(2).Lines(2).Description = "Studio door";
    HardwareUnits(2).Lines(2).DefaultColour = 0x0000FF;
    HardwareUnits(2).Lines(3).PortActiveLow = -1;
    HardwareUnits(3).CardType = cardtype::Single8255;  // not offered: nothing selected
    f.Open();

    EXPECT_FALSE(f.Find<QCheckBox>("chkSimpleMDI")->isChecked());
    EXPECT_TRUE(f.Find<QCheckBox>("chkSetupWizard")->isChecked());
    EXPECT_EQ(f.Find<QComboBox>("cboSampleRate")->currentText(), "22050");  // the running rate
    EXPECT_TRUE(f.Find<QRadioButton>("optMono")->isChecked());
    auto* monitor = f.Find<QComboBox>("cboMonitorSel");
    // The first entry turns monitoring off and the host's outputs follow, so the list index equals
    // the stored device number: the stored 2 selects "2 (Headphones)", and 0 would select "Disable
    // Monitor".
    ASSERT_EQ(monitor->count(), 3);
    EXPECT_EQ(monitor->itemText(0), "Disable Monitor");
    EXPECT_EQ(monitor->itemText(2), "2 (Headphones)");
    EXPECT_EQ(monitor->currentIndex(), 2);
    EXPECT_TRUE(monitor->isEnabled());
    EXPECT_EQ(f.Box("txtStartTime")->text(), "0");  // the minute the log processor takes
    EXPECT_EQ(f.Box("txtLockOutPeriod")->text(), "5");
    // The box shows the opposite of the stored setting: LockMonitor=1 leaves it unchecked. Apply
    // turns it round again, so unchecking the box hands the host true.
    EXPECT_FALSE(f.Find<QCheckBox>("chkLockMonitor")->isChecked());
    EXPECT_EQ(f.Box("txtGWNumBuffers")->text(), "8");
    EXPECT_EQ(f.Box("txtBufferRatio")->text(), "0.25");
    EXPECT_EQ(f.Box("txtBufferReturnMultiple")->text(), "4");

    UnitPage* serial = f.window->Unit(2);
    EXPECT_EQ(f.UnitCombo(2, "cboCardType")->currentText(), "RS232 based controller");
    EXPECT_EQ(f.UnitCombo(2, "ComPortlist")->currentText(), "3");
    EXPECT_EQ(serial->AddressText(), "3");
    ASSERT_EQ(serial->LineRows(), 8);
    EXPECT_EQ(serial->Description(2), "Studio door");
    EXPECT_EQ(serial->Colour(2), 0x0000FF);
    EXPECT_EQ(serial->ActiveLow(3), "Y");
    EXPECT_EQ(serial->ActiveLow(2), "");
    // A stored type that the list does not offer leaves the box without a selection, yet the grid
    // still gets the 16 lines of that type. Row counts thus come from the unit's card type and not
    // from the box.
    EXPECT_EQ(f.UnitCombo(3, "cboCardType")->currentIndex(), -1);
    EXPECT_EQ(f.window->Unit(3)->LineRows(), 16);
    EXPECT_EQ(f.UnitCombo(1, "cboCardType")->currentText(), "Disabled");
    EXPECT_EQ(f.window->Unit(1)->LineRows(), 0);
}

// The two cases differ in what an unusable stored device number leads to. With no outputs at all,
// 2 falls back to "Disable Monitor" at index 0. With two outputs the list has indexes 0 to 2, so 3
// selects nothing. Each case has its own scope so that the first fixture is gone before the second
// is made.
TEST(Options, MonitorListWithoutDevicesOrWhileMonitoring) {
    {
        OptionsFixture f;
        f.host.outputs.clear();
        WritePrivateProfileString("General", "MonitorDevNum", "2", kServerSettingsFile);
        f.Open();
        auto* monitor = f.Find<QComboBox>("cboMonitorSel");
        EXPECT_EQ(monitor->count(), 1);
        EXPECT_EQ(monitor->currentIndex(), 0);
    }
    {
        OptionsFixture f;
        f.host.monitoring = true;
        WritePrivateProfileString("General", "MonitorDevNum", "3", kServerSettingsFile);
        f.Open();
        auto* monitor = f.Find<QComboBox>("cboMonitorSel");
        EXPECT_EQ(monitor->currentIndex(), -1);  // beyond the list: nothing selected
        EXPECT_FALSE(monitor->isEnabled());
        EXPECT_EQ(FieldBackground(monitor), platform::SysColor(platform::syscolor::BtnFace));
        EXPECT_EQ(FieldTextColour(f.Find<QLabel>("Label3")),
                  platform::SysColor(platform::syscolor::BtnShadow));
    }
}

TEST(Options, ApplyWithNothingChangedWritesTheSameValuesAndRestartsTheHardware) {
    OptionsFixture f;
    f.host.AddLog(true);
    f.host.AddLog(false);
    // Stores the value the box shows by default, to prove that Apply removes an entry equal to the
    // default instead of writing it again. The section must end up empty.
    WritePrivateProfileString("Calibration", "GWNumBuffers", "8", kServerSettingsFile);
    f.Open();
    MsgBoxRecorder boxes;
    f.Find<QPushButton>("cmdApply")->click();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.Ini("General", "MonitorDevNum"), "0");
    EXPECT_EQ(f.Ini("StreamInputSettings", "SampleRate"), "44100");
    EXPECT_EQ(f.Ini("StreamInputSettings", "Channels"), "2");
    EXPECT_TRUE(f.Section("Calibration").empty());
    EXPECT_EQ(f.Ini("Calibration", "GWNumBuffers"), "<none>");
    EXPECT_EQ(f.Ini("Hardware1", "CardType"), "0");
    // The whole list is compared, so the order counts as well: the hardware manager is closed
    // before it is shown again, and the silence alarm lines are set up only after that. An extra
    // or repeated call would fail too.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{
                                "SimpleMDI=1", "Wizard=0", "DisableMonitor", "AllowRemote=0",
                                "CloseHardwareManager", "ShowHardwareManager",
                                "SetupSilenceAlarmLines1", "SetupSilenceAlarmLines2"}));
    // These host values are optionals, so a value that Apply handed over can be told from one it
    // never passed. The empty remote password below is such a case: it was handed over, and is not
    // the same as nullopt.
    EXPECT_EQ(f.host.purgelStart, std::optional<int16_t>(kDefaultPurgelStart));
    EXPECT_EQ(f.host.lockMonitor, std::optional<bool>(false));
    EXPECT_EQ(f.host.lockOut, std::optional<int16_t>(5));
    EXPECT_EQ(f.host.remotePassword, std::optional<std::string>(""));
    EXPECT_EQ(GetRegString(platform::HKEY_LOCAL_MACHINE, kWinlogonKey, kAutoAdminLogonValue, ""),
              "0");
}

TEST(Options, ARemotePasswordMismatchWritesNothingAtAll) {
    OptionsFixture f;
    f.Open();
    // Gives Apply a real change to carry out, so that a window which applied settings before
    // comparing the passwords would leave a call in the host's list. The two passwords differ only
    // in case, which shows that the comparison is case-sensitive.
    f.Find<QCheckBox>("chkSimpleMDI")->setChecked(false);
    f.Box("txtRemotePass")->setText("Secret");
    f.Box("txtRemoteConfirm")->setText("SECRET");
    MsgBoxRecorder boxes;
    f.Find<QPushButton>("cmdApply")->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "The remote password and it confirmation are not the same!");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    EXPECT_TRUE(f.host.calls.empty());
    EXPECT_EQ(f.Ini("General", "MonitorDevNum"), "<none>");
}

// Each case makes Apply fail for one reason and then removes just that reason. The refused OK must
// leave the window open with its edits, so that the second OK can apply them without the user
// entering anything again.
TEST(Options, OKClosesOnlyWhenItsApplySucceeded) {
    struct Case {
        const char* what;
        std::function<void(OptionsFixture&)> refuse;
        std::function<void(OptionsFixture&)> mend;
    };
    const Case cases[] = {
        {"passwords",
         [](OptionsFixture& f) {
             f.Box("txtRemotePass")->setText("Secret");
             f.Box("txtRemoteConfirm")->setText("SECRET");
         },
         [](OptionsFixture& f) { f.Box("txtRemoteConfirm")->setText("Secret"); }},
        {"serial port", [](OptionsFixture& f) { f.ChooseCardType(2, cardtype::SerialBox); },
         [](OptionsFixture& f) { f.UnitCombo(2, "ComPortlist")->setCurrentIndex(1); }},
    };
    for (const Case& c : cases) {
        OptionsFixture f;
        f.Open();
        f.Find<QCheckBox>("chkSimpleMDI")->setChecked(false);
        c.refuse(f);
        // The recorder spans both clicks. The count must still be 1 after the second OK, which
        // means the mended window closed without a further message.
        MsgBoxRecorder boxes;
        f.Find<QPushButton>("cmdOK")->click();
        EXPECT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_TRUE(f.window->isVisible()) << c.what;
        EXPECT_FALSE(f.Find<QCheckBox>("chkSimpleMDI")->isChecked()) << c.what;  // edits kept

        c.mend(f);
        f.Find<QPushButton>("cmdOK")->click();
        EXPECT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_FALSE(f.window->isVisible()) << c.what;
        EXPECT_TRUE(f.host.Called("CloseHardwareManager")) << c.what;
    }
}

TEST(Options, ApplyStoresTheChosenValues) {
    OptionsFixture f;
    f.Open();
    f.Find<QComboBox>("cboSampleRate")->setCurrentIndex(5);  // 48000
    f.Find<QRadioButton>("optMono")->setChecked(true);
    f.Find<QComboBox>("cboMonitorSel")->setCurrentIndex(1);
    f.Box("txtBufferRatio")->setText("0.5");
    f.Box("txtStartTime")->setText("12.5");
    f.Box("txtLockOutPeriod")->setText("20");
    f.Find<QCheckBox>("chkLockMonitor")->setChecked(false);
    // click() emits the clicked signal as a user's press does, whereas setChecked() would emit
    // only toggled. It therefore reaches handlers connected to either signal.
    f.Find<QCheckBox>("chkAllowRemote")->click();
    f.Find<QRadioButton>("optUseRemotePassword")->click();
    f.Box("txtRemotePass")->setText("Pass word");
    f.Box("txtRemoteConfirm")->setText("Pass word");
    MsgBoxRecorder boxes;
    f.window->cmdApply_Click();
    ASSERT_EQ(boxes.boxes().size(), 1u);  // both capture values changed: one restart notice
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "You must re-start Corvane server before this change will take effect");
    EXPECT_EQ(f.Ini("StreamInputSettings", "SampleRate"), "48000");
    EXPECT_EQ(f.Ini("StreamInputSettings", "Channels"), "1");
    EXPECT_EQ(f.Ini("General", "MonitorDevNum"), "1");
    EXPECT_TRUE(f.host.Called("InitialiseMonitor"));
    EXPECT_TRUE(f.host.Called("EnableMonitor"));
    // Only the changed ratio is in the section; the two other calibration boxes still hold their
    // defaults and leave no entry.
    EXPECT_EQ(f.Section("Calibration"), std::vector<std::string>{"BufferRatio=0.5"});
    EXPECT_EQ(f.host.purgelStart, std::optional<int16_t>(12));
    EXPECT_EQ(f.host.lockOut, std::optional<int16_t>(20));
    EXPECT_EQ(f.host.lockMonitor, std::optional<bool>(true));
    EXPECT_TRUE(f.host.Called("AllowRemote=1"));
    EXPECT_FALSE(RemoteUseLock());
    EXPECT_EQ(f.host.remotePassword, std::optional<std::string>("Pass word"));

    // The comparison with the default is by value, not by text: "0.250" equals 0.25, so
    // BufferRatio is removed although the strings differ. Only the new buffer count of 12 remains
    // in the section.
    f.Box("txtBufferRatio")->setText("0.250");  // back to the default: the entry goes
    f.Box("txtGWNumBuffers")->setText("12");
    boxes.clear();
    f.window->cmdApply_Click();
    EXPECT_EQ(f.Section("Calibration"), std::vector<std::string>{"GWNumBuffers=12"});
}

TEST(Options, AStoredRemotePasswordIsNeitherShownNorChangedUntilRetyped) {
    OptionsFixture f;
    // Must be stored before Open, because the window treats a password that exists when it loads
    // differently from none: with none, an untouched Apply hands over an empty password, while
    // here it must hand over nothing.
    StoreRemotePassword("Kept");
    f.Open();
    EXPECT_EQ(f.Box("txtRemotePass")->text().indexOf("Kept"), -1);
    f.window->cmdApply_Click();
    EXPECT_EQ(f.host.remotePassword, std::nullopt);
    // "Use Lock Password" still stores the first box when it was retyped.
    f.Box("txtRemotePass")->setText("new");
    f.Box("txtRemoteConfirm")->setText("new");
    f.window->cmdApply_Click();
    EXPECT_EQ(f.host.remotePassword, std::optional<std::string>("new"));
    EXPECT_TRUE(RemoteUseLock());
}

TEST(Options, UnitChecksStopApplyBeforeTheHardwareIsTouched) {
    struct Case {
        int32_t type;
        const char* address;
        int port;             // -1: none selected
        const char* message;  // nullptr: accepted
        int16_t base;
        int16_t com;
    };
    // The port is a list index that counts from 0 while port numbers count from 1, so index 2
    // gives port 3, which is stored both as the base address and as the port. Device numbers are
    // read as hexadecimal with blanks around them ignored: " 1f " is 16 + 15 = 31. "100" is 256,
    // one past the limit of FF.
    const Case cases[] = {
        {cardtype::SerialBox, "", 2, nullptr, 3, 3},
        {cardtype::SerialBox, "", -1, "You must specify a Serial Port to connect to", 0, 0},
        {cardtype::DriverCard, " 1f ", -1, nullptr, 31, 0},
        {cardtype::DriverCard, "100", -1, "You must specify a Device Number from 0 to FF", 0, 0},
        {cardtype::DriverCard, "xyz", -1, "You must specify a Device Number from 0 to FF", 0, 0},
        {cardtype::DriverCard, "", -1, "You must specify a Device Number from 0 to FF", 0, 0},
    };
    // The accepted driver card case opens device 31, so a simulated board must exist at that
    // number. The card outlives the loop and serves every case.
    platform::SimulatedDioCard card;
    card.AddBoard(31);
    for (const Case& c : cases) {
        OptionsFixture f;
        f.Open();
        f.ChooseCardType(2, c.type);
        f.UnitCombo(2, "ComPortlist")->setCurrentIndex(c.port);
        f.window->Unit(2)->findChild<QLineEdit*>("PortAddressT")->setText(c.address);
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        if (c.message != nullptr) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.address;
            EXPECT_EQ(boxes.boxes()[0].prompt, c.message);
            EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
            // A refused check must leave the running hardware, the unit table and the ini file as
            // they were. The type is still None although the page shows the new choice.
            EXPECT_FALSE(f.host.Called("CloseHardwareManager"));
            EXPECT_EQ(HardwareUnits(2).CardType, cardtype::None);
            EXPECT_EQ(f.Ini("Hardware2", "CardType"), "<none>");
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty()) << c.address;
        EXPECT_EQ(HardwareUnits(2).CardType, c.type);
        EXPECT_EQ(HardwareUnits(2).CardBaseAddress, c.base);
        EXPECT_EQ(HardwareUnits(2).ComPortNo, c.com);
        EXPECT_EQ(f.Ini("Hardware2", "CardType"), std::to_string(c.type));
        if (c.type == cardtype::DriverCard) {
            // Checks both ends of the range 17 to 32 and the line just below it, so a range
            // shifted by one would fail.
            EXPECT_EQ(HardwareUnits(2).Lines(17).PortType, 1);
            EXPECT_EQ(HardwareUnits(2).Lines(32).PortType, 1);
            EXPECT_EQ(HardwareUnits(2).Lines(16).PortType, 0);
            EXPECT_EQ(card.OpenDevices(), 0u);  // asked for its counts and closed again
        } else {
            EXPECT_EQ(HardwareUnits(2).NumLines, 8);
        }
    }
}

TEST(Options, GridEditsReachTheUnitTableOnApply) {
    OptionsFixture f;
    f.Open();
    f.ChooseCardType(1, cardtype::SerialBox);
    UnitPage* page = f.window->Unit(1);
    page->SetDescription(1, "Door");
    page->SetColour(1, 0x00FF00);
    page->Grid()->setCurrentCell(1, UnitPage::kColActiveLow);
    page->grdLineProp_Click();
    // A serial unit without a port is refused by Apply, and then none of the grid edits would
    // reach the unit table.
    f.UnitCombo(1, "ComPortlist")->setCurrentIndex(0);
    f.window->cmdApply_Click();
    EXPECT_EQ(HardwareUnits(1).Lines(1).Description, "Door");
    EXPECT_EQ(HardwareUnits(1).Lines(1).DefaultColour, 0x00FF00);
    EXPECT_NE(HardwareUnits(1).Lines(2).PortActiveLow, 0);
    EXPECT_EQ(HardwareUnits(1).Lines(1).PortActiveLow, 0);
    EXPECT_EQ(f.Ini("Hardware1", "Description1"), "Door");
}

TEST(Options, TheDescriptionColumnFillsTheGridWhenShownAndResized) {
    OptionsFixture f;
    // Set before opening so that the page loads with a driver card. The page must then be selected
    // as well, since the column widths are measured with the grid on screen.
    HardwareUnits(2).CardType = cardtype::DriverCard;
    f.Open();
    f.window->tvwCats_NodeClick(f.window->Node("HARDWARE2"));
    QTableWidget* grid = f.window->Unit(2)->Grid();
    // Handles pending events first, because layout changes may still be queued after a page change
    // or resize. It then checks that the four columns together are exactly as wide as the
    // viewport, and returns the description's width so that two calls can be compared.
    const auto columnsFill = [grid] {
        QCoreApplication::processEvents();
        int others = 0;
        for (int column : {UnitPage::kColLine, UnitPage::kColColour, UnitPage::kColActiveLow}) {
            others += grid->columnWidth(column);
        }
        EXPECT_GT(grid->columnWidth(UnitPage::kColDescription), 0);
        EXPECT_EQ(grid->columnWidth(UnitPage::kColDescription) + others, grid->viewport()->width());
        return grid->columnWidth(UnitPage::kColDescription);
    };
    const int shown = columnsFill();
    f.window->resize(f.window->width() + 200, f.window->height());
    EXPECT_GT(columnsFill(), shown);
}

TEST(Options, ApplyRefusesNumbersTheServerCannotUse) {
    const std::pair<const char*, const char*> cases[] = {
        {"txtLockOutPeriod", "547"},  {"txtLockOutPeriod", "-1"},         {"txtGWNumBuffers", "0"},
        {"txtGWNumBuffers", "40000"}, {"txtBufferReturnMultiple", "abc"}, {"txtBufferRatio", "0"},
    };
    // A fresh window for each pair keeps one bad number from hiding another. With no host calls
    // recorded, the refusal must have come before anything was applied.
    for (const auto& [box, text] : cases) {
        OptionsFixture f;
        f.Open();
        f.Box(box)->setText(text);
        MsgBoxRecorder boxes;
        f.window->cmdApply_Click();
        EXPECT_EQ(boxes.boxes().size(), 1u) << box << " " << text;
        EXPECT_TRUE(f.host.calls.empty()) << box << " " << text;
    }
    OptionsFixture f;
    f.Open();
    // The largest lock-out period that is accepted; 547 in the table above is the first one
    // refused.
    f.Box("txtLockOutPeriod")->setText("546");
    MsgBoxRecorder boxes;
    f.window->cmdApply_Click();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(f.host.lockOut, std::optional<int16_t>(546));
}

TEST(Options, EnterAndEscapeCloseTheWindowUnlessADescriptionIsEdited) {
    OptionsFixture f;
    f.Open();
    f.window->tvwCats_NodeClick(f.window->Node("HARDWARE1"));
    f.ChooseCardType(1, cardtype::Joystick);
    UnitPage* page = f.window->Unit(1);
    // The description editor opens for the current cell when the click handler runs, so the cell
    // is chosen first. Return must then close only the editor.
    page->Grid()->setCurrentCell(0, UnitPage::kColDescription);
    page->grdLineProp_Click();
    auto* editor = f.Box("txtInput");
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);  // the editor's, not the window's
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(editor->isVisible());

    // The counter may already have risen while the window was being set up, so only an increase
    // across the key press is checked.
    const int before = f.host.activity;
    QTest::keyClick(f.Find<QTreeWidget>("tvwCats"), Qt::Key_Escape);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_GT(f.host.activity, before);
    EXPECT_TRUE(f.host.calls.empty());  // nothing applied

    f.window->show();  // opened again: loaded afresh
    QTest::keyClick(f.Find<QTreeWidget>("tvwCats"), Qt::Key_Return);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.host.Called("CloseHardwareManager"));  // Enter works OK, which applies
}

TEST(Options, StartMinuteCheckAndStoring) {
    const std::pair<const char*, bool> checks[] = {
        {"0", true},   {"59", true}, {"12.5", true}, {"60", false},
        {"-1", false}, {"", false},  {"ab", false},  {" 7", true},
    };
    for (const auto& [text, ok] : checks) {
        EXPECT_EQ(StartMinuteAcceptable(text), ok) << text;
    }
    // Halves go to the even neighbour: 12.5 gives 12 and 8.5 gives 8, but 7.5 gives 8. Text that
    // is not a number becomes 0, although the check above refuses it. "99999" gives -1, which lies
    // outside 0 to 59 and so is not stored.
    const std::pair<const char*, int32_t> stored[] = {
        {"12.5", 12}, {"7.5", 8}, {"8.5", 8}, {"abc", 0}, {"99999", -1}};
    for (const auto& [text, minute] : stored) {
        EXPECT_EQ(StartMinuteToStore(text), minute) << text;
    }

    OptionsFixture f;
    f.Open();
    f.Box("txtStartTime")->setText("60");
    MsgBoxRecorder boxes;
    // Calls the validation directly, as leaving the box would. The text stays at 60 after the
    // refusal, which sets up the Apply below.
    EXPECT_FALSE(f.window->txtStartTime_Validate());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "The start time must be a number between 0 and 59.");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    // Reaching Apply unchecked, a minute outside 0 to 59 leaves the stored one alone.
    f.window->cmdApply_Click();
    EXPECT_EQ(f.host.purgelStart, std::nullopt);
}

// Stands in for starting the real log processor. Start counts every attempt, including those it
// reports as failed, so a test can tell a failed start from one that was never tried.
class FakeLauncher : public LogProcessorLauncher {
  public:
    bool running = false;
    bool startWorks = true;
    int starts = 0;
    bool IsRunning() override { return running; }
    bool Start() override {
        ++starts;
        return startWorks;
    }
};

TEST(Options, RunNowNotesTheOutcomeInEveryEnabledLog) {
    struct Case {
        bool running;
        bool startWorks;
        const char* note;
        int starts;
    };
    // When the processor is already running, no start may be attempted, so the first case expects
    // 0 although a start would have worked. A failed start still counts as 1 and gets a note of
    // its own.
    const Case cases[] = {
        {true, true, kManualStartRunning, 0},
        {false, true, kManualStartSucceeded, 1},
        {false, false, kManualStartFailed, 1},
    };
    for (const Case& c : cases) {
        OptionsFixture f;
        // The disabled log sits between two enabled ones, so stopping at the first enabled log, or
        // at the first disabled one, would leave the third without its note.
        f.host.AddLog(true);
        f.host.AddLog(false);
        f.host.AddLog(true);
        FakeLauncher launcher;
        launcher.running = c.running;
        launcher.startWorks = c.startWorks;
        f.Open();
        f.window->setLogProcessorLauncher(&launcher);
        f.Find<QPushButton>("cmdRunNow")->click();
        EXPECT_EQ(launcher.starts, c.starts);
        EXPECT_EQ(f.host.listeners[0]->notes, std::vector<std::string>{c.note});
        EXPECT_TRUE(f.host.listeners[1]->notes.empty());
        EXPECT_EQ(f.host.listeners[2]->notes, std::vector<std::string>{c.note});
    }
    // Only the end of each path is compared, since the folder depends on where the tests run:
    // "/purgel" has 7 characters and "/halvard.ini" has 12.
    EXPECT_EQ(ProgramLauncher::ProgramPath().substr(ProgramLauncher::ProgramPath().size() - 7),
              "/purgel");
    ASSERT_EQ(ProgramLauncher::Arguments().size(), 1u);
    EXPECT_EQ(ProgramLauncher::Arguments()[0].substr(ProgramLauncher::Arguments()[0].size() - 12),
              "/halvard.ini");
}

TEST(Options, TheLockPasswordIsStoredAtOnceAndTheWindowWaitsForItsDialog) {
    OptionsFixture f;
    f.Open();
    // Queued before the click, because the click on the button does not return until the password
    // dialog is closed. The lambda therefore runs while the dialog is open, and its last step, OK,
    // is what lets the test go on.
    QTimer::singleShot(0, [&] {
        frmChangePassword* dialog = f.window->LockFlow().Dialog();
        ASSERT_NE(dialog, nullptr);
        f.window->cmdCancel_Click();  // refused while the dialog is open
        EXPECT_TRUE(f.window->isVisible());
        f.window->close();
        EXPECT_TRUE(f.window->isVisible());
        dialog->findChild<QLineEdit*>("txtNewPassword")->setText("lock1");
        dialog->findChild<QLineEdit*>("txtReNewPassword")->setText("lock1");
        dialog->findChild<QPushButton*>("OKB")->click();
    });
    f.Find<QPushButton>("cmdSetLockPass")->click();
    // The password was entered as "lock1", so lock passwords are compared without regard to case,
    // unlike the two remote password boxes.
    EXPECT_TRUE(CheckLockPassword("LOCK1"));
    f.window->cmdCancel_Click();  // cancelling the window keeps the new lock password
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(CheckLockPassword("lock1"));
}

}  // namespace
}  // namespace corvane
