// Tests of the password scrambler (its fixed mapping, ranges and round trips through the ini and
// registry files) and of the one-way password hashes.
#include <gtest/gtest.h>

#include <string>

#include "common/PasswordHash.h"
#include "common/PasswordScrambler.h"
#include "common/RegistryHelpers.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// Pins down how stored passwords are scrambled and hashed. Scrambled gives the code that one
// character maps to, as unsigned so that codes above 127 compare correctly. The scrambler tests
// fix the mapping, show that applying it twice restores the text, and send scrambled passwords
// through the ini and registry stores. The hash tests cover the one-way form, where a password can
// be verified but not read back.
unsigned char Scrambled(int code) {
    return static_cast<unsigned char>(
        ScrambleText(std::string(1, static_cast<char>(code)), true)[0]);
}

// Every password already stored depends on the mapping: these pins catch any change to it.
TEST(ScrambleText, MappingIsFixed) {
    // The pairs follow from swapping bit 0 with bit 4 and bit 1 with bit 3. "A" is 0x41 and
    // becomes 0x50, "P"; "d" is 0x64, has equal bits in both pairs and stays.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"A", "P"}, {"P", "A"}, {"password", "apyy}~id"}, {"Secret 1", "Ytxite 1"}};
    for (const auto& [plain, scrambled] : cases) {
        EXPECT_EQ(ScrambleText(plain, true), scrambled) << plain;
    }
}

TEST(ScrambleText, IsItsOwnInverseAndKeepsEveryCodeInItsRange) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    EXPECT_EQ(ScrambleText(ScrambleText(all, true), true), all);
    EXPECT_EQ(ScrambleText(all, true).size(), all.size());
    int changed = 0;
    for (int c = 0; c < 256; ++c) {
        const unsigned char s = Scrambled(c);
        const bool printableAscii = c >= 0x20 && c <= 0x7E;
        const bool printableHigh = c >= 0xA1;
        // Bits 5 to 7 do not move, so a code stays within its group of 32. That keeps printable
        // text printable and lets no line break into a stored value.
        EXPECT_EQ(s >= 0x20 && s <= 0x7E, printableAscii) << c;
        EXPECT_EQ(s >= 0xA1, printableHigh) << c;
        EXPECT_EQ(s < 0x20, c < 0x20) << c;  // NUL, CR and LF only from control characters
        EXPECT_EQ(s == ' ', c == ' ') << c;  // no new leading or trailing blanks
        EXPECT_EQ(s == 0, c == 0) << c;
        changed += s != c;
    }
    // A code stays the same when both bit pairs are equal, which holds for a quarter of the 256
    // codes: 64 stay and 192 change.
    EXPECT_EQ(changed, 192);  // all but the codes whose swapped bits are equal
}

TEST(ScrambleText, WithoutKeepCaseUpperCasesFirst) {
    const std::string texts[] = {"lockPass", "caf\xE9 \xFF", "MiXeD 123"};
    for (const std::string& text : texts) {
        EXPECT_EQ(ScrambleText(text, false), ScrambleText(UCase(text), true)) << text;
    }
    // The upper-casing cannot be undone: unscrambling gives "ABC", so whoever compares such a
    // password must upper-case the typed text as well.
    EXPECT_EQ(ScrambleText(ScrambleText("abc", false), true), "ABC");
}

// Passwords of every printable character survive both files, however they scramble.
class ScrambledStores : public ::testing::Test {
  protected:
    test::ScopedSettingsFolder dir;

    static std::vector<std::string> Passwords() {
        std::string ascii, high;
        // The loops leave out the blank and 0xA0. Blanks are tested inside a text, and the last
        // entries bring in quotes, brackets, = and ;, which have a meaning in ini files.
        for (int c = 0x21; c <= 0x7E; ++c) {
            ascii += static_cast<char>(c);
        }
        for (int c = 0xA1; c <= 0xFF; ++c) {
            high += static_cast<char>(c);
        }
        return {ascii, high, "pass word", "\"quoted\\", "[x]=;y", "a"};
    }
};

