// The log processor's start-up, pass schedule, messages and closing.
#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include "common/CopyDataLink.h"
#include "common/ProcessHelpers.h"
#include "common/TraceLog.h"
#include "common/progress.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "purgel/frmLogPath.h"
#include "tests/purgel/processor.h"

namespace corvane {
namespace {

using test::At;
using test::LabelText;
using test::LogFolder;
using test::Processor;

using StartUp = Processor;

// The list index and the log number are separate things here: the blank second folder leaves two
// logs, so item(2) is the log numbered 3, and the messages and labels use that number, not the
// index.
TEST_F(StartUp, EnabledLogsAreWorkedThroughInNumberOrderWithTheirOwnNumbers) {
    LogFolder one, three;
    WriteServerIni({one.path(), "", three.path()});
    auto form = Start();
    ASSERT_EQ(form->LogList().Count(), 2);
    EXPECT_EQ(form->LogList().item(1)->Stream().logPath(), one.path());
    EXPECT_EQ(form->LogList().item(2)->Stream().logPath(), three.path());
    // The total bar counts the logs that are worked, 2 here, and not the three folder entries in
    // the settings.
    EXPECT_EQ(form->findChild<PassProgressBar*>("prgTotal")->maximum(), 2);
    // A log folder without a log settings file names the log "log" and its number.
    EXPECT_EQ(LabelText(*form, "lblCurrentLog"), "log1");
    EXPECT_TRUE(form->FirstPass());
    EXPECT_TRUE(form->PrepareListsTimer()->isActive());
    // The first ACTIVE message goes out during start-up itself, before the lists timer has fired.
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1"}));

    // Ending one log moves the form straight on to the next: ACTIVE3 is sent and the label changes
    // while the total bar rises by one.
    RunLog(*form);
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1", "ACTIVE3"}));
    EXPECT_EQ(LabelText(*form, "lblCurrentLog"), "log3");
    EXPECT_EQ(test::BarValue(*form, "prgTotal"), 1.0);

    RunLog(*form);
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1", "ACTIVE3", "IDLE"}));
    EXPECT_EQ(LabelText(*form, "lblCurrentLog"), "Processing Complete");
    EXPECT_EQ(LabelText(*form, "lblCurrentFile"), "");
    EXPECT_EQ(test::BarValue(*form, "prgTotal"), 2.0);
    // The first-pass flag drops only when the last log is done. From here the wait timer alone
    // drives the form, and the process timer must be off.
    EXPECT_FALSE(form->FirstPass());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(form->WaitTimer()->isActive());
    EXPECT_FALSE(form->ProcessTimer()->isActive());
}

// A bad value costs the log that one setting and not its place in the list: ChannelMode 7 is
// replaced by 2, and log 2 is still listed between its neighbours.
TEST_F(StartUp, ALogWithAValueItCannotUseInItsSectionIsProcessed) {
    LogFolder one, two, three;
    WriteServerIni({one.path(), two.path(), three.path()});
    platform::WritePrivateProfileString("Log2", "ChannelMode", "7", ServerIni());
    auto form = Start();
    ASSERT_EQ(form->LogList().Count(), 3);
    for (int16_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(form->LogList().item(n)->Stream().logNum(), n);
    }
    EXPECT_EQ(form->LogList().item(2)->Stream().ChannelMode(), 2);
    // The server tells the value it passes over; the hourly reload does not repeat it.
    for (const std::string& line : ServerLogLines(two)) {
        EXPECT_EQ(line.find("Passed over"), std::string::npos) << line;
    }
    // Items count from 1. An index on either side of 1 to 3 gives a null pointer and does not
    // throw.
    EXPECT_EQ(form->LogList().item(0), nullptr);
    EXPECT_EQ(form->LogList().item(4), nullptr);
}

// Exercises the list on its own, without a form. Add takes ownership of the log and uses its name
// as the key unless a key is passed with it.
TEST(LogList, KeysAreTheLogsNamesAndUnique) {
    clsLogList list;
    auto first = std::make_unique<clsLog>();
    first->setName("Studio");
    list.Add(std::move(first));
    auto second = std::make_unique<clsLog>();
    second->setName("Studio");
    // Add must throw here. If it returned, ADD_FAILURE would report it, and the count below shows
    // that the refused log left the list as it was.
    try {
        list.Add(std::move(second));
        ADD_FAILURE() << "a second log of the same name was added";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, kDuplicateKeyError);
    }
    EXPECT_EQ(list.Count(), 1);
    auto third = std::make_unique<clsLog>();
    third->setName("Studio");
    // An explicit key lets two logs share a name, because only the key has to be unique.
    list.Add(std::move(third), "Studio (2)");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.HasKey("Studio (2)"));
    const std::unique_ptr<clsLogList> copy = list.Copy();
    ASSERT_EQ(copy->Count(), 2);
    // Copy makes new log objects: the pointers differ, while order, names and explicit keys carry
    // over. Changing a log in the copy therefore leaves the original's log alone.
    EXPECT_NE(copy->item(1), list.item(1));
    EXPECT_EQ(copy->item(2)->Name(), "Studio");
    EXPECT_TRUE(copy->HasKey("Studio (2)"));
    clsLog other;
    other.setName("Booth");
    // Insert takes a reference and stores a log of its own, so the caller keeps `other`, which may
    // go out of scope without harming the list.
    list.Insert(other);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_NE(list.item(3), &other);
    EXPECT_EQ(list.item(3)->Name(), "Booth");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(StartUp, WithoutLogsItWaitsMinimised) {
    WriteServerIni({"", ""});
    // The switch is split from the path: ServerIni() below returns the path alone, and the trace
    // level becomes -1.
    auto form = Start(ServerIni() + " /DEBUG");
    EXPECT_EQ(TraceLevel(), -1);
    // The trace level belongs to the process and not to the form, so it is put back or it would
    // carry over into whatever runs next.
    SetTraceLevel(0);
    EXPECT_EQ(form->ServerIni(), ServerIni());
    EXPECT_EQ(LabelText(*form, "lblCurrentLog"), "No Logs Found");
    EXPECT_EQ(form->HeightTwips(), frmProcessLogs::kListsHeight);
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(form->WaitTimer()->isActive());
    // Without logs there is no pass, so neither ACTIVE nor IDLE is sent at start-up.
    EXPECT_TRUE(sent.empty());

    // "/DEBUG" alone is the path: no file of that name, no logs.
    auto other = Start("/DEBUG");
    SetTraceLevel(0);
    EXPECT_EQ(other->ServerIni(), "/DEBUG");
    EXPECT_EQ(LabelText(*other, "lblCurrentLog"), "No Logs Found");
}

// A real process stands in for the other instance, since the check looks for a running program by
// folder and name. The form that is refused must leave no trace on the one at work.
TEST_F(StartUp, ASecondInstanceEndsAtOnceAndSendsNothing) {
    LogFolder log;
    WriteServerIni({log.path()});
    auto running = Start();  // the instance at work
    // Drops the ACTIVE1 of the running form, so whatever is in the record at the end came from the
    // refused one.
    sent.clear();
    // A program file named like the processor, running from the folder the check looks in.
    const std::string twin = programFolder.file("purgel");
    ASSERT_TRUE(std::filesystem::copy_file("/bin/sleep", twin));
    ProcessInformation info;
    // The argument makes the copied program sleep for 30 seconds, long enough for the check.
    // NoWait returns at once, and the process id in `info` is needed to end it afterwards.
    ASSERT_EQ(RunProgramAndWait(twin, {"30"}, 0, waitmode::NoWait, 0, false, info, 0), 1);
    // The new process may take a moment to be found under its name, so this polls for up to 200 x
    // 5 ms, about one second.
    for (int i = 0; i < 200 && FindProcessByName(programFolder.path(), "purgel", false) == 0; ++i) {
        QThread::msleep(5);
    }
    {
        // The inner block destroys the refused form before SHUTDOWN is sent below, so the test
        // also covers what its destruction does to the shared caption.
        frmProcessLogs form;
        frmProcessLogs::StartOptions options;
        options.commandLine = ServerIni();
        options.programFolder = programFolder.path();
        EXPECT_FALSE(form.Form_Load(options));
        EXPECT_TRUE(form.Unloaded());
        // The settings name one log, so an empty list shows that the form gave up before loading
        // any.
        EXPECT_EQ(form.LogList().Count(), 0);
    }
    ::kill(info.dwProcessId, SIGKILL);
    EXPECT_TRUE(sent.empty());
    // The refused instance left the window's caption to the one at work.
    SendCopyDataString(0, kProcessorCaption, "SHUTDOWN", 0);
    EXPECT_TRUE(running->ShutdownRequested());
}

// Answers each showing of the path dialog in turn: a text and OK, or Cancel ("" text).
void AnswerPathDialogs(std::vector<std::string> answers, std::vector<std::string>& shownTexts) {
    // The timer must be queued before the dialog opens, because showing a modal dialog blocks the
    // caller and only its event loop can run this. `answers` is copied into the lambda, but
    // `shownTexts` is held by reference and must outlive the last answer.
    QTimer::singleShot(0, [answers, &shownTexts]() mutable {
        auto* dialog = dynamic_cast<frmLogPath*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            AnswerPathDialogs(answers, shownTexts);  // not up yet
            return;
        }
        // Recorded before the answer is typed, so it holds what the dialog offered.
        shownTexts.push_back(dialog->windowTitle().toStdString() + "|" + dialog->Text());
        const std::string answer = answers.front();
        answers.erase(answers.begin());
        if (answer.empty()) {
            dialog->cmdCancel_Click();
        } else {
            dialog->setText(answer);
            dialog->cmdOK_Click();
        }
        // The next answer is queued only while one is left, which also keeps front() above from
        // meeting an empty vector. A showing beyond the last answer would stay open, so tests give
        // one answer for each showing they expect.
        if (!answers.empty()) {
            AnswerPathDialogs(answers, shownTexts);
        }
    });
}

