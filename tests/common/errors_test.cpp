// Tests of the error object, the problem message and the I/O information record.
#include <gtest/gtest.h>

#include "common/clsMMIOINFO.h"
#include "common/clsQVErr.h"
#include "platform/appinfo.h"
#include "platform/msgbox.h"

namespace corvane {
namespace {

TEST(ReportError, TextForEachCase) {
    clsQVErr current;
    current.LoadInfo(53, "x.y", "File not found");
    clsQVErr own;
    own.LoadInfo(vbObjectError + 7, "clsLog.StartLogging", "Soundcard not set.");
    // The number argument decides whether a description is added at all, and 0 adds none even when
    // an error is loaded. The description comes from the current error if its number matches,
    // otherwise from the standard text for the number, or is empty if there is none. The number in
    // brackets is that of the current error: hence (0) beside "File not found", and -2147221504 +
    // 7 = -2147221497 even where + 8 was passed.
    struct Case {
        std::string action;
        int32_t number;
        clsQVErr current;
        std::string text;
    } cases[] = {
        {"  while printing.  ", 0, {}, "There was a problem while printing."},
        {"Calling the  Driver", 0, current, "There was a problem Calling the  Driver"},
        {"while printing.", 53, current,
         "There was a problem while printing. and the error's description was reported as : "
         "\n\n\"File not found\" (53)"},
        {"x",
         53,
         {},
         "There was a problem x and the error's description was reported as : "
         "\n\n\"File not found\" (0)"},
        {"x", vbObjectError + 7, own,
         "There was a problem x and the error's description was reported as : "
         "\n\n\"Soundcard not set.\" (-2147221497)"},
        {"x", vbObjectError + 8, own,
         "There was a problem x and the error's description was reported as : \n\n\"\" "
         "(-2147221497)"},
    };
    // The third argument, true, keeps the report silent, so the recorder must stay empty after all
    // cases.
    MsgBoxRecorder boxes;
    for (const auto& c : cases) {
        EXPECT_EQ(ReportError(c.action, c.number, true, c.current), c.text);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ReportError, ShowsExclamationBoxUnderProgramTitle) {
    platform::AppInfo info = platform::App();
    info.title = "Halvard";
    platform::SetApp(info);
    MsgBoxRecorder boxes;
    clsQVErr err;
    err.LoadInfo(70, "s", "Permission denied");
    // This overload takes the number from the error object, and false asks for the box.
    const std::string text = ReportError("while printing.", err, false);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, text);
    // Style 48 is the exclamation icon with a lone OK button.
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    EXPECT_EQ(boxes.boxes()[0].title, "Halvard");
}

TEST(ClsQVErr, LoadFromErrThenRaiseHandsOnAllFiveValues) {
    try {
        try {
            throw VBError(vbObjectError + 3, "clsCvLogAudio.OpenWriteFile", "cannot open", "h.chm",
                          42);
        } catch (...) {
            // The error must be loaded inside the handler, where the exception is still current.
            // RaiseError then throws out of the inner handler, and the outer one receives the new
            // exception.
            clsQVErr e;
            e.LoadFromErr();
            e.RaiseError();
        }
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vbObjectError + 3);
        EXPECT_EQ(e.Source, "clsCvLogAudio.OpenWriteFile");
        EXPECT_EQ(e.Description, "cannot open");
        EXPECT_EQ(e.HelpFile, "h.chm");
        EXPECT_EQ(e.HelpContext, 42);
        return;
    }
    // Reached only if RaiseError returns instead of throwing.
    FAIL();
}

TEST(ClsQVErr, OutsideAHandlerLoadFromErrClears) {
    clsQVErr e;
    e.LoadInfo(5, "a", "b");
    // With no exception being handled, the values loaded before are wiped, not kept.
    e.LoadFromErr();
    EXPECT_EQ(e.Number, 0);
    EXPECT_EQ(e.Source, "");
}

TEST(ClsMMIOINFO, InfoWordsAndCopy) {
    clsMMIOINFO a;
    a.setAdwInfo(3, 99);
    EXPECT_EQ(a.adwInfo(3), 99);
    // Valid indices run from 0 to 3, so these are the nearest values outside on either side.
    for (int16_t bad : {int16_t{4}, int16_t{-1}}) {
        try {
            a.setAdwInfo(bad, 1);
            FAIL();
        } catch (const VBError& e) {
            // 0x80040001 is vbObjectError + 1; the cast gives the signed form that Number holds.
            EXPECT_EQ(e.Number, static_cast<int32_t>(0x80040001u));
            EXPECT_EQ(e.Source, "clsMMIOINFO.adwInfo");
            EXPECT_EQ(e.Description, "Array Index out of range (" + std::to_string(bad) + ")");
        }
    }
    a.dwFlags = 1;
    a.hmmio = 15;
    a.lDiskOffset = 12;
    auto copy = a.Copy();
    EXPECT_EQ(copy->hmmio, 15);
    EXPECT_EQ(copy->lDiskOffset, 12);
    EXPECT_EQ(copy->adwInfo(3), 99);
    // The copy owns its own fields and info words, so changing it must leave the source as it was.
    copy->hmmio = 2;
    copy->setAdwInfo(3, 1);
    EXPECT_EQ(a.hmmio, 15);
    EXPECT_EQ(a.adwInfo(3), 99);
}

}  // namespace
}  // namespace corvane
