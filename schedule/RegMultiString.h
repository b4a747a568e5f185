// The multi-string registry pair: lists of texts kept as one REG_MULTI_SZ value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The strings of the value; empty when the key cannot be opened or the value is missing, of
// another type or unreadable. The two NULs that end the value are dropped before the split.
std::vector<std::string> GetRegMultiString(uint32_t root, std::string_view subkey,
                                           std::string_view name);

// Stores the non-empty texts, each followed by a NUL, and one more NUL (a single NUL for none),
// creating the key when needed. A failed write is not reported.
void SaveRegMultiString(uint32_t root, std::string_view subkey, std::string_view name,
                        const std::vector<std::string>& texts);

}  // namespace corvane
