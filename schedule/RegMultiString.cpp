// The multi-string registry pair.
#include "schedule/RegMultiString.h"

#include "common/RegistryHelpers.h"
#include "common/TraceLog.h"
#include "platform/registry.h"

namespace corvane {

using namespace platform;

// Converts between a list of texts and the NUL-separated body of one registry value. Reading drops
// the closing NULs and splits at the remaining ones; writing ends each text with a NUL and closes
// the list with another. A failed read gives an empty list and a failed write only a trace entry,
// so callers must check the number of texts themselves.
std::vector<std::string> GetRegMultiString(uint32_t root, std::string_view subkey,
                                           std::string_view name) {
    RegKey key;
    RegValue value;
    if (RegOpenKey(root, subkey, key) != ERROR_SUCCESS ||
        RegQueryValue(key, name, value) != ERROR_SUCCESS || value.type != REG_MULTI_SZ) {
        return {};
    }
    const std::string body = CutAtNull(CutAtNull(value.data, true), true);
    std::vector<std::string> texts;
    if (body.empty()) {
        return texts;
    }
    std::size_t from = 0;
    for (std::size_t nul = body.find('\0'); nul != std::string::npos; nul = body.find('\0', from)) {
        texts.push_back(body.substr(from, nul - from));
        from = nul + 1;
    }
    // The last text has lost its NUL, so the loop leaves it for this line.
    texts.push_back(body.substr(from));
    return texts;
}

void SaveRegMultiString(uint32_t root, std::string_view subkey, std::string_view name,
                        const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        // An empty text would read as the end of the list. Skipping it shifts the later texts
        // forward: an empty text and "5" store only "5".
        if (!text.empty()) {
            joined += text;
            joined += '\0';
        }
    }
    joined += '\0';
    RegKey key;
    int32_t rc = RegCreateKey(root, subkey, key);
    // The value is written only if the key was opened, so rc keeps the first failure for the
    // trace.
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValue(key, name, {REG_MULTI_SZ, joined});
    }
    if (rc != ERROR_SUCCESS) {
        TraceLog("SaveRegMultiString: " + std::string(subkey) + "\\" + std::string(name) +
                     " failed with code " + std::to_string(rc),
                 1);
    }
}

}  // namespace corvane
