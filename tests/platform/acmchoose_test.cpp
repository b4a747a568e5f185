// Tests of the format chooser: the tags offered, the initial format, the channel restriction and
// what the chooser hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "platform/acmchoose.h"
#include "platform/mmresult.h"
#include "platform/waveformat.h"

namespace corvane::platform::acm {
namespace {

// A failed suggestion is recorded with EXPECT because gtest's ASSERT macros return without a
// value, which a function returning a vector cannot do. The test then carries on with whatever the
// block holds.
std::vector<uint8_t> Block(uint16_t tag, uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> block;
    EXPECT_EQ(SuggestFormat(tag, channels, rate, block), 0);
    return block;
}

TEST(FormatChooser, StartsOnTheInitialFormatAndRestrictsChannels) {
    const std::vector<uint8_t> initial = Block(wavetag::ImaAdpcm, 2, 22050);
    FormatChooser any(nullptr, initial, 0);
    EXPECT_EQ(any.Selected(), initial);
    bool stereo = false;
    for (const FormatChoice& choice : any.Offered()) {
        stereo |= WaveFormatEx::Read(choice.block).nChannels == 2;
    }
    EXPECT_TRUE(stereo);

    FormatChooser mono(nullptr, initial, 1);
    // An empty list would let the loop below pass without checking anything, so the test stops
    // here instead.
    ASSERT_FALSE(mono.Offered().empty());
    for (const FormatChoice& choice : mono.Offered()) {
        EXPECT_EQ(WaveFormatEx::Read(choice.block).nChannels, 1) << choice.text;
    }
    // The initial format has two channels and cannot be offered under a limit of one, so only its
    // tag is expected to carry over.
    EXPECT_EQ(WaveFormatEx::Read(mono.Selected()).wFormatTag, wavetag::ImaAdpcm);
    ASSERT_TRUE(mono.SelectTag(wavetag::PCM));
    EXPECT_EQ(WaveFormatEx::Read(mono.Selected()).wFormatTag, wavetag::PCM);
}

TEST(FormatChooser, OkCopiesTheChoiceAndCancelLeavesTheBlock) {
    std::vector<uint8_t> area(4096, 0xEE);
    const std::vector<uint8_t> initial = Block(wavetag::PCM, 1, 11025);
    std::copy(initial.begin(), initial.end(), area.begin());
    auto answer = [](bool ok) {
        // The dialog blocks inside FormatChoose, so the answer must be queued before that call and
        // runs from the dialog's event loop. The flag is captured by value because the timer fires
        // after this lambda has returned.
        QTimer::singleShot(0, [ok] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* chooser = dynamic_cast<FormatChooser*>(window)) {
                    ok ? chooser->accept() : chooser->reject();
                }
            }
        });
    };
    answer(false);
    EXPECT_EQ(FormatChoose(nullptr, area, 0), mmr::Canceled);
    EXPECT_TRUE(std::equal(initial.begin(), initial.end(), area.begin()));
    answer(true);
    EXPECT_EQ(FormatChoose(nullptr, area, 0), mmr::NoError);
    EXPECT_EQ(WaveFormatEx::Read(area), WaveFormatEx::Read(initial));

    std::vector<uint8_t> small(10, 0);
    // Ten bytes cannot hold even a 16-byte PCM header, so NotPossible is expected although an
    // accept is queued.
    answer(true);
    EXPECT_EQ(FormatChoose(nullptr, small, 0), mmr::NotPossible);
}

}  // namespace
}  // namespace corvane::platform::acm
