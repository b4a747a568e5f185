// Tests of the float text conversions: shortest forms, the locale's decimal sign, and the errors
// of texts that are no number.
#include <gtest/gtest.h>

#include "platform/numtext.h"
#include "platform/vberr.h"
#include "tests/support/raised.h"
#include "tests/support/scoped_env.h"

namespace corvane::platform {
namespace {

using test::ErrorNumberOf;

TEST(NumText, SingleToTextGivesTheShortestForm) {
    test::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    const std::pair<float, const char*> cases[] = {
        {3600.0f, "3600"},   {0.0f, "0"},           {0.5f, "0.5"},
        {-12.25f, "-12.25"}, {86399.5f, "86399.5"}, {1234567.0f, "1234567"},
        {1e8f, "1E+08"},
    };
    for (auto [value, want] : cases) {
        EXPECT_EQ(SingleToText(value), want);
        EXPECT_EQ(TextToSingle(SingleToText(value), "t"), value) << want;
    }
    EXPECT_EQ(SingleToText(1.0f / 3), "0.3333333") << "seven significant digits";
    test::ScopedLocale german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(SingleToText(3600.5f), "3600,5");
    EXPECT_EQ(TextToSingle("3600,5", "t"), 3600.5f);
}

TEST(NumText, TextToSingleRefusesWhatIsNoNumber) {
    test::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    EXPECT_EQ(TextToSingle("  42 ", "t"), 42.0f);
    EXPECT_EQ(TextToSingle("1,000.5", "t"), 1000.5f);
    EXPECT_EQ(TextToSingle("-2.5E+02", "t"), -250.0f);
    const std::pair<const char*, int32_t> bad[] = {
        {"", vberr::TypeMismatch},    {"abc", vberr::TypeMismatch}, {"12abc", vberr::TypeMismatch},
        {"nan", vberr::TypeMismatch}, {"inf", vberr::TypeMismatch}, {"1e39", vberr::Overflow},
        {"-1e400", vberr::Overflow},
    };
    for (auto [text, error] : bad) {
        EXPECT_EQ(ErrorNumberOf([&] { TextToSingle(text, "t"); }), error) << text;
    }
}

}  // namespace
}  // namespace corvane::platform