TEST_F(StartUp, WithoutAPathTheDialogAsksUntilAFileIsNamed) {
    LogFolder log;
    WriteServerIni({log.path()});
    std::vector<std::string> shown;
    // A folder and a missing file are each refused with a critical box, and the third answer is
    // accepted. That makes three showings but only two error boxes.
    AnswerPathDialogs({log.path(), "/no/such/halvard.ini", ServerIni()}, shown);
    MsgBoxRecorder boxes([](const MsgBoxRecord& box) {
        return box.prompt == "Do you want to run at Turbolane(TM)?" ? mb::Yes : mb::OK;
    });
    // A command line of blanks counts as no path.
    auto form = Start("   ");
    EXPECT_EQ(form->ServerIni(), ServerIni());
    const std::string offered = "Select the halvard.ini to use|" + settings.file("halvard.ini");
    // Each showing offers the same default path again and not the answer just refused.
    EXPECT_EQ(shown, (std::vector<std::string>{offered, offered, offered}));
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "This folder does not contain a valid logs file!");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Critical);
    EXPECT_EQ(boxes.boxes()[1].prompt, "This folder does not contain a valid logs file!");
    EXPECT_EQ(boxes.boxes()[2].style, mb::Question | mb::YesNo);
    // The Yes given to the third box is what sets this interval.
    EXPECT_EQ(form->ProcessTimer()->interval(), 1);  // fast mode
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1"}));
}

