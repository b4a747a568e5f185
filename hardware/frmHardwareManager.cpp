// The hardware manager window on Qt widgets, with its notification-area icon.
#include "hardware/frmHardwareManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>

#include "common/WindowHelpers.h"
#include "common/clsQVErr.h"
#include "hardware/HardwareAPI.h"
#include "platform/cp1252.h"
#include "platform/linetext.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Shorter than the flash phases of about 120 ms, so while the timer keeps pace each on and each
// off phase is met by at least one cycle.
constexpr int kPollMilliseconds = 100;
constexpr int kBoxesPerColumn = 16;
constexpr uint32_t kInputColour = 192;     // red 192
// The lowest byte of a colour is red and the next one green, so green 128 is 128 * 256 = 32768.
constexpr uint32_t kOutputColour = 32768;  // green 128
constexpr int16_t kTestPulseLine = 17;
constexpr int kEscape = 27;

// A line's box: tells the window after the operator released a mouse button over it (the tick
// then shows the operator's choice) or typed a character on it.
class HardwareBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;
    std::function<void()> operated;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class goes first because it flips the tick, and the callback reads the tick to
        // choose between on and off.
        QCheckBox::mouseReleaseEvent(event);
        if (operated) {
            operated();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        // Only keys that give a character above code 27 count, so Tab, Enter and Escape switch
        // nothing. The key still goes to the base class, and one it leaves unhandled travels on to
        // the window, where Escape minimises.
        if (!text.isEmpty() && text.at(0).unicode() > kEscape && operated) {
            operated();
        }
        QCheckBox::keyPressEvent(event);
    }
};

void SetTextColour(QWidget* widget, uint32_t colour) {
    QPalette palette = widget->palette();
    // Both text roles are set, so that labels and check boxes take the colour whichever of the two
    // the style draws with.
    palette.setColor(QPalette::WindowText, platform::ToQColor(colour));
    palette.setColor(QPalette::ButtonText, platform::ToQColor(colour));
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Returns a reference to the one shared pointer, so callers can set and clear it as well as read
// it. It is null until HardwareManager first creates the window and again after that window is
// destroyed.
frmHardwareManager*& TheWindow() {
    static frmHardwareManager* window = nullptr;
    return window;
}

}  // namespace

frmHardwareManager::frmHardwareManager(QWidget* parent)
    : QWidget(parent, Qt::Window),
      poller_(this),
      trayAvailable_(QSystemTrayIcon::isSystemTrayAvailable()) {
    setObjectName(QStringLiteral("frmHardwareManager"));
    setWindowTitle(QStringLiteral("Hardware Manager"));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    BuildControls();
}

