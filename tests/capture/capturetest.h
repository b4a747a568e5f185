// Helpers of the control tests: handling the controls' posted messages, building buffers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace corvane::test {

// Handles every message posted so far and those they post in turn.
inline void Settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

// `bytes` of silence with the given 16-bit samples at the given byte offsets.
inline std::vector<uint8_t> SamplesAt(size_t bytes,
                                      std::initializer_list<std::pair<size_t, int16_t>> samples) {
    std::vector<uint8_t> out(bytes, 0);
    for (const auto& [offset, value] : samples) {
        std::memcpy(&out[offset], &value, 2);
    }
    return out;
}

// One checked setter: what it sets, what then reads back, and the refusal's message ("" when the
// value is accepted) with its box style.
template <typename Control>
struct SetterCase {
    std::function<void(Control&)> set;
    std::function<int32_t(const Control&)> get;
    int32_t expected;
    std::string message;
    int32_t style = 0;
};

// Runs every case on a new control with ReportErrors on and off: a refusal shows its one box,
// titled "Glidewave", only while reporting.
template <typename Control>
void CheckSetters(MsgBoxRecorder& boxes, const std::vector<SetterCase<Control>>& cases) {
    for (bool report : {true, false}) {
        for (const SetterCase<Control>& c : cases) {
            Control control;
            control.setReportErrors(report);
            boxes.clear();
            c.set(control);
            EXPECT_EQ(c.get(control), c.expected) << c.message;
            if (report && !c.message.empty()) {
                ASSERT_EQ(boxes.boxes().size(), 1u) << c.message;
                EXPECT_EQ(boxes.boxes()[0].prompt, c.message);
                EXPECT_EQ(boxes.boxes()[0].title, "Glidewave");
                EXPECT_EQ(boxes.boxes()[0].style, c.style);
            } else {
                EXPECT_TRUE(boxes.boxes().empty()) << c.message;
            }
        }
    }
}

}  // namespace corvane::test
