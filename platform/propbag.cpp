// The container's saved settings of a control.
#include "platform/propbag.h"

#include <limits>
#include <type_traits>

#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane::platform {

namespace {
constexpr const char* kSource = "PropertyBag";

// A whole number or Boolean as a 64-bit number (True is -1); nullopt for other kinds.
std::optional<int64_t> AsWhole(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<int64_t> {
            using T = std::decay_t<decltype(v)>;
            // bool must be tested before the integral types, since it is one of them and True
            // would otherwise become 1.
            if constexpr (std::is_same_v<T, bool>) {
                return v ? -1 : 0;
            } else if constexpr (std::is_integral_v<T>) {
                return static_cast<int64_t>(v);
            } else {
                return std::nullopt;
            }
        },
        value);
}

// Any stored whole number or Boolean is accepted if its value fits T, whatever its stored width.
// 300 read as a byte raises Overflow, and so does True, because it counts as -1. The default is
// used only when the name is missing, not to cover a value of the wrong kind.
template <typename T>
T ReadWhole(const PropertyBag& bag, const std::string& name, T defaultValue) {
    const std::optional<PropertyValue> stored = bag.Find(name);
    if (!stored) {
        return defaultValue;
    }
    const std::optional<int64_t> whole = AsWhole(*stored);
    if (!whole) {
        RaiseError(vberr::TypeMismatch, kSource);
    }
    if (*whole < std::numeric_limits<T>::min() || *whole > std::numeric_limits<T>::max()) {
        RaiseError(vberr::Overflow, kSource);
    }
    return static_cast<T>(*whole);
}

// Takes only a value stored as exactly T and converts nothing: a number read as a string raises
// Type mismatch.
template <typename T>
T ReadExact(const PropertyBag& bag, const std::string& name, const T& defaultValue) {
    const std::optional<PropertyValue> stored = bag.Find(name);
    if (!stored) {
        return defaultValue;
    }
    if (const T* value = std::get_if<T>(&*stored)) {
        return *value;
    }
    RaiseError(vberr::TypeMismatch, kSource);
}
}  // namespace

// The pointer leads into entries_, so it must not be kept across a WriteProperty, which may add or
// erase entries.
const PropertyBag::Entry* PropertyBag::Lookup(const std::string& name) const {
    for (const Entry& entry : entries_) {
        if (EqualsNoCase(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

// A value equal to its default is not stored, and an entry already there is removed. With a
// default of 1, writing 5 and then 1 leaves no entry, so a later read returns whatever default its
// caller passes. Without a default the value is stored in any case.
void PropertyBag::WriteProperty(const std::string& name, const PropertyValue& value,
                                const std::optional<PropertyValue>& defaultValue) {
    const bool isDefault = defaultValue && *defaultValue == value;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (EqualsNoCase(it->name, name)) {
            if (isDefault) {
                entries_.erase(it);
            } else {
                // The entry keeps its place and the spelling of its name from the first write.
                it->value = value;
            }
            return;
        }
    }
    if (!isDefault) {
        entries_.push_back({name, value});
    }
}

// Hands out the stored value in whatever kind it was written; unlike the typed readers it neither
// converts nor raises on a mismatch.
PropertyValue PropertyBag::ReadProperty(const std::string& name,
                                        const PropertyValue& defaultValue) const {
    const Entry* entry = Lookup(name);
    return entry != nullptr ? entry->value : defaultValue;
}

bool PropertyBag::ReadBool(const std::string& name, bool defaultValue) const {
    // Read as 64 bits so that no stored whole number overflows; any number other than 0 is True.
    return ReadWhole<int64_t>(*this, name, defaultValue ? -1 : 0) != 0;
}

uint8_t PropertyBag::ReadByte(const std::string& name, uint8_t defaultValue) const {
    return ReadWhole<uint8_t>(*this, name, defaultValue);
}

int16_t PropertyBag::ReadInt16(const std::string& name, int16_t defaultValue) const {
    return ReadWhole<int16_t>(*this, name, defaultValue);
}

int32_t PropertyBag::ReadInt32(const std::string& name, int32_t defaultValue) const {
    return ReadWhole<int32_t>(*this, name, defaultValue);
}

std::string PropertyBag::ReadString(const std::string& name,
                                    const std::string& defaultValue) const {
    return ReadExact<std::string>(*this, name, defaultValue);
}

QFont PropertyBag::ReadFont(const std::string& name, const QFont& defaultValue) const {
    return ReadExact<QFont>(*this, name, defaultValue);
}

StdPicture PropertyBag::ReadPicture(const std::string& name, const StdPicture& defaultValue) const {
    return ReadExact<StdPicture>(*this, name, defaultValue);
}

// False also for a property whose last written value equalled its default, as such a value is not
// kept.
bool PropertyBag::Contains(const std::string& name) const {
    return Lookup(name) != nullptr;
}

// Returns a copy, so the result stays valid when the bag changes later.
std::optional<PropertyValue> PropertyBag::Find(const std::string& name) const {
    const Entry* entry = Lookup(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->value;
}

// Names come in the order they were first stored. One that was removed by writing its default and
// then stored again moves to the end.
std::vector<std::string> PropertyBag::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace corvane::platform
