// Tests of the Add Log wizard: its route of pages, the local and network choices, the folder
// check and the cancel rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "platform/msgbox.h"
#include "platform/vbstr.h"
#include "settings/DirectoryTables.h"
#include "settings/frmDirWizard.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::WriteFile;

constexpr const char* kExitQuestion = "Are you sure that you want to exit this wizard?";

// Builds the wizard first and then looks up its widgets by object name, so the declaration order
// matters: each pointer initialiser needs a finished wizard. The pointers belong to the wizard and
// end with it.
struct WizardFixture {
    frmDirWizard wizard;
    QPushButton* next = wizard.findChild<QPushButton*>("cmdNext");
    QPushButton* back = wizard.findChild<QPushButton*>("cmdBack");
    QPushButton* cancel = wizard.findChild<QPushButton*>("cmdCancel");
    QRadioButton* local = wizard.findChild<QRadioButton*>("optLocal");
    QRadioButton* remote = wizard.findChild<QRadioButton*>("optRemote");
    QComboBox* logs = wizard.findChild<QComboBox*>("cboLocalLogs");
    QLineEdit* path = wizard.findChild<QLineEdit*>("txtLogPath");

    using Table = std::vector<std::pair<std::string, std::string>>;
    explicit WizardFixture(const Table& table) {
        // The local log table is shared by the tests, so it is emptied before the rows go in;
        // otherwise rows of an earlier test would be listed here.
        LocalLogs() = {};
        // Row i of the table stands for log number i + 1, so the third row becomes log 3.
        for (size_t i = 0; i < table.size(); ++i) {
            LocalLogs().LocalLogNames[i] = table[i].first;
            LocalLogs().LocalLogDirPaths[i] = table[i].second;
        }
        ClearDirEntryBuffer();
        // Showing comes last because the wizard reads the table when it is shown, not when it is
        // constructed.
        wizard.show();
    }
    // A child widget counts as visible only while its window is, so this is false for any page
    // once the wizard has closed. The page must exist, since the lookup result is used unchecked.
    bool PageShown(int page) const {
        return wizard.findChild<QFrame*>(QStringLiteral("fraPage(%1)").arg(page))->isVisible();
    }
    // Trimmed, so blanks around the stored text play no part in the comparisons.
    std::string Name() const { return Trim(DirEntryBuffer().name); }
    std::string Location() const { return Trim(DirEntryBuffer().path); }
};

TEST(DirWizard, LocalLogsAreListedByNumberAndTheChosenOneIsHandedBack) {
    WizardFixture f(
        {{"Morning", "\\\\SRV\\Corvane\\Log1"}, {"No path", ""}, {"Night", "\\\\SRV\\Log3"}});
    EXPECT_TRUE(f.PageShown(0));
    EXPECT_FALSE(f.back->isEnabled());
    EXPECT_FALSE(f.local->isChecked());
    EXPECT_FALSE(f.remote->isChecked());
    // The middle row has no path and is left out, yet the numbers keep their gap: "Night" sits at
    // index 1 and still carries log number 3.
    ASSERT_EQ(f.logs->count(), 2);
    EXPECT_EQ(f.logs->itemText(1), "Night");
    EXPECT_EQ(f.logs->itemData(1).toInt(), 3);
    EXPECT_EQ(f.logs->currentIndex(), 0);

    // The local choice goes from page 0 to page 3 and then to the summary on page 2; page 1 is the
    // network page and is passed over.
    f.local->setChecked(true);
    f.next->click();
    EXPECT_TRUE(f.PageShown(3));
    EXPECT_FALSE(f.PageShown(0));
    f.logs->setCurrentIndex(1);
    f.next->click();
    EXPECT_TRUE(f.PageShown(2));
    EXPECT_EQ(f.next->text(), "Finish");
    EXPECT_EQ(f.wizard.findChild<QPlainTextEdit*>("Text1")->toPlainText(),
              "Summary\n\nLog Name:  Night\nLog Location:  \\\\SRV\\Log3");

    // Back to the list: the button reads Next again and the summary shows the new choice.
    f.back->click();
    EXPECT_TRUE(f.PageShown(3));
    EXPECT_EQ(f.next->text(), "Next  >>");
    f.logs->setCurrentIndex(0);
    f.next->click();
    // The buffer already holds the new choice before Finish is pressed: entering the summary fills
    // it.
    EXPECT_EQ(f.Name(), "Morning");
    f.next->click();  // Finish
    EXPECT_FALSE(f.wizard.isVisible());
    EXPECT_EQ(f.wizard.result(), QDialog::Accepted);
    EXPECT_EQ(f.Name(), "Morning");
    EXPECT_EQ(f.Location(), "\\\\SRV\\Corvane\\Log1");
}

