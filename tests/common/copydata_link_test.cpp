// Tests of the window-message text link: what is sent, what is read back, and its limits.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "common/CopyDataLink.h"
#include "platform/copydata.h"
#include "platform/cp1252.h"
#include "platform/vberr.h"

namespace corvane {
namespace {

// A receiving window that reads every text it gets, as the programs' handlers do.
struct TextWindow {
    // The handler captures `this`, so a TextWindow must stay at the address where it was made;
    // copying or moving it would leave the handler writing to the old object. `answer` is what the
    // sender gets back as the result of SendCopyDataString.
    explicit TextWindow(const std::string& caption, int32_t answer = 5)
        : endpoint(caption, [this, answer](const platform::CopyDataRecord& r) {
              ++calls;
              tag = r.dwData;
              count = r.cbData;
              text = ReadCopyDataString(&r);
              return answer;
          }) {}
    platform::CopyDataEndpoint endpoint;
    int calls = 0;
    uint32_t tag = 0;
    uint32_t count = 0;
    std::string text;
};

TEST(CopyDataLink, TextsArriveWithTagAndCount) {
    TextWindow window("Vantrel Ltd. - Corvane Server");
    const std::string texts[] = {"",
                                 "IDLE",
                                 "ACTIVE12",
                                 "FileArchiveError:\\\\SERVER\\share\\Logger1\\00001.wav",
                                 std::string(512, 'x'),
                                 "caf\xE9 \x80 \xFF",
                                 ToCp1252(QString::fromUtf8("path \xE2\x82\xAC \xE4\xB8\xAD"))};
    // The fields are checked straight after each send, so the text must be delivered and answered
    // before SendCopyDataString returns. The count includes the closing NUL: "IDLE" travels as 5
    // bytes, and the 512-character text, the longest one accepted, as 513.
    for (const std::string& text : texts) {
        window.calls = 0;
        EXPECT_EQ(SendCopyDataString(0, "Vantrel Ltd. - Corvane Server", text, 0), 5);
        EXPECT_EQ(window.calls, 1);
        EXPECT_EQ(window.tag, 3u);
        EXPECT_EQ(window.count, text.size() + 1);
        EXPECT_EQ(window.text, text);
    }
    // A character without an 8-bit form arrives as a visible '?'.
    EXPECT_EQ(window.text, "path \x80 ?");
}

TEST(CopyDataLink, CaptionSearchIgnoresCase) {
    TextWindow window("log processor", 1);
    EXPECT_EQ(SendCopyDataString(0, "Log Processor", "SHUTDOWN", 0), 1);
    EXPECT_EQ(window.text, "SHUTDOWN");
    // The whole caption has to match, not just its beginning. A result of 0 means that no window
    // was found, so a handler that answers 0 could not be told apart from a missing window.
    EXPECT_EQ(SendCopyDataString(0, "Log Processor 2", "SHUTDOWN", 0), 0);
}

TEST(CopyDataLink, TooLongTextRaisesAndSendsNothing) {
    TextWindow window("Log Processor");
    try {
        SendCopyDataString(0, "Log Processor", std::string(513, 'x'), 0);
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::SubscriptOutOfRange);
    }
    // Serving the endpoints once more would deliver a message that was still waiting, so the zero
    // count below shows that nothing was sent at all.
    platform::ServeCopyDataEndpoints(20);
    EXPECT_EQ(window.calls, 0);
    EXPECT_EQ(window.endpoint.PendingConnections(), 0u);
    // Without a window there is nothing to refuse: the search comes first.
    EXPECT_EQ(SendCopyDataString(0, "No Such Window", std::string(513, 'x'), 0), 0);
}

// The third argument gives the endpoint the handle 77. A nonzero target is looked up by handle
// alone: 77 is reached despite a wrong caption, and 78 finds nothing even though the caption fits.
TEST(CopyDataLink, TargetHandleSkipsTheCaption) {
    platform::CopyDataEndpoint window(
        "Handle Window",
        [](const platform::CopyDataRecord& r) {
            return static_cast<int32_t>(ReadCopyDataString(&r).size());
        },
        [] { return 77; });
    EXPECT_EQ(SendCopyDataString(77, "ignored caption", "four", 0), 4);
    EXPECT_EQ(SendCopyDataString(78, "Handle Window", "four", 0), 0);
}

// The record only points into `bytes`, so the string passed in must outlive it; a temporary would
// leave the pointer dangling once the full expression ends. `count` is set apart from the real
// length so that a test can make the two disagree.
platform::CopyDataRecord Record(uint32_t tag, uint32_t count, const std::string& bytes) {
    return platform::CopyDataRecord{tag, count, reinterpret_cast<const uint8_t*>(bytes.data()),
                                    std::min<size_t>(bytes.size(), platform::kCopyDataMaxBytes)};
}

TEST(CopyDataLink, ReadingRecords) {
    const std::string longText = std::string(10, 'a') + '\0' + std::string(2000, 'b');
    struct Case {
        const char* what;
        uint32_t tag;
        uint32_t count;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"text", 3, 5, std::string("ABCD\0", 5), "ABCD"},
        {"empty", 3, 1, std::string("\0", 1), ""},
        {"no bytes", 3, 0, "", ""},
        {"count shorter than bytes", 3, 3, "abcdef", "abc"},
        {"cut at first NUL", 3, 7, std::string("ab\0cd\0", 7), "ab"},
        {"count above the buffer", 3, 100000, longText, std::string(10, 'a')},
        {"other tag", 4, 5, std::string("ABCD\0", 5), std::string(256, ' ')},
        {"8-bit bytes", 3, 4, std::string("\x80\xE9\xFF\0", 4), "\x80\xE9\xFF"},
    };
    // The reader takes the smallest of count, bytes present and its own buffer, then cuts at the
    // first NUL. "abcdef" with count 3 has no NUL of its own and still gives "abc", because the
    // rest of the buffer is zero. A tag other than 3 gives 256 spaces instead of an error.
    for (const Case& c : cases) {
        const platform::CopyDataRecord r = Record(c.tag, c.count, c.bytes);
        EXPECT_EQ(ReadCopyDataString(&r), c.text) << c.what;
    }
}

// With 1024 or more bytes free of NUL the buffer is filled to its end and no terminator is left to
// cut at. The count 0xFFFFFFFF would be -1 as a signed 32-bit number; it must act as a very large
// count and end in the same error.
TEST(CopyDataLink, ReadingWithoutNulInTheBufferRaises) {
    const std::string full(1024, 'x');
    const std::string more(3000, 'x');
    const platform::CopyDataRecord records[] = {Record(3, 1024, full), Record(3, 3000, more),
                                                Record(3, 0xFFFFFFFFu, more)};
    for (const auto& r : records) {
        try {
            ReadCopyDataString(&r);
            FAIL() << "no error for count " << r.cbData;
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, vberr::InvalidProcedureCall);
        }
    }
    EXPECT_THROW(ReadCopyDataString(nullptr), VBError);
    // 1023 bytes leave the last byte of the zero-filled buffer as the NUL.
    const std::string almost(1023, 'y');
    const platform::CopyDataRecord r = Record(3, 1023, almost);
    EXPECT_EQ(ReadCopyDataString(&r), almost);
}

}  // namespace
}  // namespace corvane
