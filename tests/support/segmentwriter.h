// A segment writer set up as a record event sets it up (for test programs that link the log
// engine).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "logengine/clsCvLogAudio.h"

namespace corvane::test {

// Gives the writer its buffer length and formats and opens `path` for writing: 0 or the open's
// code.
inline int32_t OpenWriter(clsCvLogAudio& writer, std::span<const uint8_t> record,
                          std::span<const uint8_t> write, double bufferSecs,
                          const std::string& path) {
    writer.setdBufLenSecs(bufferSecs);
    writer.setRecordFormatSize(static_cast<int32_t>(record.size()));
    writer.SetRecordFormat(record);
    writer.setWriteFormatSize(static_cast<int32_t>(write.size()));
    writer.SetWriteFormat(write);
    return writer.OpenAudioFile(path, 1);
}

}  // namespace corvane::test