TEST(DirWizard, WithoutLocalLogsTheNetworkPageChecksTheFolder) {
    test::TempDir dir;
    const std::string folder = dir.file("Log7");
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/Corvane.ini", "[General]\r\nName=Remote Seven\r\n");
    // An empty table leaves nothing to choose locally, so the local option is disabled and Next
    // can only lead to the network page.
    WizardFixture f({});
    EXPECT_FALSE(f.local->isEnabled());
    f.next->click();  // neither option selected: the network page
    EXPECT_TRUE(f.PageShown(1));
    EXPECT_TRUE(f.back->isEnabled());
    EXPECT_FALSE(f.next->isEnabled());

    f.path->setText(QString::fromStdString(folder + "  "));  // as typed: not found
    EXPECT_FALSE(f.next->isEnabled());
    // The folder exists but has no Corvane.ini directly in it, only one further down in Log7, so
    // existence alone does not enable Next.
    f.path->setText(QString::fromStdString(dir.path()));
    EXPECT_FALSE(f.next->isEnabled());

    std::string chosen = folder;
    // The chooser captures the variable by reference, so changing it later changes what the next
    // Browse returns. An empty string stands for a cancelled dialog.
    f.wizard.setFolderChooser([&](QWidget*) { return chosen; });
    f.wizard.findChild<QPushButton*>("cmdBrowse")->click();
    EXPECT_EQ(f.path->text().toStdString(), folder);
    EXPECT_EQ(f.wizard.findChild<QLabel*>("lblLogName")->text(), "Remote Seven");
    EXPECT_TRUE(f.next->isEnabled());
    chosen.clear();  // a cancelled folder dialog keeps the path and the name
    f.wizard.findChild<QPushButton*>("cmdBrowse")->click();
    EXPECT_EQ(f.path->text().toStdString(), folder);

    f.path->setText(QString::fromStdString("  " + folder));
    f.path->setText(QString::fromStdString(folder + " "));  // the check fails on the blank
    EXPECT_FALSE(f.next->isEnabled());
    // Typing the exact path again brings back the name from Corvane.ini and enables Next, which
    // the Enter key then needs.
    f.path->setText(QString::fromStdString(folder));
    QTest::keyClick(f.path, Qt::Key_Return);  // Enter works Next
    EXPECT_TRUE(f.PageShown(2));
    EXPECT_EQ(f.Name(), "Remote Seven");
    EXPECT_EQ(f.Location(), folder);
}

TEST(DirWizard, CancelRulesBeforeAndAfterASummary) {
    // This recorder stays alive to the end of the test. Once the second one exists, the boxes go
    // to that one, so the later blocks count only its boxes.
    MsgBoxRecorder no([](const MsgBoxRecord&) { return mb::No; });
    {
        WizardFixture f(WizardFixture::Table{{"Morning", "/srv/Log1"}});
        f.cancel->click();
        // Asserted rather than expected, because the next lines read the first box.
        ASSERT_EQ(no.boxes().size(), 1u);
        EXPECT_EQ(no.boxes()[0].prompt, kExitQuestion);
        EXPECT_EQ(no.boxes()[0].style, mb::YesNo | mb::DefaultButton2);
        EXPECT_TRUE(f.wizard.isVisible());
        // The key goes to a child widget, so it has to travel up to the dialog. The count is
        // running: one box from Cancel and one from Escape make 2.
        QTest::keyClick(f.logs, Qt::Key_Escape);  // Escape asks too
        EXPECT_EQ(no.boxes().size(), 2u);
        EXPECT_TRUE(f.wizard.isVisible());
    }
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    {
        WizardFixture f({});
        // Set after the fixture is built, since its constructor clears the buffer.
        DirEntryBuffer() = DirectoryRecord::Make("", "/kept");
        f.next->click();
        f.wizard.close();  // page 1, close box, Yes
        EXPECT_EQ(yes.boxes().size(), 1u);
        EXPECT_FALSE(f.wizard.isVisible());
        EXPECT_EQ(f.Name(), kDirWizardCancelled);
        EXPECT_EQ(f.Location(), "/kept");  // the location is left as it was
    }
    // The recorder outlives the blocks, so the box from the block above has to go before the empty
    // checks below.
    yes.clear();
    {
        WizardFixture f(WizardFixture::Table{{"Morning", "/srv/Log1"}});
        f.local->setChecked(true);
        f.next->click();
        // This click enters the summary. From then on the close box asks nothing, even after Back
        // has returned to page 3.
        f.next->click();
        f.back->click();
        f.wizard.close();  // after a summary the close box asks nothing and keeps the result
        EXPECT_TRUE(yes.boxes().empty());
        EXPECT_FALSE(f.wizard.isVisible());
        EXPECT_EQ(f.Name(), "Morning");
    }
    {
        WizardFixture f(WizardFixture::Table{{"Morning", "/srv/Log1"}});
        f.local->setChecked(true);
        f.next->click();
        f.next->click();
        f.cancel->click();  // Cancel on the summary closes at once with the marker
        EXPECT_TRUE(yes.boxes().empty());
        EXPECT_FALSE(f.wizard.isVisible());
        EXPECT_EQ(f.Name(), kDirWizardCancelled);
    }
}

TEST(DirWizard, EachShowingStartsAfresh) {
    WizardFixture f(WizardFixture::Table{{"Morning", "/srv/Log1"}});
    f.local->setChecked(true);
    f.next->click();
    f.next->click();
    // The third click is Finish, so the wizard has closed with a result before it is shown again.
    f.next->click();
    // Emptying the only path shows that the list is built anew at each showing: the same wizard
    // object now has no entry.
    LocalLogs().LocalLogDirPaths[0].clear();
    f.wizard.show();
    EXPECT_TRUE(f.PageShown(0));
    EXPECT_FALSE(f.PageShown(2));
    EXPECT_EQ(f.logs->count(), 0);
    EXPECT_FALSE(f.local->isEnabled());
    MsgBoxRecorder boxes;  // no summary in this run yet: the question comes back
    f.cancel->click();
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

}  // namespace
}  // namespace corvane
