// The log processor's work on one log: the expiry lists from the event files, the deletions, and
// the archiving of due audio in ticks, then the hand-over to the next log or the end of the pass.
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <algorithm>

#include "common/FileHelpers.h"
#include "common/TimeRecord.h"
#include "common/TraceLog.h"
#include "common/progress.h"
#include "logengine/PassedOverValues.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "purgel/ArchiveConversion.h"
#include "purgel/ExpiredFiles.h"
#include "purgel/HourFiles.h"
#include "purgel/frmProcessLogs.h"

namespace corvane {

namespace {

using platform::JoinPath;

// Takes one log through its turn in timer ticks. The tmrPrepareLists ticks read the event files
// one at a time and sort the due hours into three list widgets, the work queues of the later
// steps. The tick that finds no further file runs the deletions and starts tmrProcess, whose ticks
// convert the due audio a few chunks at a time. Between ticks the position is held in members such
// as sInfFile, bMoreFiles and conversion_, and tickDepth_ keeps one tick from starting inside
// another. EndOfRun moves on to the next log or, after the last, starts the wait timer.
std::string EntryAt(const QListWidget* list, int32_t index) {
    const QListWidgetItem* item = index >= 0 && index < list->count() ? list->item(index) : nullptr;
    return item != nullptr ? item->text().toStdString() : std::string();
}

void AddEntry(QListWidget* list, const std::string& entry) {
    list->addItem(QString::fromStdString(entry));
}

// Removes all rows with this text, duplicates included. takeItem hands the row over to the caller,
// so it is deleted here; the index stays put after a removal because the next row has slid into
// its place.
void RemoveEntries(QListWidget* list, const std::string& entry) {
    const QString text = QString::fromStdString(entry);
    for (int i = 0; i < list->count();) {
        if (list->item(i)->text() == text) {
            delete list->takeItem(i);
        } else {
            ++i;
        }
    }
    list->update();
}

// A count of segments as the 16-bit field holds it.
int32_t SegmentCount(int32_t value) {
    // A negative count becomes 0 and one above 32767 becomes 32767, so no event file can lower the
    // running total it is added to.
    return std::clamp<int32_t>(value, 0, INT16_MAX);
}

}  // namespace

// ---- Expiry lists
// --------------------------------------------------------------------------------

void frmProcessLogs::tmrPrepareLists_Timer() {
    // The steps yield to the message loop, where this timer can fire again; a depth above zero
    // means a step is still under way, and the tick is dropped.
    if (tickDepth_ > 0 || unloaded_) {
        return;
    }
    TickGuard guard(*this);
    GuardedStep("tmrPrepareLists_Timer", [this] { PrepareListsTick(); });
}

void frmProcessLogs::PrepareListsTick() {
    clsLog* log = CurrentLogObject();
    if (log == nullptr) {
        tmrPrepareLists->stop();
        return;
    }
    const std::string folder = log->Stream().logPath();
    const int16_t segments = log->NumLogSegmentsPerHour();
    // The first tick for a log empties what the log before it left behind. bListsStarted is set
    // before the scan, so a scan that fails is not begun again on the next tick: sInfFile is then
    // still empty and this same tick goes on to FinishLists.
    if (!bListsStarted) {
        ServerLog("Preparing Delete/Archive lists");
        lblCurrentFile->setText("Preparing Lists ...");
        prgFile->SetValue(0);
        prgLog->SetValue(0);
        ListDeleteData->clear();
        listDeleteAudio->clear();
        listArchiveAudio->clear();
        lArchiveFileTotal = 0;
        lInfDone = 0;
        bListsStarted = true;
        GuardedStep("StartEventFileScan", [&] { StartEventFileScan(folder); });
    }
    if (!sInfFile.empty()) {
        // A file that fails to be read counts as one without keys; the scan goes on.
        GuardedStep("ReadEventFile", [&] { ReadEventFile(folder, segments); });
        lInfDone += 1;
        // lInfDone is at least 1 here, so the test also keeps the divisor above zero.
        if (lInfDone <= lInfTotal) {
            prgLog->SetValue(25.0 * RoundHalfEven(static_cast<double>(lInfDone) / lInfTotal));
        }
        Yield();
        sInfFile = infNext_ < infFiles_.size() ? infFiles_[infNext_++] : std::string();
    } else {
        FinishLists(segments);
    }
}

// Fills infFiles_ and takes its first name into sInfFile. An unusable log folder leaves the list
// empty, which sends the tick straight on to FinishLists, so the log's turn still runs to its end.
void frmProcessLogs::StartEventFileScan(const std::string& logFolder) {
    infFiles_.clear();
    infNext_ = 0;
    sInfFile.clear();
    lInfTotal = 0;
    const std::string data = JoinPath(logFolder, "DATA");
    if (!IsUsableLogFolder(logFolder)) {
        TraceLog("tmrPrepareLists: the log folder cannot be used: '" + logFolder + "'", 1);
    } else if (const int err = ListPlainFiles(logFolder, data, "*.INF", infFiles_)) {
        TraceLog("tmrPrepareLists: no scan of " + data + ": error " + std::to_string(err), 1);
        ServerLog("Cannot read the event files " + std::to_string(ErrnoToVbError(err, true)));
    }
    lInfTotal = static_cast<int32_t>(infFiles_.size());
    sInfFile = infNext_ < infFiles_.size() ? infFiles_[infNext_++] : std::string();
}

// Puts the hour of one event file on each list whose date is due. The three tests are independent,
// so one hour can stand on several lists; the deletion steps sort that out later by taking a
// deleted hour off the archive list.
void frmProcessLogs::ReadEventFile(const std::string& logFolder, int16_t segmentsPerHour) {
    const std::string entry = EventFileEntry(sInfFile);
    if (entry.empty()) {
        // No pattern is ever made from a name that is not the system's own.
        ServerLog("Event file name not recognised, skipped " + sInfFile);
        return;
    }
    const std::string path = JoinPath(JoinPath(logFolder, "DATA"), sInfFile);
    // The qualified name picks the free function; the unqualified one would find this method.
    const EventFileDates dates = corvane::ReadEventFile(path, segmentsPerHour);
    for (const std::string& key : dates.passedOver) {
        // Once for as long as the program runs, not at every hourly pass.
        const std::string line = PassedOverValueLine(path, "[Actiondates] " + key);
        if (passedOver_.FirstTime(line)) {
            ServerLog(line);
        }
    }
    // The clock is read once per event file, so its three dates are held against the same moment.
    const TimeRecord now = DateToTimeRecord(platform::Now().Serial());
    if (IsDue(dates.deleteAudioAt, now)) {
        AddEntry(listDeleteAudio, entry);
    }
    if (IsDue(dates.archiveAudioAt, now)) {
        AddEntry(listArchiveAudio, entry);
        // The total of segments is what FinishFile measures its progress against: two due hours of
        // 12 segments each give 24.
        lArchiveFileTotal += SegmentCount(dates.numSegs);
    }
    if (IsDue(dates.deleteDataAt, now)) {
        AddEntry(ListDeleteData, entry);
    }
}

// Ends the list phase and runs the steps in a fixed order: data deletions, audio deletions, then
// archiving. Both deletions take their hours off the archive list, so no time goes into converting
// audio that has just been deleted.
void frmProcessLogs::FinishLists(int16_t segmentsPerHour) {
    tmrPrepareLists->stop();
    bListsStarted = false;
    // With no segments counted for archiving, the total is estimated from the audio deletions: 3
    // entries at 12 segments an hour give 36. It is taken before the deletions, which shorten that
    // list.
    if (lArchiveFileTotal == 0) {
        lArchiveFileTotal = listDeleteAudio->count() * static_cast<int32_t>(segmentsPerHour);
    }
    ServerLog("Finished Preparing Delete/Archive lists");
    prgLog->SetValue(5);
    // Each step runs even when one before it failed, so that the log's turn always reaches its
    // archive run and the pass its end.
    GuardedStep("PerformDataDeleteLists", [this] { PerformDataDeleteLists(); });
    GuardedStep("PerformAudioDeleteLists", [this] { PerformAudioDeleteLists(); });
    PerformAudioArchiveLists();
}

// ---- Deletions
// -----------------------------------------------------------------------------------

void frmProcessLogs::PerformDataDeleteLists() {
    // Nests inside the tick's own guard and also covers a direct call, since the method is public
    // and yields in its loop.
    TickGuard guard(*this);
    TraceLogEx("Start PerformDataDeleteLists", 5, trace::Indent);
    const clsLog* log = CurrentLogObject();
    ServerLog("Deleting Expired Logs");
    prgFile->SetValue(0);
    // The count is fixed at the start: j counts the attempts while i is the row to look at. A
    // deleted entry leaves its row to the next one, and a failed entry stays and is stepped over.
    // With A, B, C and B failing, i is 0 for A, 0 for B and 1 for C.
    const int32_t n = ListDeleteData->count();
    int32_t i = 0;
    const ServerLogLine line = [this](const std::string& text) { ServerLog(text); };
    for (int32_t j = 1; j <= n; ++j) {
        // A position past the end (entries removed meanwhile) reads empty and is passed over.
        const std::string entry = EntryAt(ListDeleteData, i);
        // The audio goes first, and the data is tried after it has succeeded. When the audio
        // fails, the hour keeps its data and its place in the list; when just the data fails, the
        // hour has already left the audio lists.
        if (log != nullptr && IsSegmentBaseName(entry) &&
            DeleteLogAudio(log->Stream().logPath(), log->IsV2Log(), entry, line)) {
            RemoveItemFromAudioLists(entry);
            if (DeleteLogData(log->Stream().logPath(), entry, line, [this] { Yield(); })) {
                RemoveItemFromDataLists(entry);
            } else {
                ++i;
            }
        } else {
            ++i;
        }
        // Shows the entry about to be handled, on a scale that ends at 40: after the first of 4
        // entries the bar stands at 2 / 4 * 15 + 25 = 32.5. The last entry moves nothing.
        if (j + 1 <= n) {
            prgFile->SetValue(static_cast<double>(j + 1) / n * 15.0 + 25.0);
        }
        Yield();
    }
    prgLog->SetValue(10);
    ServerLog("Finished Deleting Expired Logs");
    TraceLogEx("End PerformDataDeleteLists", 5, trace::Outdent);
}

// Walks its list as PerformDataDeleteLists does, with j for attempts and i for the row, but
// removes the audio alone and leaves the hour's data in place.
void frmProcessLogs::PerformAudioDeleteLists() {
    TickGuard guard(*this);
    TraceLogEx("Start PerformAudioDeleteLists", 5, trace::Indent);
    const clsLog* log = CurrentLogObject();
    ServerLog("Deleting Expired Audio");
    prgFile->SetValue(0);
    const int32_t n = listDeleteAudio->count();
    int32_t i = 0;
    const ServerLogLine line = [this](const std::string& text) { ServerLog(text); };
    for (int32_t j = 1; j <= n; ++j) {
        const std::string entry = EntryAt(listDeleteAudio, i);
        if (log != nullptr && IsSegmentBaseName(entry) &&
            DeleteLogAudio(log->Stream().logPath(), log->IsV2Log(), entry, line)) {
            RemoveItemFromAudioLists(entry);
        } else {
            ++i;
        }
        // The scale here ends at 60: after the first of 4 entries the bar stands at 2 / 4 * 20 +
        // 40 = 50.
        if (j + 1 <= n) {
            prgFile->SetValue(static_cast<double>(j + 1) / n * 20.0 + 40.0);
        }
        Yield();
    }
    prgLog->SetValue(20);
    ServerLog("Finished Deleting Expired Audio");
    if (platform::Now().Hour() == 0 || bFirstPass) {
        ServerLog("Cleaning Audio Folders");
        ServerLog("Finished Cleaning Audio Folders");
    }
    TraceLogEx("End PerformAudioDeleteLists", 5, trace::Outdent);
}

void frmProcessLogs::RemoveItemFromDataLists(const std::string& entry) {
    RemoveEntries(ListDeleteData, entry);
}

// Clears both audio lists, since an hour whose audio is gone has nothing left to archive.
// FinishEntry uses it too, to bring the next hour to the front of the archive list.
void frmProcessLogs::RemoveItemFromAudioLists(const std::string& entry) {
    RemoveEntries(listDeleteAudio, entry);
    RemoveEntries(listArchiveAudio, entry);
}

// ---- Archiving
// -----------------------------------------------------------------------------------

void frmProcessLogs::PerformAudioArchiveLists() {
    // Just starts the timer and returns; the conversions run in the ticks of tmrProcess_Timer.
    ServerLog("Archiving Expired Logs");
    tmrProcess->start();
}

// Looks for the next file that needs converting, passing over settled files and finished entries
// within the one tick, then converts one portion of it. While conversion_ is set the search is
// skipped, so a long file takes one ConversionStep per tick. The tick that finds the list used up
// also closes the run.
void frmProcessLogs::tmrProcess_Timer() {
    if (tickDepth_ > 0 || unloaded_) {
        return;
    }
    TickGuard guard(*this);
    try {
        if (!bRunStarted) {
            // The count is taken once, as FinishEntry shortens the list during the run. The index
            // stays 0 because the entry after a finished one moves up to the front.
            lEntryCount = listArchiveAudio->count();
            lEntryNo = 1;
            lEntryIndex = 0;
            lFilesDone = 0;
            bRunStarted = true;
        }
        while (!bRunDone && !conversion_) {
            // Reached between files, when no conversion is open, so the current file is complete
            // before the window unloads. The hour in hand is left without FinishEntry and its
            // event file is not marked as archived.
            if (bCloseAfterFile) {
                Unload();
                return;
            }
            // Still set from the previous file of the same hour: take the next file, and begin a
            // new entry once the hour has none left.
            if (bMoreFiles) {
                NextWavFile();
            } else if (!StartEntry()) {
                break;
            }
            if (bMoreFiles) {
                StartFile();
                // An empty conversion_ means that StartFile settled the file at once, so the loop
                // goes on to the next one.
                if (conversion_) {
                    break;
                }
            }
            if (!bMoreFiles) {
                FinishEntry();
            }
        }
        if (conversion_) {
            ConversionStep();
        }
        if (bRunDone) {
            EndOfRun();
        }
    } catch (...) {
        ReportStepError("tmrProcess_Timer");
    }
}

// Begins the next entry of the archive list; false (the run is done) when there is none.
bool frmProcessLogs::StartEntry() {
    if (lEntryNo > lEntryCount) {
        bRunDone = true;
        return false;
    }
    sEntry = EntryAt(listArchiveAudio, lEntryIndex);
    // The list can be shorter than the count taken at the start, for instance when removing one
    // entry took its duplicates along; the run then ends early.
    if (sEntry.empty()) {
        bRunDone = true;
        return false;
    }
    wavFiles_.clear();
    wavNext_ = 0;
    sWavFile.clear();
    bMoreFiles = false;
    const clsLog* log = CurrentLogObject();
    // Returns true without files, so that FinishEntry takes the hour off the list but leaves its
    // event file unmarked.
    if (log == nullptr || !IsSegmentBaseName(sEntry) ||
        !IsUsableLogFolder(log->Stream().logPath())) {
        bKeepDue = true;
        return true;
    }
    const std::string pattern = HourPattern(sEntry);
    sAudioFolder = HourAudioFolder(log->Stream().logPath(), log->IsV2Log(), sEntry);
    // Comes before the listing, so that wavFiles_ reflects the folder after the clean-up.
    RemoveConversionLeftovers(log->Stream().logPath(), sAudioFolder, sEntry,
                              [this](const std::string& text) { ServerLog(text); });
    if (const int err =
            ListHourFiles(log->Stream().logPath(), sAudioFolder, pattern, "WAV", wavFiles_)) {
        ServerLog("Cannot find Audio Files " + sEntry + " " +
                  std::to_string(ErrnoToVbError(err, true)));
        bKeepDue = true;  // nothing is known of the hour's audio
        return true;
    }
    NextWavFile();
    return true;
}

// Keeps sWavFile and bMoreFiles in step: the flag is true exactly when the name stands for a file
// still to be started.
void frmProcessLogs::NextWavFile() {
    if (wavNext_ < wavFiles_.size()) {
        sWavFile = wavFiles_[wavNext_++];
        bMoreFiles = true;
    } else {
        sWavFile.clear();
        bMoreFiles = false;
    }
}

// bKeepDue gathers the outcome of the whole hour, so a single file that was not archived keeps the
// event file unmarked. An hour listed without WAV files counts as done. The entry leaves the list
// in either case, or StartEntry would pick it up again.
void frmProcessLogs::FinishEntry() {
    if (bKeepDue) {
        bKeepDue = false;
    } else if (!sEntry.empty()) {
        const std::string eventFile =
            JoinPath(JoinPath(CurrentLogFolder(), "DATA"), sEntry + ".INF");
        if (!MarkEventFileDone(eventFile, {"ArchiveAudioAt"})) {
            TraceLog("FinishEntry: event file not marked: " + eventFile, 1);
        }
    }
    RemoveItemFromAudioLists(sEntry);
    lEntryNo += 1;
}

// Relies on StartEntry, which gives an hour no files when there is no current log. On return
// conversion_ is set when there are chunks to convert, and empty when the file is settled.
void frmProcessLogs::StartFile() {
    TraceLog("StartFile " + JoinPath(sAudioFolder, sWavFile), 10);
    lblCurrentFile->setText(FromCp1252(sWavFile));
    const clsLog* log = CurrentLogObject();
    conversion_ = std::make_unique<ArchiveConversion>(
        sAudioFolder, sWavFile, log->AudioSettings(1).Block(), log->AudioSettings(0).Block(),
        [this](const std::string& text) { ServerLog(text); });
    switch (conversion_->Start()) {
        case ArchiveOutcome::Converting:
            return;
        case ArchiveOutcome::Done:
            break;
        case ArchiveOutcome::KeepDue:
        case ArchiveOutcome::DurationMismatch:
            bKeepDue = true;
            break;
    }
    conversion_.reset();
}

void frmProcessLogs::ConversionStep() {
    const bool finished = conversion_->Step(kChunksPerTick);
    // The percentage is read before FinishFile, which destroys the conversion.
    prgFile->SetValue(conversion_->Percent());
    if (bCloseAfterFile && progress_) {
        progress_->setDisplay(std::to_string(conversion_->Percent()));
    }
    if (finished) {
        FinishFile();
    }
}

void frmProcessLogs::FinishFile() {
    lFilesDone += 1;
    // A list without segment counts has no share to show: the bar stands full.
    const double share =
        lArchiveFileTotal > 0 ? static_cast<double>(lFilesDone) / lArchiveFileTotal : 1.0;
    // Archiving fills the bar from 20 to 100: 6 files of 24 give 0.25 * 80 + 20 = 40. The clamp is
    // for more files than the event files counted, where 30 of 24 would give 120.
    prgLog->SetValue(std::clamp(RoundHalfEven(share * 80.0 + 20.0), 0.0, 100.0));
    const ArchiveOutcome outcome = conversion_->Finish();
    conversion_.reset();
    if (outcome == ArchiveOutcome::DurationMismatch) {
        // sAudioFolder and sWavFile still name this file, because NextWavFile does not run before
        // the next tick.
        SendToServer("FileArchiveError:" + JoinPath(sAudioFolder, sWavFile));
    }
    if (outcome != ArchiveOutcome::Done) {
        bKeepDue = true;
    }
    if (bCloseAfterFile && progress_) {
        progress_->setDisplay("100");
    }
}

void frmProcessLogs::EndOfRun() {
    TraceLogEx("Start EndOfRun", 5, trace::Indent);
    tmrProcess->stop();
    prgFile->SetValue(prgFile->maximum());
    prgLog->SetValue(100);
    // Cleared so that a failure in this log cannot keep an hour of the next log due.
    bKeepDue = false;
    ServerLog("Finished Archiving Audio");
    lblCurrentFile->setText("Deleting Empty Audio Folders");
    // Has to come before iCurrentLog moves on, as the folder is looked up by that number.
    DeleteEmptyAudioFolders(CurrentLogFolder(), platform::Now().day);
    iCurrentLog += 1;
    // Log numbers run up to and including Count(), so the last log still gets its turn.
    if (iCurrentLog <= logList_.Count()) {
        if (prgTotal->maximum() > prgTotal->Value()) {
            prgTotal->SetValue(prgTotal->Value() + 1);
        }
        lblCurrentLog->setText(FromCp1252(CurrentLogObject()->Name()));
        SendActive();
        tmrPrepareLists->start();
    } else {
        lblCurrentLog->setText("Processing Complete");
        lblCurrentFile->clear();
        prgTotal->SetValue(prgTotal->maximum());
        bFirstPass = false;
        // SizeForStep works with automatic sizing on, so it is off while the window takes the
        // height of the lists and is minimised.
        bAutoSize = false;
        if (windowState() == Qt::WindowNoState) {
            SetHeightTwips(kListsHeight);
        }
        showMinimized();
        bAutoSize = true;
        SendToServer("IDLE");
        tmrWait->start();
    }
    // Without this reset the next log's first tmrProcess tick would keep the old counts and end
    // its run at once.
    bRunStarted = false;
    bRunDone = false;
    TraceLogEx("End EndOfRun", 5, trace::Outdent);
}

}  // namespace corvane
