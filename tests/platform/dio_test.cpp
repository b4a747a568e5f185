// Tests of the I/O card driver layer: the Comedi back-end without a card, the port directions and
// the simulated card.
#include <gtest/gtest.h>

#include "platform/dio.h"
#include "platform/diosim.h"
#include "tests/support/raised.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

// Checks the I/O card drivers without any hardware. The Comedi tests give the driver paths in a
// temporary folder instead of the system's, so a missing driver, a missing device and a false
// device can each be staged with plain files. The port test feeds line masks to DioPortDirection,
// and the last test runs a simulated card through the process-wide CurrentDioDriver.
TEST(ComediDio, MissingDriverRaisesErrorInLoadingDllAndOpensNothing) {
    test::TempDir dir;
    ComediDioDriver driver(dir.file("no-comedi"), dir.file("comedi"));
    int32_t handle = 0;
    EXPECT_EQ(test::ErrorNumberOf([&] { driver.DeviceOpen(0, handle); }), 48);
    EXPECT_EQ(handle, 0);
}

TEST(ComediDio, DeviceThatIsNotThereOrNotACardFailsWithADriverText) {
    test::TempDir dir;
    test::WriteFile(dir.file("proc"), "comedi version 0.7.76\n");
    // The second constructor argument is a prefix to which the device number is added: device 1
    // finds this ordinary file, while device 0 finds nothing.
    test::WriteFile(dir.file("comedi1"), "not a device node");
    ComediDioDriver driver(dir.file("proc"), dir.file("comedi"));
    for (int32_t device : {0, 1}) {
        int32_t handle = 0;
        const int32_t code = driver.DeviceOpen(device, handle);
        EXPECT_NE(code, dioerr::Success) << device;
        EXPECT_EQ(handle, 0) << device;
        const std::string text = driver.GetErrorMessage(code);
        EXPECT_FALSE(text.empty()) << device;
        EXPECT_LE(text.size(), kDioErrorTextLength) << device;
    }
}

TEST(ComediDio, CallsOnAHandleThatIsNotOpenFail) {
    test::TempDir dir;
    ComediDioDriver driver(dir.file("proc"), dir.file("comedi"));
    DioFeatures features;
    int16_t ports[10] = {};
    int16_t value = 0;
    // Closing takes the handle by reference, since a successful close sets it to 0, so a variable
    // is needed here. No driver file exists in this folder either, yet these calls return a code
    // instead of raising error 48.
    int32_t handle = 7;
    EXPECT_EQ(driver.DeviceGetFeatures(7, features), dioerr::InvalidHandle);
    EXPECT_EQ(driver.DioGetConfig(7, ports), dioerr::InvalidHandle);
    EXPECT_EQ(driver.DioReadPortByte(7, 0, value), dioerr::InvalidHandle);
    EXPECT_EQ(driver.DioWritePortByte(7, 0, 255, 1), dioerr::InvalidHandle);
    EXPECT_EQ(driver.DeviceClose(handle), dioerr::InvalidHandle);
    EXPECT_EQ(driver.GetErrorMessage(dioerr::InvalidHandle), "The device is not open");
}

TEST(DioPorts, DirectionOfAPortFromItsLines) {
    struct Case {
        // Both are bit masks of lines, and only present lines count: outputs 0x0F of 0xFF is a
        // split port, but 0x0F of 0x0F is all output. A half that is itself divided, as in 0x3C,
        // makes the port Mixed.
        unsigned outputs, present;
        int16_t direction;
    };
    const Case cases[] = {
        {0x00, 0xFF, dioport::Input},        {0xFF, 0xFF, dioport::Output},
        {0x0F, 0xFF, dioport::LowOutHighIn}, {0xF0, 0xFF, dioport::LowInHighOut},
        {0x01, 0xFF, dioport::Mixed},        {0x3C, 0xFF, dioport::Mixed},
        {0x0F, 0x0F, dioport::Output},       {0x00, 0x0F, dioport::Input},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DioPortDirection(c.outputs, c.present), c.direction)
            << std::hex << c.outputs << " of " << c.present;
    }
}

TEST(SimulatedDio, InstallsItselfAndDrivesMaskedOutputs) {
    {
        SimulatedDioCard card;
        EXPECT_EQ(&CurrentDioDriver(), &card);
        card.AddBoard(2).inputs[1] = 0x5A;
        int32_t handle = 0;
        ASSERT_EQ(CurrentDioDriver().DeviceOpen(2, handle), dioerr::Success);
        int16_t value = 0;
        EXPECT_EQ(card.DioReadPortByte(handle, 1, value), dioerr::Success);
        EXPECT_EQ(value, 0x5A);
        EXPECT_EQ(card.DioWritePortByte(handle, 0, 0xFF, 0x81), dioerr::Success);
        // The mask comes before the value. The first write leaves 0x81; this one replaces only the
        // low four bits with 0x02, giving 0x82.
        EXPECT_EQ(card.DioWritePortByte(handle, 0, 0x0F, 0x02), dioerr::Success);
        EXPECT_EQ(card.BoardOf(2).outputs[0], 0x82);
        // The set failure serves one call: the first close returns 77 and is still logged, and the
        // second one really closes the device.
        card.FailNext("DeviceClose", 77);
        EXPECT_EQ(card.DeviceClose(handle), 77);
        EXPECT_EQ(card.DeviceClose(handle), dioerr::Success);
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(card.OpenDevices(), 0u);
        EXPECT_EQ(card.calls(),
                  (std::vector<std::string>{"DeviceOpen 2", "DioReadPortByte 1",
                                            "DioWritePortByte 0 255 129", "DioWritePortByte 0 15 2",
                                            "DeviceClose", "DeviceClose"}));
    }
    // Destroying the simulated card gives the process its Comedi driver back.
    EXPECT_NE(dynamic_cast<ComediDioDriver*>(&CurrentDioDriver()), nullptr);
}

}  // namespace
}  // namespace corvane::platform