TEST_F(StartUp, CancellingThePathDialogEndsTheProgram) {
    std::vector<std::string> shown;
    AnswerPathDialogs({""}, shown);
    frmProcessLogs form;
    frmProcessLogs::StartOptions options;
    options.programFolder = programFolder.path();
    // Form_Load is called directly because its false result is the point. Unlike a refused second
    // instance, a cancelled start does send IDLE.
    EXPECT_FALSE(form.Form_Load(options));
    EXPECT_TRUE(form.Unloaded());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(sent, (std::vector<std::string>{"IDLE"}));
}

// The first pass belongs to hour 10, so the next needs both a later hour and a minute of at least
// 5.
TEST_F(StartUp, APassBeginsEachLaterHourOnceTheStartMinuteHasCome) {
    LogFolder log;
    WriteServerIni({log.path()});
    SetStartMinute("5");
    auto form = Start();  // 10:50
    RunPass(*form);
    ASSERT_EQ(sent, (std::vector<std::string>{"ACTIVE1", "IDLE"}));
    struct Tick {
        double at;
        bool begins;
    };
    // 10:59:59 is past minute 5 but still in the hour already worked; 11:00 and 11:04:59 are in a
    // new hour but too early; 11:05 meets both conditions.
    const Tick ticks[] = {
        {At(10, 59, 59), false}, {At(11, 0), false}, {At(11, 4, 59), false}, {At(11, 5), true}};
    for (const Tick& t : ticks) {
        clock.Set(test::kToday, t.at);
        form->tmrWait_Timer();
        // The two timers swap roles: a tick either leaves the wait timer running or stops it and
        // starts the lists timer.
        EXPECT_EQ(form->PrepareListsTimer()->isActive(), t.begins) << t.at;
        EXPECT_EQ(form->WaitTimer()->isActive(), !t.begins) << t.at;
    }
    EXPECT_EQ(form->LastPassHour(), 11);
    EXPECT_EQ(sent.back(), "ACTIVE1");
    RunPass(*form);
    EXPECT_EQ(sent.back(), "IDLE");

    // A pass that ends after the start minute of the next hour: the next begins at the first tick.
    clock.Set(test::kToday, At(12, 30));
    form->tmrWait_Timer();
    EXPECT_TRUE(form->PrepareListsTimer()->isActive());
}

