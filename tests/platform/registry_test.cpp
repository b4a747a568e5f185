// Tests of the registry stand-in: REGEDIT4 round trips of every type, keys, names, deletes,
// hand-written files and the file's mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/registry.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr const char* kProduct = "SOFTWARE\\Vantrel\\Corvane v3";

// Each test gets a settings folder of its own, so that it starts from an empty registry.
class Registry : public ::testing::Test {
  protected:
    // This member is set up before the test body runs, so the registry file is looked for in the
    // test's own folder from the first call on.
    test::ScopedSettingsFolder settings;

    // A failure is recorded but does not stop the test, since ASSERT cannot be used in a function
    // that returns a value. The key is returned either way.
    RegKey Create(const std::string& path, uint32_t root = HKEY_LOCAL_MACHINE) {
        RegKey key;
        EXPECT_EQ(RegCreateKey(root, path, key), ERROR_SUCCESS) << path;
        return key;
    }
    // As in Create, a failed query is reported and the value is still returned, so the caller's
    // comparison runs as well.
    RegValue Query(const RegKey& key, const std::string& name) {
        RegValue value;
        EXPECT_EQ(RegQueryValue(key, name, value), ERROR_SUCCESS) << name;
        return value;
    }
};

TEST_F(Registry, EveryTypeSurvivesTheFile) {
    std::string longBinary;
    for (int i = 0; i < 60; ++i) {
        // The cast keeps the low byte, so the products pass 255 and wrap: i = 37 gives 259, stored
        // as 3. Sixty bytes are also too many for one line of hex text.
        longBinary += static_cast<char>(i * 7);
    }
    // Each row is awkward in its own way: quotes and backslashes, text with a NUL or a line break,
    // empty data, a number two bytes long and the unnamed default value. Lengths are given so that
    // NULs count. "Multi" is split into two literals because "\07200" would be read as a longer
    // octal escape.
    const std::pair<const char*, RegValue> cases[] = {
        {"Text", RegStringValue("say \"hi\" to C:\\logs \xE9\xFC")},
        {"WithNul", {REG_SZ, std::string("abc\0", 4)}},
        {"LineBreak", RegStringValue("two\r\nlines")},
        {"Empty", RegStringValue("")},
        {"Number", RegDWordValue(-2)},
        {"Zero", RegDWordValue(0)},
        {"Multi",
         {REG_MULTI_SZ, std::string("3600\0"
                                    "7200\0\0",
                                    11)}},
        {"Binary", {REG_BINARY, longBinary}},
        {"NoBytes", {REG_BINARY, ""}},
        {"Expand", {REG_EXPAND_SZ, std::string("%HOME%\0", 7)}},
        {"ShortDWord", {REG_DWORD, std::string("\x01\x02", 2)}},
        {"", RegStringValue("the default value")},
    };
    RegKey key = Create(kProduct);
    // The same names are stored under both roots, so mixing up the two keys in the file would
    // show.
    RegKey user = Create("Software\\Corvane", HKEY_CURRENT_USER);
    for (const auto& [name, value] : cases) {
        ASSERT_EQ(RegSetValue(key, name, value), ERROR_SUCCESS) << name;
        ASSERT_EQ(RegSetValue(user, name, value), ERROR_SUCCESS) << name;
    }
    // Taken after the last value is stored, as the text to compare with once the same values have
    // been set again.
    const std::string first = ReadFile(RegistryFile());
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(Query(key, name), value) << name;
        EXPECT_EQ(Query(user, name), value) << name;
    }
    // Storing the same values again finds nothing to change: the file is parsed as written.
    for (const auto& [name, value] : cases) {
        ASSERT_EQ(RegSetValue(key, name, value), ERROR_SUCCESS);
    }
    // Any type or byte that changed on its way through the text would have made the second round
    // write something else.
    EXPECT_EQ(ReadFile(RegistryFile()), first);
}

