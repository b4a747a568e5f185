// Tests of the registry procedures (defaults never stored, text and number reads) and the e-mail
// alert settings.
#include <gtest/gtest.h>

#include <string>

#include "common/CEmailSettings.h"
#include "common/PasswordScrambler.h"
#include "common/RegistryHelpers.h"
#include "platform/registry.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using namespace platform;

constexpr uint32_t HKLM = HKEY_LOCAL_MACHINE;
const std::string kMailKey = std::string(kProductRegKey) + "\\EmailAlertSettings";

// Each test starts from an empty registry in a settings folder of its own.
class RegistrySettings : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so this folder is in place before the
    // test body runs and is released after it.
    test::ScopedSettingsFolder dir;

    // Stores a raw value, creating its key.
    static void Put(const std::string& subkey, const std::string& name, const RegValue& value) {
        RegKey key;
        ASSERT_EQ(RegCreateKey(HKLM, subkey, key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValue(key, name, value), ERROR_SUCCESS);
    }
    // Whether the value is stored at all.
    static bool Stored(const std::string& subkey, const std::string& name) {
        RegKey key;
        RegValue value;
        return RegOpenKey(HKLM, subkey, key) == ERROR_SUCCESS &&
               RegQueryValue(key, name, value) == ERROR_SUCCESS;
    }
};

TEST_F(RegistrySettings, AValueEqualToItsDefaultIsDeletedNotStored) {
    // The last argument is the default to compare with. "STUDIO1" differs from "" and 500 from 0,
    // so both are stored.
    SaveRegString(HKLM, kProductRegKey, "ServerName", "STUDIO1", "");
    SaveRegDWord(HKLM, kProductRegKey, "HWPulseInterval", 500, 0);
    EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "ServerName", ""), "STUDIO1");
    EXPECT_EQ(GetRegDWord(HKLM, kProductRegKey, "HWPulseInterval", 0), 500);

    SaveRegString(HKLM, kProductRegKey, "ServerName", "", "");
    SaveRegDWord(HKLM, kProductRegKey, "HWPulseInterval", 0, 0);
    EXPECT_FALSE(Stored(kProductRegKey, "ServerName"));
    EXPECT_FALSE(Stored(kProductRegKey, "HWPulseInterval"));
    // Reading with a different default from the one used for saving shows that the value is really
    // gone: a stored empty text would read as "", not "dflt".
    EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "ServerName", "dflt"), "dflt");
    EXPECT_EQ(GetRegDWord(HKLM, kProductRegKey, "HWPulseInterval", 7), 7);
    EXPECT_TRUE(RegKeyExists(HKLM, kProductRegKey));  // the key stays

    // The comparison with the default is exact: another case is another value.
    SaveRegString(HKLM, kProductRegKey, "Name", "abc", "ABC");
    EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "Name", "ABC"), "abc");
    SaveRegString(HKLM, kProductRegKey, "Name", "ABC", "ABC");
    EXPECT_FALSE(Stored(kProductRegKey, "Name"));
}

TEST_F(RegistrySettings, ReadsAndDefaultSavesOfAMissingKeyCreateNothing) {
    EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "ServerName", "x"), "x");
    EXPECT_EQ(GetRegDWord(HKLM, kProductRegKey, "HWPulseInterval", -3), -3);
    // Saving a default amounts to a deletion, and deleting from a key that does not exist must
    // neither fail nor create the key or the registry file.
    SaveRegString(HKLM, kProductRegKey, "ServerName", "same", "same");
    SaveRegDWord(HKLM, kProductRegKey, "HWPulseInterval", 4, 4);
    DeleteRegValue(HKLM, kProductRegKey, "ServerName");
    EXPECT_FALSE(RegKeyExists(HKLM, kProductRegKey));
    EXPECT_FALSE(test::FileExists(RegistryFile()));
    // Saving a real value creates the missing keys on the way, so the product key appears along
    // with the two below it.
    SaveRegString(HKLM, kProductRegKey + std::string("\\Deep\\Below"), "v", "1", "");
    EXPECT_TRUE(RegKeyExists(HKLM, kProductRegKey));
    EXPECT_TRUE(RegKeyExists(HKLM, kProductRegKey + std::string("\\Deep\\Below")));
}

