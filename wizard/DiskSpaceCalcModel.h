// The state of the disk space calculator: the drive shown, its capacity, private copies of the
// logs kept on it with their bars, the period changes of dragging and fitting, and the write-back
// of the two keep periods when the calculator closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wizard/DiskSpaceMath.h"
#include "wizard/WizardInterfaces.h"

namespace corvane {

class DiskSpaceCalcModel {
  public:
    struct Entry {
        SliderGeometry bar;
        // The calculator's own copy; its logNum is the source number of the log.
        std::unique_ptr<clsLog> Log;
    };

    DiskSpaceCalcModel();
    ~DiskSpaceCalcModel();
    DiskSpaceCalcModel(const DiskSpaceCalcModel&) = delete;
    DiskSpaceCalcModel& operator=(const DiskSpaceCalcModel&) = delete;

    // Where the logs come from; the caller keeps ownership of both.
    void setServer(const ServerLogs* server) { server_ = server; }
    void setWizard(WizardLogTable* wizard) { wizard_ = wizard; }
    // The size of a drive; DriveCapacity unless replaced.
    using CapacityQuery = std::function<double(const std::string& drive)>;
    void setCapacityQuery(CapacityQuery query) { capacity_ = std::move(query); }

    // True: the wizard's logs; false: the running server's.
    bool RunFromWizard() const { return runFromWizard_; }
    void setRunFromWizard(bool value) { runFromWizard_ = value; }

    // Stores the drive, reads its capacity and collects copies of the logs kept on it.
    const std::string& sDrive() const { return sDrive_; }
    void setsDrive(const std::string& drive);
    double dCapacity() const { return dCapacity_; }

    // The distinct drive keys of the server's logs 1 to GetLogCount, in order of first use.
    std::vector<std::string> ServerDrives() const;

    std::vector<Entry>& Entries() { return entries_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    int16_t iLogCount() const { return static_cast<int16_t>(entries_.size()); }

    bool bViewDays() const { return bViewDays_; }
    void setbViewDays(bool days) { bViewDays_ = days; }

    // The rows and bar positions for a chart of that inner size (twips), `px` twips to a pixel:
    // each bar starts one pixel right of the previous bar's end.
    void Layout(double chartWidth, double chartHeight, double px);
    // The positions of the entry from its periods, its start and rows already set.
    void PlaceBar(Entry& entry, double chartWidth);

    // Period changes from chart positions (entries from 0).
    void MoveDeleteHandle(size_t entry, double x, double chartWidth);
    void MoveArchiveHandle(size_t entry, double x, double chartWidth);
    // Shares the chart width equally among the logs and takes the periods from the new bars.
    void FitLogs(double chartWidth);

    // Writes the periods back into the wizard's logs or the live logs (see the source).
    void WriteBack();

    // The periods and byte rates of an entry.
    static LogPeriods PeriodsOf(const clsLog& log);

  private:
    ChartScale Scale(double chartWidth) const { return {chartWidth, dCapacity_}; }
    void Collect();

    const ServerLogs* server_ = nullptr;
    WizardLogTable* wizard_ = nullptr;
    CapacityQuery capacity_;
    bool runFromWizard_ = true;
    std::string sDrive_;
    double dCapacity_ = 0;
    std::vector<Entry> entries_;
    bool bViewDays_ = false;
};

}  // namespace corvane