TEST_F(Registry, FileIsRegedit4Text) {
    RegKey key = Create(kProduct);
    // Quotes inside a text are written with a backslash before them, otherwise the first one would
    // end the value.
    RegSetValue(key, "ServerName", RegStringValue("STUDIO \"1\""));
    // Numbers are written as eight hex digits: 1000 is 000003e8, and -1 below is ffffffff, its
    // 32-bit two's complement form.
    RegSetValue(key, "HWPulseInterval", RegDWordValue(1000));
    RegSetValue(key, "Neg", RegDWordValue(-1));
    RegSetValue(key, "Multi", {REG_MULTI_SZ, std::string("a\0\0", 3)});
    // 26 bytes are just enough to show the line break: 25 stand on the first line, and the last
    // follows a backslash on an indented line.
    RegSetValue(key, "Bin", {REG_BINARY, std::string(26, '\xAB')});
    // A key below another is not nested in the file. It gets a header of its own with the full
    // path.
    RegKey mail = Create(std::string(kProduct) + "\\EmailAlertSettings");
    RegSetValue(mail, "EmailEnabled", RegDWordValue(1));
    // The whole text is compared, so the order counts too: values stand in the order they were
    // set, and a blank line closes each key.
    EXPECT_EQ(ReadFile(RegistryFile()),
              "REGEDIT4\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3]\r\n"
              "\"ServerName\"=\"STUDIO \\\"1\\\"\"\r\n"
              "\"HWPulseInterval\"=dword:000003e8\r\n"
              "\"Neg\"=dword:ffffffff\r\n"
              "\"Multi\"=hex(7):61,00,00\r\n"
              "\"Bin\"=hex:ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,"
              "ab,ab,\\\r\n  ab\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3\\EmailAlertSettings]\r\n"
              "\"EmailEnabled\"=dword:00000001\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(RegistryFile().c_str(), &st), 0);
    // The owner alone may read and write the file.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Registry, HandWrittenFileIsReadAndWhatDoesNotParseIsKept) {
    // The input differs from what the service writes: LF line ends, a comment, a header in other
    // case, a hex value over two lines, a number that is none and a key under a root this test
    // does not open.
    WriteFile(RegistryFile(),
              "REGEDIT4\n"
              "; exported by hand\n"
              "[hkey_local_machine\\Software\\Vantrel\\CORVANE V3]\n"
              "@=\"default\"\n"
              "\"Wrapped\"=hex:01,02,\\\n"
              "    03,04\n"
              "\"Broken\"=dword:xyz\n"
              "\"Typed\"=hex(4):05,00,00,00\n"
              "[HKEY_CLASSES_ROOT\\.wav]\n"
              "@=\"kept as it is\"\n");
    ::chmod(RegistryFile().c_str(), 0644);
    RegKey key;
    // kProduct is spelt differently from the header in the file, so opening it depends on ignoring
    // case.
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kProduct, key), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, ""), RegStringValue("default"));
    EXPECT_EQ(Query(key, "wrapped"), (RegValue{REG_BINARY, "\x01\x02\x03\x04"}));
    // Type 4 is REG_DWORD, given here as raw bytes with the lowest first: 05,00,00,00 is 5.
    EXPECT_EQ(Query(key, "Typed"), RegDWordValue(5));
    RegValue value;
    // To a reader, a value that cannot be parsed is not there, although its line stays in the
    // file, as the checks below show.
    EXPECT_EQ(RegQueryValue(key, "Broken", value), ERROR_FILE_NOT_FOUND);

    // This one change makes the service write the file out again. What it did not understand has
    // to come through that.
    ASSERT_EQ(RegSetValue(key, "New", RegDWordValue(7)), ERROR_SUCCESS);
    const std::string text = ReadFile(RegistryFile());
    EXPECT_NE(text.find("; exported by hand\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Broken\"=dword:xyz\r\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\.wav]\r\n@=\"kept as it is\"\r\n"), std::string::npos);
    // The wrapped value is now on one line, so values that were understood are written anew in the
    // usual form, while their place before "Broken" is kept.
    EXPECT_NE(text.find("\"Wrapped\"=hex:01,02,03,04\r\n\"Broken\""), std::string::npos);
    EXPECT_EQ(Query(key, "Wrapped"), (RegValue{REG_BINARY, "\x01\x02\x03\x04"}));
    struct stat st {};
    ASSERT_EQ(::stat(RegistryFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777,
              0600u);  // a hand-made file is closed to others on the first write
}

TEST_F(Registry, KeysAndNamesIgnoreCaseAndKeepTheirSpelling) {
    // The backslash at the end does not count as part of the path; the header checked below is
    // written without it.
    RegKey key = Create("Software\\Vantrel\\Corvane v3\\");
    ASSERT_EQ(RegSetValue(key, "LockPass", RegStringValue("a")), ERROR_SUCCESS);
    RegKey other;
    // A leading backslash and a doubled one are ignored as well, so this opens the key created
    // above.
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\VANTREL\\\\corvane V3", other),
              ERROR_SUCCESS);
    // The value is replaced under the spelling it was first stored with: the file still says
    // "LockPass", now with "b".
    ASSERT_EQ(RegSetValue(other, "LOCKPASS", RegStringValue("b")), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "lockpass"), RegStringValue("b"));
    const std::string text = ReadFile(RegistryFile());
    EXPECT_NE(
        text.find("[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\Corvane v3]\r\n\"LockPass\"=\"b\""),
        std::string::npos);
    // Keys above a stored key exist; beside it and in the other root they do not.
    const std::pair<uint32_t, const char*> cases[] = {{HKEY_LOCAL_MACHINE, "software"},
                                                      {HKEY_LOCAL_MACHINE, "Software\\Vantrel"},
                                                      {HKEY_LOCAL_MACHINE, ""},
                                                      {HKEY_CURRENT_USER, ""}};
    // None of these paths has a header in the file. The first two exist because a stored key lies
    // below them, and the roots themselves can be opened even when nothing is stored there.
    for (const auto& [root, path] : cases) {
        RegKey k;
        EXPECT_EQ(RegOpenKey(root, path, k), ERROR_SUCCESS) << path;
    }
    // "Software\Vant" is the start of a stored path as text but not a whole part of it, so paths
    // must be compared part by part.
    const std::pair<uint32_t, const char*> missing[] = {
        {HKEY_LOCAL_MACHINE, "Software\\Vant"},
        {HKEY_LOCAL_MACHINE, "Software\\Vantrel\\Corvane v3\\Below"},
        {HKEY_CURRENT_USER, kProduct}};
    for (const auto& [root, path] : missing) {
        RegKey k;
        EXPECT_EQ(RegOpenKey(root, path, k), ERROR_FILE_NOT_FOUND) << path;
    }
}

