// Tests of the hardware manager window, offscreen through its controls' object names: the unit
// list, the boxes, the operator's switching, minimising to the notification area, load and unload.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "common/RegistryHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/frmHardwareManager.h"
#include "platform/clock.h"
#include "platform/diosim.h"
#include "platform/joystick.h"
#include "platform/msgbox.h"
#include "platform/syscolor.h"
#include "tests/support/ptybox.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::SimulatedDioCard;

constexpr int32_t kDay = 45000;

// Units: 1 a driver card (device 0, 32 lines, 17-32 outputs), 2 a serial box on the
// pseudo-terminal, 3 disabled. The window is made by each test once the units are set.
class HardwareWindow : public ::testing::Test {
  protected:
    // The units must be set before a window is loaded, because loading opens their devices. A test
    // that needs other units changes them first and then calls Load.
    HardwareWindow() {
        ResetHardwareUnits();
        DriverCard(1, 0);
        HardwareUnit& serial = HardwareUnits(2);
        serial.CardType = cardtype::SerialBox;
        serial.ComPortNo = 2;
        serial.NumLines = 8;
        // Maps COM2, the port of unit 2, to the pseudo-terminal's path, so what the serial box
        // sends and receives passes through pty.
        SaveRegString(platform::HKEY_LOCAL_MACHINE,
                      std::string(kProductRegKey) + "\\" + kSerialPortsRegKey, "COM2", pty.path(),
                      "");
        // Each change arrives as a note such as "2/17 on". The state is read from the unit during
        // the call, so the note is right only if the line was set before the receiver was told.
        SetHardwareLogsReceiver([this](int16_t& unit, int16_t& line) {
            notes.push_back(std::to_string(unit) + "/" + std::to_string(line) +
                            (HardwareUnits(unit).Lines(line).State ? " on" : " off"));
        });
    }
    ~HardwareWindow() override {
        // The window goes first, while the receiver, the units and the simulated devices it works
        // with still exist. The receiver holds this fixture's address, so it must not stay set
        // after the test.
        window.reset();
        SetHardwareLogsReceiver({});
        ResetHardwareUnits();
    }

    void DriverCard(int16_t unitNo, int32_t device) {
        HardwareUnit& unit = HardwareUnits(unitNo);
        unit.CardType = cardtype::DriverCard;
        unit.CardBaseAddress = static_cast<int16_t>(device);
        unit.NumLines = 32;
        unit.NumInputs = 16;
        unit.NumOutputs = 16;
        for (int16_t line = 17; line <= 32; ++line) {
            unit.Lines(line).PortType = 1;
        }
        card.AddBoard(device);
    }

    // Makes and loads the window; the polling timer is stopped so that the test runs the ticks.
    frmHardwareManager& Load(bool notificationArea = false) {
        window = std::make_unique<frmHardwareManager>();
        // Set before Load, since loading decides whether the window hides in the notification
        // area.
        window->setNotificationAreaAvailable(notificationArea);
        window->Load();
        // Must be read before the timer is stopped, or it would be false in every test.
        timerWasStarted = Timer()->isActive();
        Timer()->stop();
        return *window;
    }

