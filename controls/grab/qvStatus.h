// The status label: a title line over a progress bar that steps round and round while shown.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>

class QLabel;
class QProgressBar;

namespace corvane {

class qvStatus : public QWidget {
    Q_OBJECT

  public:
    explicit qvStatus(QWidget* parent = nullptr);

    // The title's text (8-bit system text); "Title" until set.
    std::string Caption() const;
    void setCaption(const std::string& value);

    // The handler of the 100 ms timer: the bar moves on by 20 and starts again after its end.
    void Timer1_Timer();
    bool TimerRunning() const { return timer1_.isActive(); }

    // Where the title and the bar were placed, in twips.
    QRectF TitleTwips() const { return title_; }
    QRectF BarTwips() const { return bar_; }

  signals:
    void PropertyChanged(const QString& name);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* lblTitle_;
    QProgressBar* progressBar_;
    QTimer timer1_;
    QRectF title_;
    QRectF bar_;
};

}  // namespace corvane