frmHardwareManager::~frmHardwareManager() {
    // Clears the pointer only when it refers to this window, so destroying some other instance
    // leaves the shared one in place.
    if (TheWindow() == this) {
        TheWindow() = nullptr;
    }
    try {
        // Does nothing when closing the window has already released the devices. It matters when
        // the window is deleted while still loaded.
        UnloadDevices();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void frmHardwareManager::BuildControls() {
    comboCardNo_ = new QComboBox(this);
    comboCardNo_->setObjectName(QStringLiteral("comboCardNo"));
    // RefreshDisplay loads the window when it is not loaded yet, so code that fills this list must
    // block its signals.
    connect(comboCardNo_, &QComboBox::currentIndexChanged, this, [this] { RefreshDisplay(); });

    auto* top = new QHBoxLayout;
    top->addWidget(MakeLabel(this, "Label4", "Card:"));
    top->addWidget(comboCardNo_, 1);
    lblInput_ = MakeLabel(this, "lblInput", "Red=Input");
    SetTextColour(lblInput_, kInputColour);
    lblOutput_ = MakeLabel(this, "lblOutput", "Green=Output");
    SetTextColour(lblOutput_, kOutputColour);
    // A plain label has no click signal, so its mouse events are caught in eventFilter.
    lblOutput_->installEventFilter(this);
    top->addWidget(lblInput_);
    top->addWidget(lblOutput_);

    auto* grid = new QGridLayout;
    const char* headings[] = {"In/Out 1 to 16", "In/Out 17 to 32", "In/Out 33 to 48"};
    for (int column = 0; column < 3; ++column) {
        const std::string name = "Label" + std::to_string(column + 1);
        grid->addWidget(MakeLabel(this, name.c_str(), headings[column]), 0, column);
    }
    // One entry more than there are boxes, so that the index equals the line number. Entry 0 stays
    // null and must not be used.
    chkHardware_.assign(kHardwareBoxes + 1, nullptr);
    for (int16_t i = 1; i <= kHardwareBoxes; ++i) {
        auto* box = new HardwareBox(QStringLiteral("Hardware Item"), this);
        box->setObjectName(QStringLiteral("chkHardware(%1)").arg(i));
        box->operated = [this, i] { chkHardware_Operated(i); };
        // Row 0 holds the headings. Box 16 goes to row 16 of column 0, and box 17 to row 1 of
        // column 1.
        grid->addWidget(box, 1 + (i - 1) % kBoxesPerColumn, (i - 1) / kBoxesPerColumn);
        chkHardware_[i] = box;
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);

    hwTimer_ = new QTimer(this);
    hwTimer_->setObjectName(QStringLiteral("hwTimer"));
    hwTimer_->setInterval(kPollMilliseconds);
    connect(hwTimer_, &QTimer::timeout, this, [this] { hwTimer_Timer(); });

    mPopupSys_ = new QMenu(QStringLiteral("&SysTray"), this);
    mPopupSys_->setObjectName(QStringLiteral("mPopupSys"));
    QAction* restore = mPopupSys_->addAction(QStringLiteral("&Restore"));
    restore->setObjectName(QStringLiteral("mPopRestore"));
    connect(restore, &QAction::triggered, this, [this] { Restore(); });
}

void frmHardwareManager::Load() {
    if (loaded_) {
        return;
    }
    // Set before anything else, so that a RefreshDisplay arriving during the load does not start a
    // second one.
    loaded_ = true;
    unloading_ = false;
    bool usable = false;
    {
        // Clearing the list or adding its first item changes the current index, which would run
        // RefreshDisplay in the middle of the load.
        const QSignalBlocker quiet(comboCardNo_);
        comboCardNo_->clear();
    }
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        const std::string item =
            std::to_string(unit) + CardTypeCaption(HardwareUnits(unit).CardType);
        {
            const QSignalBlocker quiet(comboCardNo_);
            comboCardNo_->addItem(FromCp1252(item));
        }
        // OpenUnit stands on the left of the "or" so that it runs for each unit. The other way
        // round, the first usable unit would keep the later ones from being opened.
        usable = poller_.OpenUnit(unit) || usable;
    }
    show();
    // Made anew on each load, because UnloadDevices deletes it.
    trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
    trayIcon_->setObjectName(QStringLiteral("trayIcon"));
    trayIcon_->setToolTip(QString::fromLatin1(kHardwareManagerTip));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                    case QSystemTrayIcon::Trigger:
                        TrayIconMessage(traymsg::LeftButtonUp);
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        TrayIconMessage(traymsg::LeftButtonDoubleClick);
                        break;
                    case QSystemTrayIcon::Context:
                        TrayIconMessage(traymsg::RightButtonUp);
                        break;
                    default:
                        break;
                }
            });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon_->show();
    }
    Minimise();
    {
        // Selecting the first unit is kept quiet as well, so the display is built once, by the
        // call that follows.
        const QSignalBlocker quiet(comboCardNo_);
        comboCardNo_->setCurrentIndex(0);
    }
    RefreshDisplay();
    // Started last, so that no cycle runs while units are still being opened, and not at all when
    // no unit is usable.
    if (usable) {
        hwTimer_->start();
    }
}

void frmHardwareManager::Unload() {
    if (!loaded_) {
        return;
    }
    // Lets closeEvent tell this close from one by the operator. Without it the window would just
    // be minimised and its devices would stay open.
    unloading_ = true;
    close();
}

void frmHardwareManager::UnloadDevices() {
    if (!loaded_) {
        return;
    }
    // Cleared first, so that a second call, from the event processing below or from the
    // destructor, returns at once, and UpdateDisplay leaves the boxes alone.
    loaded_ = false;
    // Stopped before the pending events are processed, and these before the devices are closed, so
    // that no new timer tick starts a cycle on closed devices.
    hwTimer_->stop();
    QCoreApplication::processEvents();  // let pending messages run once
    poller_.CloseUnits();
    delete trayIcon_;
    trayIcon_ = nullptr;
}

void frmHardwareManager::closeEvent(QCloseEvent* event) {
    if (!unloading_) {
        // The operator cannot close the window: it only goes out of the way.
        event->ignore();
        Minimise();
        return;
    }
    UnloadDevices();
    unloading_ = false;
    event->accept();
}

void frmHardwareManager::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (isMinimized()) {
        if (trayAvailable_) {
            // Hidden only when there is a notification area to bring the window back from.
            // Otherwise it stays minimised in the ordinary way.
            hide();  // only the icon stays
        }
    } else {
        // The poll timer does not refresh the ticks while the window is minimised, so they are
        // brought up to date when its state changes back.
        UpdateDisplay();
    }
}

void frmHardwareManager::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isMinimized()) {
        UpdateDisplay();
    }
}

void frmHardwareManager::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Minimise();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmHardwareManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblOutput_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        SwitchLine(kTestPulseLine, 3);  // a one-second test pulse on the first card output
    }
    // The event is passed on rather than swallowed, so the label still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

