// The 3-D panel control in flood mode: a sunken panel that fills from the left to its flood
// percentage in its flood colour and shows the percentage in its middle.
#pragma once

#include <QFrame>
#include <cstdint>

namespace corvane::platform {

class FloodPanel : public QFrame {
  public:
    explicit FloodPanel(QWidget* parent = nullptr);

    // 0..100; other values are clamped.
    int16_t FloodPercent() const { return floodPercent_; }
    void setFloodPercent(int16_t percent);
    // A colour value (0x00BBGGRR) or system colour reference; blue by default.
    uint32_t FloodColor() const { return floodColor_; }
    void setFloodColor(uint32_t colour);
    // Paints the panel now.
    void Refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int16_t floodPercent_ = 0;
    uint32_t floodColor_ = 0x00FF0000;
};

}  // namespace corvane::platform
