// The wizard's server-level pages: welcome, log locations, log finished, directory locations and
// the last page before the finish.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/BrowseForFolder.h"
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "wizard/frmWizard.h"

namespace corvane {

// Builds the wizard's pages that concern the whole server and holds the code for entering and
// leaving them. BuildServerPages creates the widgets that the other methods use, so it has to run
// before them. With automatic paths, the base folder on the log locations page supplies the log
// paths and the directory file when that page is left. That page starts the first log and the log
// finished page starts further ones, both through numLogs_, currentPage_ and pageOrder_. The
// directory page can refuse to be left, and the last page changes the caption of the shared Next
// button.
void frmWizard::BuildServerPages() {
    QGroupBox* welcome = AddPage(page::Welcome, "Welcome", false);
    AddText(welcome,
            "This setup wizard will guide you through the process of configuring a Corvane v3 "
            "Server for the first time.");
    AddText(welcome, "The settings that you enter here can all be changed later on if necessary.");
    AddText(welcome, "Click Next to continue");
    static_cast<QVBoxLayout*>(welcome->layout())->addStretch(1);

    QGroupBox* locations = AddPage(page::LogLocations, "Log Locations", false);
    AddText(locations,
            "Do you want to manually assign each log a location on a disk or should Corvane "
            "assign them automatically?");
    // The two radio buttons share one parent, so Qt lets only one of them be checked at a time.
    // Neither is checked here.
    optManualLogPath_ =
        new QRadioButton(QStringLiteral("Assign each log path manually"), locations);
    optManualLogPath_->setObjectName(QStringLiteral("optManualLogPath"));
    optAutoLogPath_ = new QRadioButton(
        QStringLiteral("Allow Corvane to automatically assign log paths"), locations);
    optAutoLogPath_->setObjectName(QStringLiteral("optAutoLogPath"));
    locations->layout()->addWidget(optManualLogPath_);
    locations->layout()->addWidget(optAutoLogPath_);
    Label62_ = AddText(locations,
                       "Corvane has determined that the best place for your logs is:", "Label62");
    auto* baseRow = new QHBoxLayout;
    lblBaseLogPath_ = new QLabel(locations);
    lblBaseLogPath_->setObjectName(QStringLiteral("lblBaseLogPath"));
    cmdBasePathBrowse_ = new QPushButton(QStringLiteral("Browse"), locations);
    cmdBasePathBrowse_->setObjectName(QStringLiteral("cmdBasePathBrowse"));
    baseRow->addWidget(lblBaseLogPath_, 1);
    baseRow->addWidget(cmdBasePathBrowse_);
    static_cast<QVBoxLayout*>(locations->layout())->addLayout(baseRow);
    Label63_ = AddText(locations,
                       "You should normally accept this default.  If you need to change it then "
                       "click the browse button.",
                       "Label63");
    static_cast<QVBoxLayout*>(locations->layout())->addStretch(1);
    // The clicked signal comes from the user's clicks and not from setChecked, so code that checks
    // one of these buttons does not run the handlers.
    connect(optAutoLogPath_, &QRadioButton::clicked, this, [this] { optAutoLogPath_Click(); });
    connect(optManualLogPath_, &QRadioButton::clicked, this, [this] { optManualLogPath_Click(); });
    connect(cmdBasePathBrowse_, &QPushButton::clicked, this, [this] { cmdBasePathBrowse_Click(); });

    QGroupBox* finished = AddPage(page::LogFinished, "Log Finished", false);
    AddText(finished, "You have now completely configured a log.");
    AddText(finished,
            "If you want to setup another log then select the checkbox below to repeat the "
            "previous steps.");
    chkAnotherLog_ = new QCheckBox(QStringLiteral("Setup another log"), finished);
    chkAnotherLog_->setObjectName(QStringLiteral("chkAnotherLog"));
    finished->layout()->addWidget(chkAnotherLog_);
    static_cast<QVBoxLayout*>(finished->layout())->addStretch(1);

    QGroupBox* directory = AddPage(page::DirectoryLocations, "Directory Locations", false);
    AddText(directory,
            "You can now select a location in which to store the directory.  This location should "
            "be somewhere on your network that the client machines will have access to.");
    auto* dirRow = new QHBoxLayout;
    txtDirPath_ = new QLineEdit(directory);
    txtDirPath_->setObjectName(QStringLiteral("txtDirPath"));
    cmdBrowseDir_ = new QPushButton(QStringLiteral("Browse"), directory);
    cmdBrowseDir_->setObjectName(QStringLiteral("cmdBrowseDir"));
    dirRow->addWidget(txtDirPath_, 1);
    dirRow->addWidget(cmdBrowseDir_);
    static_cast<QVBoxLayout*>(directory->layout())->addLayout(dirRow);
    AddText(directory,
            "Corvane also creates default directory listings in the parent folder of each "
            "logpath.  To prevent these from being created, check the box belolw.");
    chkPreventDefaultDirs_ =
        new QCheckBox(QStringLiteral("Don't write default directories"), directory);
    chkPreventDefaultDirs_->setObjectName(QStringLiteral("chkPreventDefaultDirs"));
    directory->layout()->addWidget(chkPreventDefaultDirs_);
    static_cast<QVBoxLayout*>(directory->layout())->addStretch(1);
    connect(cmdBrowseDir_, &QPushButton::clicked, this, [this] { cmdBrowseDir_Click(); });

    QGroupBox* last = AddPage(page::WizardFinish, "Wizard Finish", false);
    // These four labels are kept in members because ShowWizardFinishPage rewrites or clears them
    // when the wizard was run for a single log.
    Label19_ = AddText(last, "Corvane server is now setup and ready to run.", "Label19");
    Label48_ = AddText(last,
                       "Each log has been assigned a sound card.  This has been done in order so "
                       "log 1 has the first sound card and so on.",
                       "Label48");
    Label38_ = AddText(last,
                       "As mentioned at the start, any of these settings can be altered from the "
                       "Corvane Server main window.  Hardware Device configuration and sound card "
                       "assignments are accessed from the Settings menu.  Log options can be "
                       "accessed from the Settings button on each log display.",
                       "Label38");
    Label39_ = AddText(last, "Click Finish to save your settings, and start Corvane", "Label39");
    static_cast<QVBoxLayout*>(last->layout())->addStretch(1);
}

// The data folder, where a user may create folders; the operator may browse elsewhere.
std::string frmWizard::FindBaseLogFolder() {
    return platform::DataFolder();
}

// The base folder is looked up only while the label is empty, so a folder picked with the Browse
// button is still there when the user returns to this page.
void frmWizard::ShowLogLocations(bool /*forward*/) {
    if (lblBaseLogPath_->text().isEmpty()) {
        // Both buttons are off while the folder is being looked up, and are turned on again below
        // whether or not the lookup ran.
        cmdBack_->setEnabled(false);
        cmdNext_->setEnabled(false);
        lblBaseLogPath_->setText(FromCp1252(FindBaseLogFolder()));
    }
    cmdBack_->setEnabled(true);
    cmdNext_->setEnabled(true);
    optAutoLogPath_->setFocus();
}

// Turns the choice on the page into settings, in either direction of travel. With automatic paths,
// the path fields are locked and the paths are worked out again on each leave, so a changed base
// folder takes effect and replaces the earlier paths.
void frmWizard::LeaveLogLocations(bool forward) {
    if (!optAutoLogPath_->isChecked()) {
        SetLogPathEditable(true);
    } else {
        SetLogPathEditable(false);
        const std::string base = ToCp1252(lblBaseLogPath_->text());
        // Every possible log gets its path now, not just those set up so far, so a log added later
        // from the log finished page already has one. Log 7, for example, gets the folder "log7"
        // under the base folder.
        for (int16_t i = 1; i <= kWizardMaxLogs; ++i) {
            Logs(i).Stream().setlogPath(platform::JoinPath(base, "log" + std::to_string(i)));
        }
        // This overwrites whatever the directory field held. With manual paths the field is left
        // as it was.
        txtDirPath_->setText(FromCp1252(platform::JoinPath(base, kDirectoryFileName)));
    }
    pageOrder_.Walk(
        0, [this](PageOrder::Node& node, int16_t selector) { pageOrder_ListWalk(node, selector); });
    // Only the first forward leave starts log 1. Once numLogs_ is above zero, coming back and
    // going forward again adds no second set of pages.
    if (numLogs_ == 0 && forward) {
        numLogs_ = 1;
        AddLogPages(false, currentPage_);
        Logs(1).setlogNum(1);
        AssignDefaultHWLines(1);
    }
}

// An empty result leaves the old folder in place. A new one changes only the label here; the log
// paths follow when LeaveLogLocations reads it.
void frmWizard::cmdBasePathBrowse_Click() {
    const std::string chosen = BrowseForFolder(this, "Select the path in which to place your logs",
                                               ToCp1252(lblBaseLogPath_->text()), true);
    if (!chosen.empty()) {
        lblBaseLogPath_->setText(FromCp1252(chosen));
    }
}

// Decides whether another log can be offered. The box is enabled afresh only when the page is
// reached going forward; going back, it keeps the state it had.
void frmWizard::ShowLogFinished(bool forward) {
    if (forward) {
        chkAnotherLog_->setEnabled(numLogs_ < kWizardMaxLogs);
    }
    if (chkAnotherLog_->isEnabled() && numLogs_ < kWizardMaxLogs) {
        chkAnotherLog_->setFocus();
    } else {
        // The box is cleared as well as disabled, because LeaveLogFinished looks at its check mark
        // and not at whether it is enabled.
        chkAnotherLog_->setEnabled(false);
        chkAnotherLog_->setChecked(false);
        cmdNext_->setFocus();
    }
}

// Either lets the user move on or begins the next log. Without a further log, going back raises
// the current log number by one and going forward leaves it alone.
void frmWizard::LeaveLogFinished(bool forward) {
    // The tables hold 25 logs: a further log is never begun beyond them.
    if (!chkAnotherLog_->isChecked() || numLogs_ >= kWizardMaxLogs) {
        if (!forward) {
            setCurrentLogNumber(static_cast<int16_t>(currentLogNumber_ + 1));
        }
        return;
    }
    // The count is raised first, and the new count is also the new log's number: with two logs set
    // up, m becomes 3.
    ++numLogs_;
    const int16_t m = numLogs_;
    AssignDefaultHWLines(m);
    // The finished page is hidden here because currentPage_ is about to point at another page.
    // AddLogPages then gets the page before this one as its position.
    fraStep_.at(page::LogFinished)->hide();
    currentPage_ = pageOrder_.Previous(currentPage_);
    AddLogPages(false, currentPage_);
    Logs(m).setlogNum(m);
}

// Returns whether the page may be left. Going back is always allowed, even with an unusable path
// in the field.
bool frmWizard::LeaveDirectoryLocations(bool forward) {
    if (!forward) {
        return true;
    }
    const std::string path = ToCp1252(txtDirPath_->text());
    // An empty path is refused before PathExists is asked, and a path that already exists is
    // refused too, so the name has to be a new one.
    bool usable = !path.empty() && !PathExists(path);
    if (usable) {
        // The name is tried out by opening and closing a directory file there. A VBError from
        // either call means the path cannot be used; other exceptions are not caught here.
        try {
            DirectoryFile file;
            file.Open(path);
            file.Close();
        } catch (const VBError&) {
            usable = false;
        }
    }
    if (!usable) {
        MsgBox("That filename is invalid", mb::OKOnly);
        return false;
    }
    return true;
}

void frmWizard::cmdBrowseDir_Click() {
    txtDirPath_->setText(
        FromCp1252(BrowseForFolder(this, "Select a location for the Directory List", "", false)));
}

// A setupLogNumber_ above zero means that one log was being set up, so the texts about the whole
// server are replaced or emptied. The texts are not put back here afterwards.
void frmWizard::ShowWizardFinishPage() {
    if (setupLogNumber_ > 0) {
        Label19_->setText(QStringLiteral("You have finished configuring a new log."));
        Label48_->clear();
        Label38_->clear();
        Label39_->setText(QStringLiteral("Click Finish to save the log and return to Corvane"));
    }
    cmdNext_->setText(QStringLiteral("Finish"));
    cmdNext_->setFocus();
}

// The Next button serves all pages, so its caption has to be restored or the page before would
// show "Finish".
void frmWizard::LeaveWizardFinishPage() {
    cmdNext_->setText(QStringLiteral("Next   >>"));
}

}  // namespace corvane
