// The 3-D panel control: a caption on a panel whose outer bevel is inset (look 1) or raised
// (look 2), passing its clicks on.
#pragma once

#include <QFrame>
#include <QString>
#include <cstdint>

#include "platform/clicktracker.h"

namespace corvane::platform {

class Panel3D : public QFrame {
    Q_OBJECT

  public:
    static constexpr int16_t kInset = 1;
    static constexpr int16_t kRaised = 2;

    explicit Panel3D(QWidget* parent = nullptr);

    const QString& Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // kInset or kRaised; other values are drawn raised but kept as given.
    int16_t BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(int16_t look);

  signals:
    void Click();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString caption_;
    int16_t bevelOuter_ = kRaised;
    ClickTracker clicks_;
};

}  // namespace corvane::platform
