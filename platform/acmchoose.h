// The format chooser in place of the Audio Compression Manager's "Sound Selection" dialog: a
// list of the codec layer's format tags and, for the chosen tag, the formats it can record.
#pragma once

#include <QDialog>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/acm.h"

class QComboBox;

namespace corvane::platform::acm {

class FormatChooser : public QDialog {
  public:
    // `initial` is preselected when a tag offers it; `channels` above 0 offers only formats of
    // that many channels.
    FormatChooser(QWidget* owner, std::span<const uint8_t> initial, uint16_t channels);

    // The format now selected (empty when none).
    std::vector<uint8_t> Selected() const;
    // Selects the tag's entry; false when the list does not have it.
    bool SelectTag(uint16_t tag);
    // The formats offered for the selected tag.
    const std::vector<FormatChoice>& Offered() const { return offered_; }

  private:
    void FillFormats();

    QComboBox* cboTag_ = nullptr;
    QComboBox* cboFormat_ = nullptr;
    uint16_t channels_ = 0;
    std::vector<FormatChoice> offered_;
};

// Shows the chooser modally over `owner`, initialised to the format in `block`. On OK the chosen
// block is copied to the start of `block` and 0 (NoError) returned; mmr::Canceled when the user
// cancels; mmr::NotPossible when the chosen format does not fit the area.
int32_t FormatChoose(QWidget* owner, std::span<uint8_t> block, uint16_t channels);

}  // namespace corvane::platform::acm