TEST_F(StartUp, LogsThatAppearLaterAreWorkedInTheNextHourInTheRestoredWindow) {
    WriteServerIni({});
    auto form = Start();
    EXPECT_TRUE(form->isMinimized());
    LogFolder log;
    WriteServerIni({log.path()});
    // The start without logs still counts as hour 10's turn, so the new log is not picked up at
    // 10:59 but at 11:00.
    clock.Set(test::kToday, At(10, 59));
    form->tmrWait_Timer();
    EXPECT_TRUE(form->WaitTimer()->isActive());
    clock.Set(test::kToday, At(11, 0));
    form->tmrWait_Timer();
    EXPECT_TRUE(form->PrepareListsTimer()->isActive());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->HeightTwips(), frmProcessLogs::kFullHeight);
    EXPECT_TRUE(form->AutoSize());
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1"}));
    EXPECT_FALSE(form->FirstPass());
}

TEST_F(StartUp, AStartMinuteOutside0To59CountsAsMissingWhichIsMinute0) {
    LogFolder log;
    WriteServerIni({log.path()});
    struct Case {
        const char* minute;  // nullptr: no key
        double at;
        bool begins;
    };
    // 60 is the first value out of range, 59 the last one in it, and 99999999999 does not fit in
    // 32 bits. For 59, one tick just before the minute and one on it show that the value is used
    // as given.
    const Case cases[] = {{"60", At(11, 0), true},          {"75", At(11, 0), true},
                          {"99999999999", At(11, 0), true}, {"-5", At(11, 0), true},
                          {nullptr, At(11, 0), true},       {"", At(11, 0), true},
                          {"59", At(11, 58, 59), false},    {"59", At(11, 59), true}};
    for (const Case& c : cases) {
        // Each case goes back to 10:50, so its start-up pass belongs to hour 10 and 11:00 is a new
        // hour.
        clock.Set(test::kToday, At(10, 50));
        if (c.minute != nullptr) {
            SetStartMinute(c.minute);
        } else {
            // The settings file is shared by all the cases, so the value of the case before would
            // otherwise still be there.
            platform::DeletePrivateProfileKey("General", "PurgelStart", ServerIni());
        }
        auto form = Start();
        RunPass(*form);
        clock.Set(test::kToday, c.at);
        form->tmrWait_Timer();
        EXPECT_EQ(form->PrepareListsTimer()->isActive(), c.begins) << (c.minute ? c.minute : "-");
        form->Unload();
    }
}

