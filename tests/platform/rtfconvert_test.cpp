// Tests of RTF detection and conversion through the converter program.
#include <gtest/gtest.h>

#include "platform/rtfconvert.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

using test::TempDir;
using test::WriteFile;

// The text must begin with the five characters `{\rtf` at its very first position. One leading
// space is enough to refuse it, and `{\rt` is one character short.
TEST(RtfConvert, RecognisesRichTextByItsStart) {
    EXPECT_TRUE(LooksLikeRtf("{\\rtf1\\ansi}"));
    EXPECT_TRUE(LooksLikeRtf("{\\rtf"));
    EXPECT_FALSE(LooksLikeRtf(" {\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf("{\\rt"));
    EXPECT_FALSE(LooksLikeRtf("plain {\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf(""));
}

TEST(RtfConvert, ConvertsToHtmlAndFailsCleanly) {
    TempDir dir;
    // `\'e9` is the RTF escape for byte 0xE9, an e with an acute accent, expected below as an HTML
    // entity.
    WriteFile(dir.file("notes.rtf"), "{\\rtf1\\ansi Caf\\'e9 \\b strong\\b0\\par}");
    std::string html;
    ASSERT_TRUE(ConvertRtfToHtml(dir.file("notes.rtf"), html));
    EXPECT_NE(html.find("<b>strong</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("Caf&eacute;"), std::string::npos) << html;

    // html still holds the first result here, so the empty string proves that a failed conversion
    // clears the output.
    EXPECT_FALSE(ConvertRtfToHtml(dir.file("missing.rtf"), html));
    EXPECT_EQ(html, "");
}

}  // namespace
}  // namespace corvane::platform
