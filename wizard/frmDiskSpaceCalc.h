// The disk space calculator window: for one drive, a capacity scale and one bar per log kept on
// it, whose archive and delete handles the operator drags to change the log's keep periods; a
// pop-up menu switches days and hours and fits the logs into the drive.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>

#include "wizard/DiskSpaceCalcModel.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;

namespace corvane {

class HWndGrab;
class frmDiskSpaceCalc;

// The capacity scale (picDSRScale).
class DiskScaleView : public QWidget {
  public:
    DiskScaleView(frmDiskSpaceCalc& owner, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    frmDiskSpaceCalc& owner_;
};

// The chart of the bars (picSliders); coordinates are twips of its own area.
class DiskChartView : public QWidget {
  public:
    DiskChartView(frmDiskSpaceCalc& owner, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    frmDiskSpaceCalc& owner_;
};

class frmDiskSpaceCalc : public QDialog {
  public:
    explicit frmDiskSpaceCalc(QWidget* owner = nullptr);
    ~frmDiskSpaceCalc() override;

    DiskSpaceCalcModel& Model() { return model_; }

    // Loads the window when it is not (without showing it), then collects the drive's logs.
    void setsDrive(const std::string& drive);
    // Writes the periods back once for each load; the window object keeps its copies.
    void Unload();
    bool Loaded() const { return loaded_; }

    // The chart's inner size in twips and the twips of one pixel.
    double ChartWidth() const;
    double ChartHeight() const;
    static constexpr double kPx = 15;
    static constexpr double kPy = 15;

    // Lays the bars out from the periods (as every paint does) and repaints the chart.
    void RepaintChart();
    // The chart's mouse, in twips of the chart; button 1 left, 2 right.
    void picSliders_MouseDown(int16_t button, double x, double y);
    void picSliders_MouseMove(int16_t button, double x, double y);
    void picSliders_MouseUp(int16_t button, double x, double y);
    void mnuDSRViewDays_Click();
    void mnuDSRViewHours_Click();
    void mnuDSRBringAllInView_Click();

    // The drag state and the pointer shape of the chart.
    bool bDragDelete() const { return bDragDelete_; }
    bool bDragArchive() const { return bDragArchive_; }
    int16_t iDragLog() const { return iDragLog_; }
    bool SizingPointer() const;
    QMenu* PopupMenu() const { return mnuDiskSpaceReview_; }
    QLabel* Warning() const { return lblWarning_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

  private:
    friend class DiskScaleView;
    friend class DiskChartView;

    void EnsureLoaded();
    void FillDriveList();
    void UpdateDiskCapacity();
    void UpdateWarning();
    void PaintScale(QWidget& view);
    void PaintChart(QWidget& view);
    void DrawLogSlider(class QPainter& painter, const DiskSpaceCalcModel::Entry& entry);
    double ClampToChart(double x) const;

    DiskSpaceCalcModel model_;
    bool loaded_ = false;
    bool shownOnce_ = false;
    bool bDragDelete_ = false;
    bool bDragArchive_ = false;
    int16_t iDragLog_ = 0;
    int16_t iLastX_ = 0;

    QLabel* lblCapacity_ = nullptr;
    QLabel* lblDiskSpace_ = nullptr;
    QLabel* lblWarning_ = nullptr;
    QComboBox* cboDrive_ = nullptr;
    DiskScaleView* picDSRScale_ = nullptr;
    DiskChartView* picSliders_ = nullptr;
    QLabel* lblInstructions_ = nullptr;
    HWndGrab* grbLimiter_ = nullptr;
    QMenu* mnuDiskSpaceReview_ = nullptr;
    QAction* mnuDSRViewDays_ = nullptr;
    QAction* mnuDSRViewHours_ = nullptr;
    QAction* mnuDSRBringAllInView_ = nullptr;
};

}  // namespace corvane
