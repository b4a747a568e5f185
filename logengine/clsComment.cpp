// The comment slot's fixed-width texts.
#include "logengine/clsComment.h"

namespace corvane {

namespace {

// Cuts or pads each text to a fixed width as it is written, so that the constructor, the setters
// and CopySettings together keep a slot's texts at their exact widths.
std::string FixedWidth(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    // At width 15, a text of 3 characters gains 12 spaces.
    out.resize(width, ' ');
    return out;
}

}  // namespace

// The texts start as spaces, so one never set reads the same as one set to an empty string.
clsComment::clsComment()
    : description_(kDescriptionWidth, ' '),
      editPassword_(kPasswordWidth, ' '),
      viewPassword_(kPasswordWidth, ' '),
      editEntered_(kPasswordWidth, ' '),
      viewEntered_(kPasswordWidth, ' ') {}

void clsComment::setdescription(const std::string& value) {
    description_ = FixedWidth(value, kDescriptionWidth);
}

void clsComment::setEditPassword(const std::string& value) {
    editPassword_ = FixedWidth(value, kPasswordWidth);
}

void clsComment::setViewPassword(const std::string& value) {
    viewPassword_ = FixedWidth(value, kPasswordWidth);
}

void clsComment::setEditEnteredPassword(const std::string& value) {
    editEntered_ = FixedWidth(value, kPasswordWidth);
}

void clsComment::setViewEnteredPassword(const std::string& value) {
    viewEntered_ = FixedWidth(value, kPasswordWidth);
}

// The texts are copied without FixedWidth, because those of the source already have their widths.
void clsComment::CopySettings(const clsComment& from) {
    CanChangePassword = from.CanChangePassword;
    description_ = from.description_;
    editPassword_ = from.editPassword_;
    viewPassword_ = from.viewPassword_;
    editEntered_ = from.editEntered_;
    viewEntered_ = from.viewEntered_;
}

}  // namespace corvane
