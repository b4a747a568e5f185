// The format chooser dialog.
#include "platform/acmchoose.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/cp1252.h"
#include "platform/mmresult.h"
#include "platform/waveformat.h"

namespace corvane::platform::acm {

// Runs the sound format dialog: a combo box of format tags, a second one of the formats offered
// for the current tag, and FormatChoose as the modal entry point. A change of tag reaches
// FillFormats through the combo box signal, which rebuilds the second list and offered_ together.
// The index in the second box is therefore also the index into offered_, and Selected depends on
// that pairing. The constructor has to fill the lists before it can look for the initial format,
// first by its exact bytes and then by rate and channel count. FormatChoose writes to the caller's
// block only after acceptance.
FormatChooser::FormatChooser(QWidget* owner, std::span<const uint8_t> initial, uint16_t channels)
    : QDialog(owner), channels_(channels) {
    setObjectName(QStringLiteral("FormatChooser"));
    setWindowTitle(QStringLiteral("Sound Selection"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    cboTag_ = new QComboBox(this);
    cboTag_->setObjectName(QStringLiteral("cboTag"));
    cboFormat_ = new QComboBox(this);
    cboFormat_->setObjectName(QStringLiteral("cboFormat"));
    for (const FormatTagDetails& tag : FormatTags()) {
        cboTag_->addItem(FromCp1252(tag.name), tag.tag);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Format:"), cboTag_);
    form->addRow(QStringLiteral("&Attributes:"), cboFormat_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the tags are added, so that filling the tag box does not call FillFormats
    // when the first entry becomes current.
    connect(cboTag_, &QComboBox::currentIndexChanged, this, &FormatChooser::FillFormats);

    const WaveFormatEx header = WaveFormatEx::Read(initial);
    if (!SelectTag(header.wFormatTag) && cboTag_->count() > 0) {
        cboTag_->setCurrentIndex(0);
    }
    // Called directly because currentIndexChanged stays silent when the chosen tag is already the
    // current one, as with the first entry; the format list would then be empty. If the signal did
    // fire, this repeats the fill with the same result.
    FillFormats();
    // The initial format itself, else the first of its rate and channel count.
    const size_t length = FormatBlockLength(initial);
    for (size_t i = 0; i < offered_.size(); ++i) {
        const std::vector<uint8_t>& block = offered_[i].block;
        if (length > 0 && block.size() == length &&
            std::equal(block.begin(), block.end(), initial.begin())) {
            cboFormat_->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
    for (size_t i = 0; i < offered_.size(); ++i) {
        const WaveFormatEx offered = WaveFormatEx::Read(offered_[i].block);
        if (offered.nSamplesPerSec == header.nSamplesPerSec &&
            offered.nChannels == header.nChannels) {
            cboFormat_->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

bool FormatChooser::SelectTag(uint16_t tag) {
    const int index = cboTag_->findData(tag);
    if (index < 0) {
        return false;
    }
    cboTag_->setCurrentIndex(index);
    return true;
}

void FormatChooser::FillFormats() {
    offered_.clear();
    cboFormat_->clear();
    if (cboTag_->currentIndex() < 0) {
        return;
    }
    for (FormatChoice& choice :
         FormatsOfTag(static_cast<uint16_t>(cboTag_->currentData().toUInt()))) {
        if (channels_ == 0 || WaveFormatEx::Read(choice.block).nChannels == channels_) {
            cboFormat_->addItem(FromCp1252(choice.text));
            // Pushed in step with addItem: a format filtered out by channels_ enters neither list,
            // so the indexes keep matching. The text is read before the move takes the choice's
            // content.
            offered_.push_back(std::move(choice));
        }
    }
    if (!offered_.empty()) {
        cboFormat_->setCurrentIndex(0);
    }
}

std::vector<uint8_t> FormatChooser::Selected() const {
    const int index = cboFormat_->currentIndex();
    if (index < 0 || index >= static_cast<int>(offered_.size())) {
        return {};
    }
    return offered_[index].block;
}

int32_t FormatChoose(QWidget* owner, std::span<uint8_t> block, uint16_t channels) {
    FormatChooser chooser(owner, block, channels);
    if (chooser.exec() != QDialog::Accepted) {
        return mmr::Canceled;
    }
    const std::vector<uint8_t> chosen = chooser.Selected();
    if (chosen.empty()) {
        return mmr::Canceled;
    }
    // Checked before copying, so a buffer that is too small is left unchanged. A shorter format
    // leaves the bytes behind it as they were.
    if (chosen.size() > block.size()) {
        return mmr::NotPossible;
    }
    std::copy(chosen.begin(), chosen.end(), block.begin());
    return mmr::NoError;
}

}  // namespace corvane::platform::acm