TEST_F(StartUp, ShutdownWhileIdleClosesAtTheNextTick) {
    WriteServerIni({});
    auto form = Start();
    EXPECT_EQ(SendCopyDataString(0, kProcessorCaption, "shutdown", 0), 0);
    EXPECT_FALSE(form->ShutdownRequested());  // case counts
    SendCopyDataString(0, kProcessorCaption, "SHUTDOWN", 0);
    EXPECT_TRUE(form->ShutdownRequested());
    // The message only sets a flag; the form closes itself in the next wait tick.
    EXPECT_FALSE(form->Unloaded());
    form->tmrWait_Timer();
    EXPECT_TRUE(form->Unloaded());
    // This IDLE comes from the closing, as a start without logs sends none.
    EXPECT_EQ(sent, (std::vector<std::string>{"IDLE"}));
}

TEST_F(StartUp, ShutdownDuringAPassLetsThePassFinishEveryLog) {
    LogFolder one, two;
    WriteServerIni({one.path(), two.path()});
    auto form = Start();
    // Runs the lists step first, so that the request arrives in the middle of a pass.
    form->tmrPrepareLists_Timer();
    SendCopyDataString(0, kProcessorCaption, "SHUTDOWN", 0);
    RunPass(*form);
    EXPECT_FALSE(form->Unloaded());
    EXPECT_EQ(sent, (std::vector<std::string>{"ACTIVE1", "ACTIVE2", "IDLE"}));
    form->tmrWait_Timer();
    EXPECT_TRUE(form->Unloaded());
    EXPECT_EQ(sent.back(), "IDLE");
}

// Form_QueryUnload returns true to refuse a close. A refusal is not lost: it sets CloseAfterFile
// and shows a notice window.
TEST_F(StartUp, TheOperatorsCloseWaitsOnlyWhileAStepRuns) {
    WriteServerIni({});
    auto idle = Start();
    EXPECT_FALSE(idle->Form_QueryUnload(frmProcessLogs::vbFormControlMenu));
    idle->close();
    EXPECT_TRUE(idle->Unloaded());
    EXPECT_EQ(sent, (std::vector<std::string>{"IDLE"}));

    auto busy = Start();
    busy->ProcessTimer()->start();  // as while a log is archived
    EXPECT_TRUE(busy->Form_QueryUnload(frmProcessLogs::vbFormControlMenu));
    EXPECT_TRUE(busy->CloseAfterFile());
    ASSERT_NE(busy->ProgressWindow(), nullptr);
    EXPECT_TRUE(busy->ProgressWindow()->isVisible());
    EXPECT_EQ(busy->ProgressWindow()->BarColour(), 0xFF0000u);
    EXPECT_TRUE(busy->ProgressWindow()->FixedColourBar());
    EXPECT_FALSE(busy->ProgressWindow()->CancelOption());
    const auto* caption = busy->ProgressWindow()->findChild<QLabel*>("lblCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(),
              "The Log Processor will be closed end the end of the current file.");
    // A close asked for by the code itself goes through even while the process timer runs.
    EXPECT_FALSE(busy->Form_QueryUnload(frmProcessLogs::vbFormCode));
}

TEST_F(StartUp, TheWindowHeightFollowsTheArchivingState) {
    LogFolder log;
    WriteServerIni({log.path()});
    auto form = Start();
    RunPass(*form);
    // The end of the pass left the window minimised, so it is restored before its size is tested.
    form->showNormal();
    EXPECT_TRUE(form->AutoSize());
    // The height asked for is overruled in both resizes: the form picks the lists height or the
    // full height by whether the process timer is active.
    form->resize(form->width(), 500);
    EXPECT_EQ(form->HeightTwips(), frmProcessLogs::kListsHeight);
    form->ProcessTimer()->start();
    form->resize(form->width(), 100);
    EXPECT_EQ(form->HeightTwips(), frmProcessLogs::kFullHeight);
    form->ProcessTimer()->stop();
}

}  // namespace
}  // namespace corvane
