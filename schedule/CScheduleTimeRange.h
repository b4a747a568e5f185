// A range of seconds within a day, both ends included.
#pragma once

namespace corvane {

class CScheduleTimeRange {
  public:
    float StartAt = 0.0f;
    float EndAt = 0.0f;

    // StartAt <= fTime <= EndAt; a range whose start lies after its end holds no time.
    bool WithinRange(float fTime) const { return StartAt <= fTime && fTime <= EndAt; }
};

}  // namespace corvane