TEST_F(RegistrySettings, TextReadsCutAtTheFirstNulAndOtherTypesReadEmpty) {
    // The explicit lengths keep the NULs inside the strings; built from a bare literal,
    // "pl\0ain\0" would already end after "pl". A stored value that is not REG_SZ reads as empty
    // and not as the default, which is kept for a value that is missing.
    const std::pair<RegValue, std::string> cases[] = {
        {RegStringValue("plain"), "plain"},
        {{REG_SZ, std::string("plain\0", 6)}, "plain"},
        {{REG_SZ, std::string("pl\0ain\0", 7)}, "pl"},
        {RegStringValue(""), ""},
        {RegDWordValue(5), ""},
        {{REG_MULTI_SZ, std::string("a\0b\0\0", 5)}, ""},
        {{REG_BINARY, "bytes"}, ""},
    };
    for (const auto& [value, expected] : cases) {
        Put(kProductRegKey, "V", value);
        EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "V", "default"), expected) << expected;
    }
    EXPECT_EQ(GetRegString(HKLM, kProductRegKey, "Missing", "default"), "default");
}

TEST_F(RegistrySettings, NumberReadsTakeUpToFourBytesOfAnyType) {
    // The bytes are taken lowest first and missing high bytes count as 0: 10 01 gives 0x0110, and
    // the text "ab", bytes 61 62, gives 0x6261. No bytes at all give 0, while five bytes do not
    // fit and give the default, 99.
    const std::pair<RegValue, int32_t> cases[] = {
        {RegDWordValue(-1), -1},
        {RegDWordValue(INT32_MIN), INT32_MIN},
        {{REG_DWORD, std::string("\x10\x01", 2)}, 0x0110},
        {{REG_BINARY, std::string("\x01\x00\x00\x00", 4)}, 1},
        {RegStringValue("ab"), 0x6261},
        {{REG_BINARY, ""}, 0},
        {{REG_BINARY, std::string(5, '\x01')}, 99},  // longer than a number: the default
    };
    for (const auto& [value, expected] : cases) {
        Put(kProductRegKey, "N", value);
        EXPECT_EQ(GetRegDWord(HKLM, kProductRegKey, "N", 99), expected) << expected;
    }
}