TEST_F(ScrambledStores, RoundTripThroughAnIniFile) {
    const std::string ini = dir.file("Corvane.ini");
    for (const std::string& password : Passwords()) {
        ASSERT_TRUE(platform::WritePrivateProfileString("DAB", "Password1",
                                                        ScrambleText(password, true), ini));
        EXPECT_EQ(
            ScrambleText(platform::GetPrivateProfileString("DAB", "Password1", "", ini), true),
            password);
        ASSERT_TRUE(platform::WritePrivateProfileSection(
            "DAB2", {"Password2=" + ScrambleText(password, true)}, ini));
        const auto lines = platform::GetPrivateProfileSection("DAB2", ini);
        ASSERT_EQ(lines.size(), 1u);
        // "Password2=" is 10 characters long. Cutting by length and not at a separator keeps any =
        // inside the scrambled value.
        EXPECT_EQ(ScrambleText(lines[0].substr(10), true), password);
    }
}

TEST_F(ScrambledStores, RoundTripThroughTheRegistry) {
    const uint32_t hklm = platform::HKEY_LOCAL_MACHINE;
    for (const std::string& password : Passwords()) {
        SaveRegString(hklm, kProductRegKey, "RemotePassword", ScrambleText(password, true), "");
        EXPECT_EQ(ScrambleText(GetRegString(hklm, kProductRegKey, "RemotePassword", ""), true),
                  password);
    }
    SaveRegString(hklm, kProductRegKey, "LockPass", ScrambleText("typed", false), "");
    // Text typed in lower case is stored as the scrambled upper-case text, so both spellings give
    // the same stored value.
    EXPECT_EQ(GetRegString(hklm, kProductRegKey, "LockPass", ""), ScrambleText("TYPED", true));
}

TEST(PasswordHash, VerifiesOnlyTheHashedPassword) {
    const std::string hash = HashPassword("Lock Pass");
    EXPECT_EQ(hash.rfind("$y$", 0), 0u);
    EXPECT_EQ(hash.find("Lock"), std::string::npos);
    const std::pair<const char*, bool> cases[] = {
        {"Lock Pass", true}, {"lock pass", false}, {"Lock Pass ", false}, {"", false}};
    for (const auto& [attempt, ok] : cases) {
        EXPECT_EQ(VerifyPassword(attempt, hash), ok) << attempt;
    }
    const std::string again = HashPassword("Lock Pass");
    EXPECT_NE(again, hash);  // a fresh salt every time
    // Both hashes verify although they differ, because the salt is kept within the hash text.
    EXPECT_TRUE(VerifyPassword("Lock Pass", again));
    const std::string empty = HashPassword("");
    EXPECT_TRUE(VerifyPassword("", empty));
    EXPECT_FALSE(VerifyPassword("x", empty));
}

TEST(PasswordHash, MalformedHashesAndNulPasswordsNeverMatch) {
    const std::string hash = HashPassword("secret");
    // The list holds an empty entry, plain text, bare or cut-off prefixes, crypt's failure mark
    // "*0", a hash one character short and one with a NUL. None may match, not even an empty
    // attempt.
    const std::string bad[] = {"",
                               "secret",
                               "$y$",
                               "*0",
                               "$y$j9T$",
                               hash.substr(0, hash.size() - 1),
                               std::string("$y$\0", 4)};
    for (const std::string& stored : bad) {
        EXPECT_FALSE(VerifyPassword("secret", stored)) << stored;
        EXPECT_FALSE(VerifyPassword("", stored)) << stored;
    }
    // A C string ends at the NUL, so without a check of its own this 11-character attempt would be
    // hashed as "secret" and match.
    EXPECT_FALSE(VerifyPassword(std::string("secret\0more", 11), hash));
    try {
        HashPassword(std::string("sec\0ret", 7));
        FAIL() << "a NUL was accepted";
    } catch (const VBError& e) {
        EXPECT_EQ(e.Number, vberr::InvalidProcedureCall);
        // The error text may end up in a box or a log, so it must not repeat any of the password.
        EXPECT_EQ(e.Description.find("sec"), std::string::npos);
    }
}

}  // namespace
}  // namespace corvane
