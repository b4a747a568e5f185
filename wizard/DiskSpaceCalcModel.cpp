// The disk space calculator's state, collection of logs and write-back.
#include "wizard/DiskSpaceCalcModel.h"

#include <algorithm>

#include "logengine/clsLog.h"
#include "platform/rounding.h"
#include "wizard/WizardSettingsStore.h"

namespace corvane {

// Models the logs of one drive as bars on a chart and turns handle movements into archive and
// delete periods. Choosing a drive fills the entries with copies of the logs stored there, taken
// from the wizard or the running server. Layout gives the bars their positions, and the handle
// methods read those positions while changing only the copies. Nothing reaches the wizard or
// server until WriteBack.
DiskSpaceCalcModel::DiskSpaceCalcModel() : capacity_(DriveCapacity) {}

DiskSpaceCalcModel::~DiskSpaceCalcModel() = default;

// Audio settings 0 supply the recording rate and 1 the archive rate, both in bytes per second.
LogPeriods DiskSpaceCalcModel::PeriodsOf(const clsLog& log) {
    LogPeriods periods;
    periods.recordRate = static_cast<double>(log.AudioSettings(0).AvgBytesPerSec());
    periods.archiveRate = static_cast<double>(log.AudioSettings(1).AvgBytesPerSec());
    periods.archiveHours = log.ArchiveHours();
    periods.deleteHours = log.DeleteHours();
    return periods;
}

// Choosing a drive, even the same one again, drops the entries and any periods not yet written
// back. Without a capacity function the capacity is 0.
void DiskSpaceCalcModel::setsDrive(const std::string& drive) {
    sDrive_ = drive;
    dCapacity_ = capacity_ ? capacity_(drive) : 0.0;
    while (!entries_.empty()) {
        entries_.pop_back();  // last entry first
    }
    Collect();
}

void DiskSpaceCalcModel::Collect() {
    const auto take = [this](const clsLog& log, int16_t source) {
        // The match is exact, so sDrive_ must have the form DriveKeyOfFolder returns.
        if (DriveKeyOfFolder(log.Stream().logPath()) != sDrive_) {
            return;
        }
        Entry entry;
        entry.Log = FullCopyOfLog(log);
        // The copy carries its source's number, which WriteBack uses to find the log again.
        entry.Log->setlogNum(source);
        entries_.push_back(std::move(entry));
    };
    if (runFromWizard_) {
        if (wizard_ == nullptr) {
            return;
        }
        for (int16_t i = 1; i <= wizard_->NumLogs(); ++i) {
            take(wizard_->Logs(i), i);
        }
        return;
    }
    if (server_ == nullptr) {
        return;
    }
    for (int32_t n = 1; n <= server_->GetLogCount(); ++n) {
        const clsLog* log = server_->GetLog(static_cast<int16_t>(n));
        if (log != nullptr && log->Stream().Enabled()) {
            take(*log, static_cast<int16_t>(n));
        }
    }
}

std::vector<std::string> DiskSpaceCalcModel::ServerDrives() const {
    std::vector<std::string> drives;
    if (server_ == nullptr) {
        return drives;
    }
    for (int32_t n = 1; n <= server_->GetLogCount(); ++n) {
        const clsLog* log = server_->GetLog(static_cast<int16_t>(n));
        if (log == nullptr) {
            continue;
        }
        // Disabled logs count here, though Collect skips them, so a listed drive can yield no
        // entries.
        const std::string key = DriveKeyOfFolder(log->Stream().logPath());
        if (std::find(drives.begin(), drives.end(), key) == drives.end()) {
            drives.push_back(key);
        }
    }
    return drives;
}

void DiskSpaceCalcModel::PlaceBar(Entry& entry, double chartWidth) {
    const BarPositions bar =
        PositionsFromPeriods(PeriodsOf(*entry.Log), entry.bar.lStartX, Scale(chartWidth));
    entry.bar.lArchiveX = bar.archiveX;
    entry.bar.lDeleteX = bar.deleteX;
}

// Bars form a staircase: with a row height of 40, entry 2 spans 80 to 120 vertically. Each starts
// px right of the previous bar's delete position, so entries must be placed in order.
void DiskSpaceCalcModel::Layout(double chartWidth, double chartHeight, double px) {
    const int32_t rowHeight = RowHeight(chartHeight, iLogCount());
    for (size_t i = 0; i < entries_.size(); ++i) {
        SliderGeometry& bar = entries_[i].bar;
        bar.lTopY = static_cast<int32_t>(i) * rowHeight;
        bar.lBottomY = bar.lTopY + rowHeight;
        bar.lStartX =
            i == 0 ? 0 : static_cast<int32_t>(RoundHalfEven(px + entries_[i - 1].bar.lDeleteX));
        PlaceBar(entries_[i], chartWidth);
    }
}

void DiskSpaceCalcModel::MoveDeleteHandle(size_t entry, double x, double chartWidth) {
    if (entry >= entries_.size()) {
        return;
    }
    Entry& e = entries_[entry];
    const LogPeriods moved =
        DragDeleteHandle(PeriodsOf(*e.Log), x, e.bar.lArchiveX, Scale(chartWidth));
    // Only the hours change; the bar keeps its old position until it is placed again.
    e.Log->setDeleteHours(moved.deleteHours);
}

void DiskSpaceCalcModel::MoveArchiveHandle(size_t entry, double x, double chartWidth) {
    if (entry >= entries_.size()) {
        return;
    }
    Entry& e = entries_[entry];
    const LogPeriods moved =
        DragArchiveHandle(PeriodsOf(*e.Log), x, e.bar.lStartX, Scale(chartWidth));
    // Moving the archive handle can alter both periods, so both are stored.
    e.Log->setDeleteHours(moved.deleteHours);
    e.Log->setArchiveHours(moved.archiveHours);
}

void DiskSpaceCalcModel::FitLogs(double chartWidth) {
    std::vector<SliderGeometry> bars;
    for (const Entry& e : entries_) {
        bars.push_back(e.bar);
    }
    FitBarsIntoWidth(bars, chartWidth);
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The fitted bar goes in first because the two moves below measure from its archive and
        // start positions.
        entries_[i].bar = bars[i];
        MoveDeleteHandle(i, bars[i].lDeleteX, chartWidth);
        MoveArchiveHandle(i, bars[i].lArchiveX, chartWidth);
    }
}

void DiskSpaceCalcModel::WriteBack() {
    for (const Entry& e : entries_) {
        const int16_t n = e.Log->logNum();
        if (n <= 0) {
            continue;
        }
        if (runFromWizard_) {
            if (wizard_ != nullptr) {
                wizard_->setLogs(n, FullCopyOfLog(*e.Log));
            }
        } else if (server_ != nullptr) {
            if (clsLog* live = server_->GetLog(n); live != nullptr) {
                // The live log receives just the two periods, so its other settings stay as they
                // are now.
                live->setArchiveHours(e.Log->ArchiveHours());
                live->setDeleteHours(e.Log->DeleteHours());
                live->SaveToDisk(logsave::LogSettings);
            }
        }
    }
    if (runFromWizard_ && wizard_ != nullptr) {
        for (int16_t j = 1; j <= wizard_->NumLogs(); ++j) {
            const clsLog& log = wizard_->Logs(j);
            // Runs for every wizard log, after the copies are stored: 48 hours selects days, 36
            // does not, and 0 counts as days.
            wizard_->setHighRateUseDays(j, log.DeleteHours() % 24 == 0);
            wizard_->setLowRateUseDays(j, log.ArchiveHours() % 24 == 0);
        }
    }
}

}  // namespace corvane
