// One comment slot of a log: its description and the passwords that guard editing and viewing.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// Every text is kept at a fixed width: a write is cut to the width or padded with spaces on the
// right, a read returns the whole width, padding included (callers trim).
class clsComment {
  public:
    static constexpr size_t kDescriptionWidth = 50;
    static constexpr size_t kPasswordWidth = 15;

    // Copied with the rest; the log engine does not interpret it.
    bool CanChangePassword = false;

    clsComment();

    const std::string& description() const { return description_; }
    void setdescription(const std::string& value);
    const std::string& EditPassword() const { return editPassword_; }
    void setEditPassword(const std::string& value);
    const std::string& ViewPassword() const { return viewPassword_; }
    void setViewPassword(const std::string& value);
    const std::string& EditEnteredPassword() const { return editEntered_; }
    void setEditEnteredPassword(const std::string& value);
    const std::string& ViewEnteredPassword() const { return viewEntered_; }
    void setViewEnteredPassword(const std::string& value);

    // Takes the five texts and CanChangePassword of `from`.
    void CopySettings(const clsComment& from);

  private:
    std::string description_;
    std::string editPassword_;
    std::string viewPassword_;
    std::string editEntered_;
    std::string viewEntered_;
};

}  // namespace corvane
