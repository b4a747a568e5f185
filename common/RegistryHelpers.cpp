// Registry procedures with the default-is-never-stored rule.
#include "common/RegistryHelpers.h"

#include "common/TextHelpers.h"
#include "common/TraceLog.h"

namespace corvane {

namespace {

using namespace platform;

// Failed writes are noted for diagnosis; values never reach the trace, only their names.
void TraceFailure(const char* what, std::string_view subkey, std::string_view valueName,
                  int32_t rc) {
    // Success is silent, so callers can hand over every result code without testing it first.
    if (rc != ERROR_SUCCESS) {
        TraceLog(std::string(what) + ": " + std::string(subkey) + "\\" + std::string(valueName) +
                     " failed with code " + std::to_string(rc),
                 1);
    }
}

// One result code covers both steps: when the key cannot be created the value is not written, and
// the creation's code is the one traced. `what` names the public procedure in the trace line.
void StoreValue(const char* what, uint32_t root, std::string_view subkey,
                std::string_view valueName, const RegValue& value) {
    RegKey key;
    int32_t rc = RegCreateKey(root, subkey, key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValue(key, valueName, value);
    }
    TraceFailure(what, subkey, valueName, rc);
}

// Opens the key and never creates it, so storing a default leaves no empty key behind. A key that
// does not open ends the call with nothing to delete.
void DeleteIfKeyExists(const char* what, uint32_t root, std::string_view subkey,
                       std::string_view valueName) {
    RegKey key;
    if (RegOpenKey(root, subkey, key) != ERROR_SUCCESS) {
        return;
    }
    const int32_t rc = RegDeleteValue(key, valueName);
    // A value that is already missing is the state wanted, so that code is turned into success and
    // not traced.
    TraceFailure(what, subkey, valueName, rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc);
}

}  // namespace

std::string GetRegString(uint32_t root, std::string_view subkey, std::string_view valueName,
                         std::string_view defaultValue) {
    RegKey key;
    if (RegOpenKey(root, subkey, key) != ERROR_SUCCESS) {
        return std::string(defaultValue);
    }
    std::string text;
    // A value of another type still counts as a success here, with an empty text, so it does not
    // bring back the default.
    if (QueryRegString(key, valueName, text) != ERROR_SUCCESS) {
        return std::string(defaultValue);
    }
    return text;
}

int32_t GetRegDWord(uint32_t root, std::string_view subkey, std::string_view valueName,
                    int32_t defaultValue) {
    RegKey key;
    RegValue value;
    if (RegOpenKey(root, subkey, key) != ERROR_SUCCESS ||
        RegQueryValue(key, valueName, value) != ERROR_SUCCESS || value.data.size() > 4) {
        return defaultValue;
    }
    // The lowest byte comes first: the bytes 01 02 give 0x0201 = 513, four bytes FF give -1, and
    // an empty value gives 0. The size limit above keeps the shift at 24 or less.
    uint32_t number = 0;  // fewer than 4 bytes fill the low bytes of a zero number
    for (size_t i = 0; i < value.data.size(); ++i) {
        number |= static_cast<uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
    }
    return static_cast<int32_t>(number);
}

void SaveRegString(uint32_t root, std::string_view subkey, std::string_view valueName,
                   std::string_view text, std::string_view defaultValue) {
    // With the default "10", saving "10" removes the value. A reader that passes "20" as its
    // default would then get "20", so a default must be changed for reader and writer together.
    if (text != defaultValue) {
        StoreValue("SaveRegString", root, subkey, valueName, RegStringValue(text));
    } else {
        DeleteIfKeyExists("SaveRegString", root, subkey, valueName);
    }
}

void SaveRegDWord(uint32_t root, std::string_view subkey, std::string_view valueName, int32_t value,
                  int32_t defaultValue) {
    // The stored number is deleted when the default is saved, so an old value cannot outlive a
    // return to the default.
    if (value != defaultValue) {
        StoreValue("SaveRegDWord", root, subkey, valueName, RegDWordValue(value));
    } else {
        DeleteIfKeyExists("SaveRegDWord", root, subkey, valueName);
    }
}

void DeleteRegValue(uint32_t root, std::string_view subkey, std::string_view valueName) {
    DeleteIfKeyExists("DeleteRegValue", root, subkey, valueName);
}

// Existence is judged by opening the key: any result but success gives false.
bool RegKeyExists(uint32_t root, std::string_view subkey) {
    RegKey key;
    return RegOpenKey(root, subkey, key) == ERROR_SUCCESS;
}

// On a failure `text` is left untouched, so a caller must look at the result code before using it.
int32_t QueryRegString(const RegKey& key, std::string_view valueName, std::string& text) {
    RegValue value;
    const int32_t rc = RegQueryValue(key, valueName, value);
    if (rc == ERROR_SUCCESS) {
        text = value.type == REG_SZ ? CutAtNull(value.data) : std::string();
    }
    return rc;
}

// For "a", NUL, "b", NUL, "c" the default gives "a", while `fromEnd` gives "a", NUL, "b".
std::string CutAtNull(std::string_view text, bool fromEnd) {
    if (!fromEnd) {
        return TrimAtNull(text);
    }
    const size_t nul = text.rfind('\0');
    return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

}  // namespace corvane
