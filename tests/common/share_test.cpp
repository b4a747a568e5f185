// Tests of the network share procedure's checks and of its access-list setting.
#include <gtest/gtest.h>

#include "common/NetworkShare.h"
#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "platform/usershare.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// These calls all stop before the "net" program would run.
TEST(CreateNetworkShare, ChecksBeforeSharing) {
    test::TempDir dir;
    EXPECT_EQ(ShareAccessList(), "Everyone:R");
    EXPECT_EQ(ShareAccessList(ShareAccess::Comments), "Everyone:F");
    // The server named is not this computer, which is reported although folder and share name are
    // acceptable.
    EXPECT_EQ(CreateNetworkShare(dir.path(), "Comments", "Corvane Comments Share", 127,
                                 "\\\\SOMEOTHERBOX", ""),
              platform::shareresult::NotThisComputer);
    EXPECT_EQ(CreateNetworkShare(dir.path(), "bad;name", "", 127, "", ""),
              platform::shareresult::InvalidName);
    // Naming this computer passes the server check, so the call gets as far as the missing folder.
    EXPECT_EQ(CreateNetworkShare(dir.file("missing"), "Comments", "", 127,
                                 "\\\\" + GetLocalComputerName(), ""),
              platform::shareresult::UnknownFolder);

    // The default list is passed as the default, so a list equal to it would be deleted, not
    // stored.
    SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, kShareAccessListValue,
                  "Everyone:R,STATION\\engineer:F", platform::kDefaultShareAcl);
    EXPECT_EQ(ShareAccessList(), "Everyone:R,STATION\\engineer:F");
    // "everything" is no access right, so the list is refused as an invalid parameter although
    // folder and name are good.
    SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, kShareAccessListValue,
                  "Everyone:everything", platform::kDefaultShareAcl);
    EXPECT_EQ(CreateNetworkShare(dir.path(), "Comments", "", 127, "", ""),
              platform::shareresult::InvalidParameter);
    // Without the stored value the built-in list applies again.
    DeleteRegValue(platform::HKEY_LOCAL_MACHINE, kProductRegKey, kShareAccessListValue);
    EXPECT_EQ(ShareAccessList(), "Everyone:R");
}

}  // namespace
}  // namespace corvane