void frmHardwareManager::Minimise() {
    // The state alone, not showMinimized: that shows the window again after the state change
    // has hidden it.
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

// Also false while the window is hidden or maximised. Polling and serial notifications refresh the
// ticks only while this is true.
bool frmHardwareManager::IsNormal() const {
    return isVisible() && (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0;
}

int16_t frmHardwareManager::UnitShown() const {
    const int index = comboCardNo_->currentIndex();
    // The list counts from 0 and units from 1, so index 2 is unit 3. With nothing selected the
    // index is -1 and the result 0, which callers take as nothing to do.
    return index >= 0 && index < kHardwareUnitCount ? static_cast<int16_t>(index + 1) : 0;
}

// Sets which boxes are visible and their captions and colours, but not their ticks. Those follow
// from UpdateDisplay, for instance at the next poll cycle.
void frmHardwareManager::RefreshDisplay() {
    if (!loaded_) {
        Load();
        return;  // the load shows unit 1 itself
    }
    const int16_t unit = UnitShown();
    if (unit == 0) {
        return;
    }
    const HardwareUnit& card = HardwareUnits(unit);
    for (int16_t i = 1; i <= kHardwareBoxes; ++i) {
        QCheckBox* box = chkHardware_[i];
        if (i > card.NumLines) {
            box->hide();
            continue;
        }
        const HardwareLine& line = card.Lines(i);
        std::string caption = Trim(ReplaceControlChars(line.Description));
        if (caption.empty()) {
            caption = "No description";
        }
        box->setText(FromCp1252(caption));
        box->show();
        SetTextColour(box, line.PortType == 0 ? kInputColour : kOutputColour);
    }
}

void frmHardwareManager::UpdateDisplay() {
    const int16_t unit = UnitShown();
    if (!loaded_ || unit == 0) {
        return;
    }
    const HardwareUnit& card = HardwareUnits(unit);
    // A unit may have more lines than there are boxes, and the cap keeps the index inside
    // chkHardware_.
    const int16_t lines = std::min<int16_t>(card.NumLines, kHardwareBoxes);
    for (int16_t i = 1; i <= lines; ++i) {
        // Setting the tick from code does not call operated, which only mouse and key events do,
        // so showing a state never switches the line.
        chkHardware_[i]->setChecked(card.Lines(i).State);
    }
}

void frmHardwareManager::hwTimer_Timer() {
    try {
        // PollCycle gives false when a cycle is already running, and the display is then left to
        // that outer cycle.
        if (poller_.PollCycle() && IsNormal()) {
            UpdateDisplay();
        }
    } catch (const std::exception& e) {
        qWarning("hardware manager: polling failed: %s", e.what());
    }
}

void frmHardwareManager::SerialReceived(int16_t /*unit*/) {
    if (IsNormal()) {
        UpdateDisplay();
    }
}

void frmHardwareManager::chkHardware_Operated(int16_t index) {
    const int16_t unit = UnitShown();
    if (unit == 0) {
        return;
    }
    // The tick already shows the operator's choice after a mouse click, so it is sent as it
    // stands: 1 for on, 0 for off.
    SwitchLine(HardwareLineId(unit, index), chkHardware_[index]->isChecked() ? 1 : 0);
}

void frmHardwareManager::SwitchLine(int16_t lineId, int32_t action) {
    try {
        SetHardwareLine(lineId, action);
    } catch (const VBError& e) {
        clsQVErr err;
        err.LoadFromErr(e);
        ReportError("switching I/O line " + std::to_string(lineId), err, false);
    }
}

void frmHardwareManager::TrayIconMessage(int32_t message) {
    switch (message) {
        case traymsg::LeftButtonUp:
        // A double click may be preceded by a single click message. Restoring twice leaves the
        // window as restoring once does.
        case traymsg::LeftButtonDoubleClick:
            Restore();
            break;
        case traymsg::RightButtonUp:
            raise();
            activateWindow();
            mPopupSys_->popup(QCursor::pos());
            break;
        default:
            break;
    }
}

void frmHardwareManager::Restore() {
    // Both flags are cleared so that IsNormal holds once the window is shown, and the ticks are
    // then refreshed by polling again.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // Needed because changeEvent may have hidden the window, and clearing the state flags alone
    // would not make it visible.
    show();
    raise();
    activateWindow();
}

frmHardwareManager& HardwareManager() {
    if (TheWindow() == nullptr) {
        // Created without a parent, so nothing else deletes it, and it lives until
        // UnloadHardwareManager. Its devices are not opened here but by Load.
        TheWindow() = new frmHardwareManager;
    }
    return *TheWindow();
}

void UnloadHardwareManager() {
    if (frmHardwareManager* window = TheWindow()) {
        // Unloading first closes the devices while the window is still whole. The destructor then
        // clears the shared pointer, so a second call finds null and does nothing.
        window->Unload();
        delete window;
    }
}

}  // namespace corvane
