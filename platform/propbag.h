// The container's saved settings of a control: named values read with a default, and written
// only when they differ from their default.
#pragma once

#include <QFont>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/picture.h"

namespace corvane::platform {

// One saved value: Boolean, byte, 16-bit, 32-bit, text (8-bit system text), font or picture.
using PropertyValue = std::variant<bool, uint8_t, int16_t, int32_t, std::string, QFont, StdPicture>;

// A control's settings as the container keeps them between saving and loading a form.
// Names compare without regard to case; the first write of a name fixes its place in the order.
class PropertyBag {
  public:
    // Stores `value` under `name`, or removes the name when `value` equals `defaultValue`.
    void WriteProperty(const std::string& name, const PropertyValue& value,
                       const std::optional<PropertyValue>& defaultValue = std::nullopt);

    // The stored value, or `defaultValue` when the name is missing.
    PropertyValue ReadProperty(const std::string& name, const PropertyValue& defaultValue) const;

    // Typed reads: whole numbers and Booleans convert into each other (True is -1); any other
    // mismatch, or a number that does not fit, raises Type mismatch (13) or Overflow (6).
    bool ReadBool(const std::string& name, bool defaultValue) const;
    uint8_t ReadByte(const std::string& name, uint8_t defaultValue) const;
    int16_t ReadInt16(const std::string& name, int16_t defaultValue) const;
    int32_t ReadInt32(const std::string& name, int32_t defaultValue) const;
    std::string ReadString(const std::string& name, const std::string& defaultValue) const;
    QFont ReadFont(const std::string& name, const QFont& defaultValue) const;
    StdPicture ReadPicture(const std::string& name, const StdPicture& defaultValue = {}) const;

    bool Contains(const std::string& name) const;
    // The stored value itself; nullopt when the name is missing.
    std::optional<PropertyValue> Find(const std::string& name) const;
    // The stored names in the order in which they were first written.
    std::vector<std::string> Names() const;
    void Clear() { entries_.clear(); }

  private:
    struct Entry {
        std::string name;
        PropertyValue value;
    };
    const Entry* Lookup(const std::string& name) const;
    std::vector<Entry> entries_;
};

}  // namespace corvane::platform