    // A missing control is reported by name but does not end the test, and null is returned, so a
    // caller that uses the result directly would then crash.
    template <typename T>
    T* Find(const QString& name) const {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QCheckBox* Box(int i) const {
        return Find<QCheckBox>(QStringLiteral("chkHardware(%1)").arg(i));
    }
    QComboBox* Units() const { return Find<QComboBox>(QStringLiteral("comboCardNo")); }
    QTimer* Timer() const { return Find<QTimer>(QStringLiteral("hwTimer")); }

    test::ScopedSettingsFolder settings;
    test::PtyBox pty;
    platform::TestClock clock{kDay, 3600.0};
    SimulatedDioCard card;
    platform::FakeJoystick joystick{0};
    MsgBoxRecorder boxes;
    std::vector<std::string> notes;
    std::unique_ptr<frmHardwareManager> window;
    bool timerWasStarted = false;
};

TEST_F(HardwareWindow, LoadingListsTheUnitsAndGoesToTheNotificationArea) {
    Load(true);
    QComboBox* units = Units();
    // Ends the test on a wrong count, before the items are read by index.
    ASSERT_EQ(units->count(), 3);
    EXPECT_EQ(units->itemText(0), "1 : Advantech Card");
    EXPECT_EQ(units->itemText(1), "2 : Serial Card");
    EXPECT_EQ(units->itemText(2), "3 : Disabled");
    EXPECT_EQ(units->currentIndex(), 0);
    EXPECT_EQ(window->windowTitle(), "Hardware Manager");
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(window->TrayIcon(), nullptr);
    EXPECT_EQ(window->TrayIcon()->toolTip(), "Vantrel Hardware Manager");
    EXPECT_TRUE(timerWasStarted);
    EXPECT_EQ(pty.ReceiveUntil("\r"), "!C255");  // the serial box got its configuration
    EXPECT_EQ(card.OpenDevices(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(HardwareWindow, WithoutANotificationAreaTheWindowStaysMinimised) {
    Load(false);
    EXPECT_TRUE(window->isMinimized());
    // Qt counts a minimised window as visible, so both checks hold together. It is only hidden
    // when there is a notification area to bring it back from.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HardwareWindow, TheBoxesShowTheLinesOfTheUnitChosen) {
    // Three texts for the boxes: blanks at the ends are trimmed, a name of blanks only shows as
    // "No description", and CR and LF each become a space, which gives two between the words.
    HardwareUnits(1).Lines(1).Description = "  Studio A  ";
    HardwareUnits(1).Lines(2).Description = "   ";
    HardwareUnits(1).Lines(17).Description = "Silence\r\nalarm";
    Load();
    for (int i = 1; i <= 48; ++i) {
        // isHidden looks at the box's own flag, so the result does not depend on whether the
        // window itself is on screen.
        EXPECT_EQ(Box(i)->isHidden(), i > 32) << i;
    }
    EXPECT_EQ(Box(1)->text(), "Studio A");
    EXPECT_EQ(Box(2)->text(), "No description");
    EXPECT_EQ(Box(17)->text(), "Silence  alarm");
    const QColor red = platform::ToQColor(192);
    const QColor green = platform::ToQColor(32768);
    EXPECT_EQ(Find<QLabel>("lblInput")->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(Find<QLabel>("lblOutput")->palette().color(QPalette::WindowText), green);
    // Boxes 16 and 17 are the two sides of the border between inputs and outputs, and take the
    // colours of the two labels.
    EXPECT_EQ(Box(16)->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(Box(17)->palette().color(QPalette::WindowText), green);

    // The list index is the unit number less one.
    Units()->setCurrentIndex(1);  // the serial box: eight lines
    for (int i = 1; i <= 48; ++i) {
        EXPECT_EQ(Box(i)->isHidden(), i > 8) << i;
    }
    Units()->setCurrentIndex(2);  // disabled: no lines
    EXPECT_TRUE(Box(1)->isHidden());

    // Descriptions changed elsewhere reach the boxes through RefreshDisplay.
    Units()->setCurrentIndex(0);
    HardwareUnits(1).Lines(1).Description = "SA Log 1 Left";
    // Changing the unit alone does not touch the box, which still shows the text from the last
    // display.
    EXPECT_EQ(Box(1)->text(), "Studio A");
    window->RefreshDisplay();
    EXPECT_EQ(Box(1)->text(), "SA Log 1 Left");
}

TEST_F(HardwareWindow, ClickingABoxSwitchesItsLine) {
    // Makes unit 2 a driver card in place of the serial box, so the clicks go to a unit that is
    // not the first one listed.
    DriverCard(2, 1);
    Load();
    window->Restore();
    Units()->setCurrentIndex(1);
    QCheckBox* box = Box(17);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(notes, std::vector<std::string>{"2/17 on"});
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(notes.back(), "2/17 off");
    // Any button: the line takes the tick the box shows.
    box->setChecked(true);  // a tick set by the program is no operator action
    EXPECT_EQ(notes.size(), 2u);
    // A right click does not toggle a check box, so the tick set just before stays and the line is
    // switched on to match it.
    QTest::mouseClick(box, Qt::RightButton);
    EXPECT_EQ(notes.back(), "2/17 on");
    EXPECT_TRUE(HardwareUnits(2).Lines(17).State);
    // A typed character does the same; an input line can be switched too.
    Box(3)->setChecked(true);
    QTest::keyClick(Box(3), Qt::Key_A);
    EXPECT_EQ(notes.back(), "2/3 on");
}

TEST_F(HardwareWindow, TheTestPulseLabelPulsesLine17OfUnit1) {
    Load();
    window->hwTimer_Timer();
    QTest::mouseClick(Find<QLabel>("lblOutput"), Qt::LeftButton);
    EXPECT_TRUE(HardwareUnits(1).Lines(17).State);
    card.clearCalls();
    window->hwTimer_Timer();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 1);
    clock.Advance(0.5);
    window->hwTimer_Timer();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 1);
    // 0.5 and 0.6 add up to 1.1 since the click. The pulse is still on at 0.5 and over at 1.1, and
    // the tick that finds it over also clears the state.
    clock.Advance(0.6);
    window->hwTimer_Timer();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 0);
    EXPECT_FALSE(HardwareUnits(1).Lines(17).State);
}

TEST_F(HardwareWindow, OnlyUnitsThatCannotBeUsedStartNoPolling) {
    const struct {
        const char* what;
        int32_t type1;
        int16_t com;
    } cases[] = {
        {"all disabled", cardtype::None, 0},
        {"a joystick unit without a joystick", cardtype::Joystick, 0},
        {"a serial box on no port", cardtype::SerialBox, 0},
    };
    for (const auto& c : cases) {
        // Wipes the units of the constructor too, so unit 1 is the only one that could start the
        // polling.
        ResetHardwareUnits();
        HardwareUnits(1).CardType = c.type1;
        HardwareUnits(1).ComPortNo = c.com;
        Load();
        EXPECT_FALSE(timerWasStarted) << c.what;
        // Destroys the window before the next round resets the units, so no loaded window sees
        // them change.
        window.reset();
    }
    HardwareUnits(1).CardType = cardtype::Joystick;
    joystick.setDevices(1);
    Load();
    EXPECT_TRUE(timerWasStarted);  // the last case: a joystick unit with a joystick
}

TEST_F(HardwareWindow, TheIconBringsTheWindowBackAndClosingHidesItAgain) {
    Load(true);
    window->TrayIconMessage(0x200);  // a plain mouse move: nothing
    EXPECT_FALSE(window->isVisible());
    window->TrayIconMessage(traymsg::LeftButtonDoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    window->close();  // the close button: cancelled, minimised and hidden
    EXPECT_FALSE(window->isVisible());
    // Closing only hides the window. It stays loaded, which is what lets the icon bring it back.
    EXPECT_TRUE(window->Loaded());

    window->TrayIconMessage(traymsg::LeftButtonUp);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    QAction* restore = Find<QAction>("mPopRestore");
    EXPECT_EQ(restore->text(), "&Restore");
    EXPECT_EQ(Find<QMenu>("mPopupSys")->title(), "&SysTray");
    // Triggers the menu's action directly, so the popup menu need not be open.
    restore->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(HardwareWindow, HiddenBoxesAreNotUpdatedAndShowTheStatesOnRestore) {
    card.BoardOf(0).inputs[0] = 0b1;
    Load(true);
    window->hwTimer_Timer();
    EXPECT_TRUE(HardwareUnits(1).Lines(1).State);
    EXPECT_FALSE(Box(1)->isChecked());
    // Restoring copies the current states into the boxes, which is how the tick missed while
    // hidden appears without another timer tick.
    window->TrayIconMessage(traymsg::LeftButtonUp);
    EXPECT_TRUE(Box(1)->isChecked());
    card.BoardOf(0).inputs[0] = 0b10;
    window->hwTimer_Timer();  // normal now: the boxes follow at every tick
    EXPECT_FALSE(Box(1)->isChecked());
    EXPECT_TRUE(Box(2)->isChecked());
}

TEST_F(HardwareWindow, SerialReportsTickTheBoxesWhileTheWindowIsNormal) {
    HardwareUnits(2).Lines(8).PortType = 1;
    Load();
    EXPECT_EQ(pty.ReceiveUntil("\r"), "!C127");
    window->Restore();
    Units()->setCurrentIndex(1);
    pty.Send("!I4\r");
    ASSERT_TRUE(test::PtyBox::WaitFor([&] { return Box(3)->isChecked(); }));
    EXPECT_EQ(notes, std::vector<std::string>{"2/3 on"});
}

TEST_F(HardwareWindow, UnloadingClosesTheDevicesAndALoadStartsAfresh) {
    Load(true);
    window->hwTimer_Timer();
    int16_t line17 = 17;
    EXPECT_TRUE(SetHardwareLine(line17, 1));
    window->hwTimer_Timer();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 1);
    ASSERT_TRUE(window->Poller().SerialBox(2).PortOpen());

    window->Unload();
    EXPECT_FALSE(window->Loaded());
    EXPECT_EQ(card.OpenDevices(), 0u);
    EXPECT_EQ(HardwareUnits(1).DriverHandle, 0);
    EXPECT_FALSE(window->Poller().SerialBox(2).PortOpen());
    EXPECT_EQ(window->TrayIcon(), nullptr);
    EXPECT_FALSE(Timer()->isActive());

    // Loading again (as after the options dialog): every output off, every port written again.
    pty.ReceiveUntil("\r");
    window->Load();
    Timer()->stop();
    EXPECT_FALSE(HardwareUnits(1).Lines(17).State);
    card.clearCalls();
    window->hwTimer_Timer();
    EXPECT_EQ(card.BoardOf(0).outputs[0], 0);
    int writes = 0;
    for (const std::string& call : card.calls()) {
        // rfind with position 0 matches only at the start of the text, so this counts the calls
        // that begin with the name. Sixteen outputs at eight to a byte give two writes.
        writes += call.rfind("DioWritePortByte", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(writes, 2);
}

TEST_F(HardwareWindow, TheProgramsWindowIsLoadedByItsFirstRefresh) {
    frmHardwareManager& manager = HardwareManager();
    EXPECT_EQ(&HardwareManager(), &manager);
    EXPECT_FALSE(manager.Loaded());
    manager.RefreshDisplay();
    EXPECT_TRUE(manager.Loaded());
    // Destroys the window that manager refers to, so the reference must not be used after this.
    UnloadHardwareManager();
    EXPECT_EQ(card.OpenDevices(), 0u);
    EXPECT_FALSE(HardwareManager().Loaded());  // a fresh window after the unload
    // The check above made a new window by calling HardwareManager, so it is removed again before
    // the fixture's units and card go.
    UnloadHardwareManager();
}

}  // namespace
}  // namespace corvane