TEST_F(RegistrySettings, QueryRegStringGivesTheResultCode) {
    Put(kProductRegKey, "T", {REG_SZ, std::string("text\0", 5)});
    Put(kProductRegKey, "D", RegDWordValue(1));
    RegKey key;
    ASSERT_EQ(RegOpenKey(HKLM, kProductRegKey, key), ERROR_SUCCESS);
    std::string text = "unchanged";
    EXPECT_EQ(QueryRegString(key, "T", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "text");
    // A value of another type counts as a successful read of empty text, so the old contents are
    // replaced.
    EXPECT_EQ(QueryRegString(key, "D", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "");
    // Set again because the read before emptied it; a failed query must leave the caller's text as
    // it was.
    text = "unchanged";
    EXPECT_EQ(QueryRegString(key, "Missing", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "unchanged");
}

TEST(CutAtNull, FirstOrLastNul) {
    struct Case {
        std::string text;
        bool fromEnd;
        std::string expected;
    };
    // With "ab", NUL, "c", NUL, cutting at the first NUL leaves "ab", and cutting at the last
    // leaves four characters with the inner NUL kept. Text without a NUL comes back whole either
    // way.
    const Case cases[] = {{"abc", false, "abc"},
                          {std::string("ab\0c\0", 5), false, "ab"},
                          {std::string("ab\0c\0", 5), true, std::string("ab\0c", 4)},
                          {std::string("\0", 1), false, ""},
                          {"", true, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CutAtNull(c.text, c.fromEnd), c.expected);
    }
}

TEST_F(RegistrySettings, EmailSettingsMapToTheirValues) {
    CEmailSettings mail;
    EXPECT_EQ(mail.RegKey(), kMailKey);
    mail.setToAddress("ops@example.org");
    mail.setFromAddress("logger@example.org");
    mail.setServer("smtp.example.org");
    mail.setUserName("Logger");
    // The value names differ from the property names, for example Server is stored as EmailServer.
    // Reading them through GetRegString fixes the stored names, which a round trip through the
    // same object would not do.
    const std::pair<const char*, std::string> stored[] = {{"EmailAddress", "ops@example.org"},
                                                          {"FromAddress", "logger@example.org"},
                                                          {"EmailServer", "smtp.example.org"},
                                                          {"EmailUsername", "Logger"}};
    for (const auto& [name, text] : stored) {
        EXPECT_EQ(GetRegString(HKLM, kMailKey, name, ""), text) << name;
    }
    EXPECT_EQ(mail.ToAddress(), "ops@example.org");
    EXPECT_EQ(mail.FromAddress(), "logger@example.org");
    EXPECT_EQ(mail.Server(), "smtp.example.org");
    EXPECT_EQ(mail.UserName(), "Logger");

    // Empty text is the default of this property, so setting it deletes the value.
    mail.setToAddress("");
    EXPECT_FALSE(Stored(kMailKey, "EmailAddress"));
    EXPECT_EQ(mail.ToAddress(), "");

    // Nothing is cached: another writer's change is seen at once.
    SaveRegString(HKLM, kMailKey, "EmailServer", "other.example.org", "");
    EXPECT_EQ(mail.Server(), "other.example.org");
}

TEST_F(RegistrySettings, EmailEnabledIsTrueOnlyForOne) {
    CEmailSettings mail;
    EXPECT_FALSE(mail.Enabled());
    mail.setEnabled(true);
    EXPECT_EQ(GetRegDWord(HKLM, kMailKey, "EmailEnabled", 0), 1);
    EXPECT_TRUE(mail.Enabled());
    // Put replaces the 1 stored above. Numbers other than 1, among them the nonzero 2 and -1, must
    // read as disabled.
    for (int32_t stored : {2, -1, 0}) {
        Put(kMailKey, "EmailEnabled", RegDWordValue(stored));
        EXPECT_FALSE(mail.Enabled()) << stored;
    }
    // Disabled equals the default of 0, so nothing is left in the registry.
    mail.setEnabled(false);
    EXPECT_FALSE(Stored(kMailKey, "EmailEnabled"));
}

TEST_F(RegistrySettings, EmailPasswordIsStoredScrambledAndReadAsTyped) {
    CEmailSettings mail;
    mail.setPassword("Secret Pa55");
    const std::string stored = GetRegString(HKLM, kMailKey, "EmailPassword", "");
    // The stored text must be what ScrambleText gives, and the next check makes sure that it is
    // not simply the input; password() then has to turn it back.
    EXPECT_EQ(stored, ScrambleText("Secret Pa55", true));
    EXPECT_NE(stored, "Secret Pa55");
    EXPECT_EQ(mail.password(), "Secret Pa55");
    mail.setPassword("");
    EXPECT_FALSE(Stored(kMailKey, "EmailPassword"));
}

TEST_F(RegistrySettings, WritingRegKeyReadsNothingAndMovesEveryProperty) {
    CEmailSettings mail;
    mail.setRegKey("SOFTWARE\\Elsewhere");
    // Changing the key is a change in the object alone: no registry file has been written yet.
    EXPECT_FALSE(test::FileExists(RegistryFile()));
    mail.setServer("s");
    EXPECT_EQ(GetRegString(HKLM, "SOFTWARE\\Elsewhere", "EmailServer", ""), "s");
    // The save went to the new key and did not create the usual one as well.
    EXPECT_FALSE(RegKeyExists(HKLM, kMailKey));
}

}  // namespace
}  // namespace corvane
