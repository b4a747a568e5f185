// Tests of the passwords kept out of support packages and of the registry branch export.
#include <gtest/gtest.h>

#include "common/RegistryHelpers.h"
#include "platform/registry.h"
#include "support/SupportRedaction.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

TEST(SupportRedaction, PasswordNames) {
    // Covers Pass and Password at the end of a name, a number after them, and capitals.
    // PassServicePass counts although it also begins with Pass.
    for (const char* name :
         {"LockPass", "RemotePassword", "EmailPassword", "ViewPassword0", "EditPassword3",
          "PassServicePass", "LogServicePassword", "PASSWORD"}) {
        EXPECT_TRUE(IsPasswordName(name)) << name;
    }
    // Near misses: beginning with Pass isn't enough, and neither an empty name nor one shorter
    // than Pass may match.
    for (const char* name : {"PassThru", "PassIPAddr", "PassServiceName", "Fullname", "", "Pas"}) {
        EXPECT_FALSE(IsPasswordName(name)) << name;
    }
}

TEST(SupportRedaction, SettingsFilesKeepEverythingButSetPasswords) {
    // Everything after the equals sign is replaced, so "EmailPassword = y " keeps the blank before
    // the sign but loses those after it. A commented line and an empty password stay as they are,
    // and each line keeps its own kind of ending.
    EXPECT_EQ(MaskIniPasswords("[A]\r\nLockPass=x\r\n;EditPassword=c\r\nPassThru=1\r\n"
                               "RemotePassword=\r\nEmailPassword = y \nno equals\r\nend"),
              "[A]\r\nLockPass=********\r\n;EditPassword=c\r\nPassThru=1\r\n"
              "RemotePassword=\r\nEmailPassword =********\nno equals\r\nend");
}

TEST(SupportRedaction, RegistryExportsMaskValuesAndTheirContinuationLines) {
    // The hex value runs over two lines, and both must go, or the second would still give away
    // part of it. Masked values become plain strings whatever their type was, and escaped quotes
    // inside a name must not end the name early.
    const std::string reg =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel]\r\n"
        "\"LockPass\"=\"abc\"\r\n"
        "\"EmailPassword\"=hex(1):61,62,\\\r\n  63,64\r\n"
        "\"RemotePassword\"=\"\"\r\n"
        "\"Say \\\"Password\\\"\"=dword:00000001\r\n"
        "\"PassThru\"=\"1\"\r\n"
        "@=\"default\"\r\n";
    EXPECT_EQ(MaskRegPasswords(reg),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel]\r\n"
              "\"LockPass\"=\"********\"\r\n"
              "\"EmailPassword\"=\"********\"\r\n"
              "\"RemotePassword\"=\"\"\r\n"
              "\"Say \\\"Password\\\"\"=\"********\"\r\n"
              "\"PassThru\"=\"1\"\r\n"
              "@=\"default\"\r\n");
}

TEST(SupportRedaction, BranchExportHoldsTheKeyAndTheKeysBelowItOnly) {
    test::ScopedSettingsFolder settings;
    SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel\\Corvane v3", "LockPass", "hash", "");
    SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel\\Corvane v3", "LogCount", "2", "");
    SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel\\Support", "Address", "1 St\r\nTown", "");
    // Begins with the same letters but isn't below the key, so a plain prefix comparison would
    // wrongly include it.
    SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VantrelOther", "Secret", "no", "");
    SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "Secret", "no", "");
    // The same path under another root, which must stay out too.
    SaveRegString(HKEY_CURRENT_USER, "SOFTWARE\\Vantrel", "User", "no", "");
    // Key names are matched without regard to case, and a trailing backslash is accepted. The
    // headings still show the stored spelling.
    const std::string text = ExportRegistryBranch(HKEY_LOCAL_MACHINE, "software\\VANTREL\\");
    EXPECT_TRUE(text.starts_with("REGEDIT4\r\n\r\n")) << text;
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3]"), std::string::npos);
    EXPECT_NE(text.find("\"LogCount\"=\"2\""), std::string::npos);
    EXPECT_NE(text.find("\"LockPass\"=\"********\""), std::string::npos);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Support]"), std::string::npos);
    // An address with a line break can't be written as a quoted string on one line, so it is
    // exported as hex bytes.
    EXPECT_NE(text.find("\"Address\"=hex(1):"), std::string::npos);
    EXPECT_EQ(text.find("hash"), std::string::npos);
    EXPECT_EQ(text.find("Secret"), std::string::npos);
    EXPECT_EQ(text.find("User"), std::string::npos);
    // A key that doesn't exist gives the header alone, not an empty text.
    EXPECT_EQ(ExportRegistryBranch(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing"), "REGEDIT4\r\n\r\n");
}

}  // namespace
}  // namespace corvane