TEST_F(Registry, ReadingNeverCreatesAnything) {
    RegKey key;
    // Opening a key with no registry file reports that nothing was found, and must not leave an
    // empty file behind.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kProduct, key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(test::FileExists(RegistryFile()));
    // Creating a key does write the file, so the lookups that follow run against a real one.
    RegKey made = Create("A");
    RegValue value;
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "A\\B", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValue(made, "nothing", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(made, "nothing"), ERROR_FILE_NOT_FOUND);
    // The file holds the created key and nothing else: neither the failed open of A\B nor the
    // lookups of a missing value added a line.
    EXPECT_EQ(ReadFile(RegistryFile()), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\r\n");
}

TEST_F(Registry, DeletingAValueKeepsItsKey) {
    RegKey key = Create(kProduct);
    ASSERT_EQ(RegSetValue(key, "EmailAddress", RegStringValue("ops@example.org")), ERROR_SUCCESS);
    // The value is found under another spelling, so deleting ignores case as reading does. The
    // second delete then reports that nothing is there.
    EXPECT_EQ(RegDeleteValue(key, "EMAILADDRESS"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "EmailAddress"), ERROR_FILE_NOT_FOUND);
    RegValue value;
    EXPECT_EQ(RegQueryValue(key, "EmailAddress", value), ERROR_FILE_NOT_FOUND);
    RegKey again;
    // The key now holds no value at all, yet it can still be opened.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kProduct, again), ERROR_SUCCESS);
}

TEST_F(Registry, EachAccessReadsTheFileAfresh) {
    RegKey key = Create(kProduct);
    ASSERT_EQ(RegSetValue(key, "ServerName", RegStringValue("ONE")), ERROR_SUCCESS);
    // The file is changed behind the open key, as another process or an editor would do it.
    WriteFile(RegistryFile(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + std::string(kProduct) +
                                  "]\r\n\"ServerName\"=\"TWO\"\r\n");
    EXPECT_EQ(Query(key, "ServerName"), RegStringValue("TWO"));
    // Now the key itself is gone from the file while the handle is still in use. Setting a value
    // has to put back the header as well.
    WriteFile(RegistryFile(), "REGEDIT4\r\n");
    ASSERT_EQ(RegSetValue(key, "ServerName", RegStringValue("THREE")), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "ServerName"), RegStringValue("THREE"));  // the key came back
}

TEST_F(Registry, BadRootsAndNamesAreRefused) {
    RegKey key;
    // An unknown root is refused by both open and create, before the path matters.
    EXPECT_EQ(RegOpenKey(0x80000000u, "x", key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKey(0x12345678u, "x", key), ERROR_INVALID_HANDLE);
    // A line break would split the header over two lines and the file could no longer be read as
    // written. The same goes for value names.
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "bad\nkey", key), ERROR_INVALID_PARAMETER);
    key = Create("ok");
    EXPECT_EQ(RegSetValue(key, "bad\r\nname", RegDWordValue(1)), ERROR_INVALID_PARAMETER);
    // The length 4 keeps the NUL as part of the name; without it the name would be the valid
    // "nul".
    EXPECT_EQ(RegSetValue(key, std::string("nul\0", 4), RegDWordValue(1)), ERROR_INVALID_PARAMETER);
    // A key that was never opened or created belongs to no root, so it is refused as a handle.
    EXPECT_EQ(RegSetValue(RegKey{}, "x", RegDWordValue(1)), ERROR_INVALID_HANDLE);
    // None of the refused calls left a trace: the file holds only the key "ok".
    EXPECT_EQ(ReadFile(RegistryFile()), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\ok]\r\n\r\n");
}

}  // namespace
}  // namespace corvane::platform
