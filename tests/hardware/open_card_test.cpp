// Tests of OpenHardwareCard: the counts of each card type and the driver card's query, its driver
// calls and the texts shown when the driver fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/HardwareAPI.h"
#include "platform/diosim.h"
#include "platform/msgbox.h"

namespace corvane {
namespace {

using platform::SimulatedDioCard;
namespace dioport = platform::dioport;

// The -7 defaults mark a count that was not written. No expected count of an accepted type uses
// that value, so a row that expects -7/-7/-7 shows that the call left the caller's variables
// alone.
struct Counts {
    int16_t lines = -7, inputs = -7, outputs = -7;
    bool operator==(const Counts&) const = default;
};

// GoogleTest prints a failed comparison through this operator, for instance as 24/12/12 in the
// order lines, inputs, outputs.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.lines << "/" << c.inputs << "/" << c.outputs;
}

bool Open(int32_t type, int32_t device, Counts& counts) {
    return OpenHardwareCard(type, device, counts.lines, counts.inputs, counts.outputs);
}

// The prefixes end with a blank line because the driver's own text follows directly. A whole
// prompt is therefore the prefix plus, say, "Simulated error 5".
constexpr const char* kConnecting =
    "There was a problem connecting to the Advantech Card, and the error message was:\n\n";
constexpr const char* kGettingInformation =
    "There was a problem getting information about the Advantech Card, and the error message "
    "was:\n\n";
constexpr const char* kDisconnecting =
    "There was a problem disconnecting from the Advantech Card, and the error message was:\n\n";

TEST(OpenHardwareCard, CountsOfEachCardTypeWithoutTheDriver) {
    SimulatedDioCard card;
    // Types 0 to 5 succeed, while 6 and -1 give false and leave the counts unwritten. Type 4 with
    // device -1 still succeeds with 32/16/16, the defaults it keeps when no board is queried.
    const struct {
        int32_t type;
        bool result;
        Counts counts;
    } cases[] = {
        {0, true, {0, 0, 0}},     {1, true, {24, 24, 24}},   {2, true, {48, 48, 48}},
        {3, true, {8, 8, 8}},     {4, true, {32, 16, 16}},   {5, true, {4, 4, 0}},
        {6, false, {-7, -7, -7}}, {-1, false, {-7, -7, -7}},
    };
    for (const auto& c : cases) {
        Counts counts;
        EXPECT_EQ(Open(c.type, -1, counts), c.result) << c.type;
        EXPECT_EQ(counts, c.counts) << c.type;
    }
    // Device numbers are only the driver card's, and a negative one is never opened.
    Counts counts;
    // No board was added to the simulated card, so an attempt to open device 5 would fail and be
    // recorded. Success with an empty call list shows that type 2 ignores the device number.
    EXPECT_TRUE(Open(2, 5, counts));
    EXPECT_TRUE(card.calls().empty());
}

TEST(OpenHardwareCard, AFixedBoardReportsItsChannelsAndIsClosedAgain) {
    SimulatedDioCard card;
    card.AddBoard(0, {platform::kDioBoardFixed, 16, 16});
    card.AddBoard(3, {platform::kDioBoardFixed, 8, 24});
    MsgBoxRecorder boxes;
    Counts counts;
    EXPECT_TRUE(Open(4, 0, counts));
    EXPECT_EQ(counts, (Counts{32, 16, 16}));
    EXPECT_TRUE(Open(4, 3, counts));
    // The total is the sum of the two reported counts, here 8 + 24 = 32; a board reporting 20 and
    // 20 gives 40 in the failure test below.
    EXPECT_EQ(counts, (Counts{32, 8, 24}));
    EXPECT_EQ(card.calls(),
              (std::vector<std::string>{"DeviceOpen 0", "DeviceGetFeatures", "DeviceClose",
                                        "DeviceOpen 3", "DeviceGetFeatures", "DeviceClose"}));
    EXPECT_EQ(card.OpenDevices(), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(OpenHardwareCard, AProgrammableBoardIsCountedByItsFirstThreePorts) {
    struct Case {
        int32_t boardId;
        std::array<int16_t, 4> ports;
        Counts counts;
    };
    // Eight lines per port, three ports, so the total stays 24. Board 6 has 8 inputs, 8 outputs
    // and a split port of 4 and 4, giving 12/12. On board 9 the Mixed port adds to neither side: 4
    // inputs, 4 + 8 outputs. The fourth port is ignored, as board 39 shows with its lone Input
    // there.
    const Case cases[] = {
        {6,
         {dioport::Input, dioport::Output, dioport::LowOutHighIn, dioport::Output},
         {24, 12, 12}},
        {8, {dioport::Input, dioport::Input, dioport::Input, dioport::Output}, {24, 24, 0}},
        {9, {dioport::LowInHighOut, dioport::Output, dioport::Mixed, dioport::Input}, {24, 4, 12}},
        {39, {dioport::Absent, dioport::Absent, dioport::Absent, dioport::Input}, {24, 0, 0}},
    };
    for (const Case& c : cases) {
        SimulatedDioCard card;
        // The board reports 99 inputs and 99 outputs, which must not reach the result: for these
        // board ids the port directions decide. They have to be filled in before Open reads them.
        SimulatedDioCard::Board& board = card.AddBoard(1, {c.boardId, 99, 99});
        std::copy(c.ports.begin(), c.ports.end(), board.directions.begin());
        Counts counts;
        EXPECT_TRUE(Open(4, 1, counts)) << c.boardId;
        EXPECT_EQ(counts, c.counts) << c.boardId;
        EXPECT_EQ(card.calls(), (std::vector<std::string>{"DeviceOpen 1", "DeviceGetFeatures",
                                                          "DioGetConfig 10", "DeviceClose"}));
    }
}

TEST(OpenHardwareCard, BoardIdsWithProgrammablePorts) {
    for (int32_t id = -1; id <= 64; ++id) {
        EXPECT_EQ(IsProgrammablePortBoard(id), id == 6 || id == 8 || id == 9 || id == 39) << id;
    }
}

TEST(OpenHardwareCard, DriverFailuresAreShownAndGiveFalse) {
    struct Case {
        const char* failing;
        const char* prefix;
        bool programmable;
        Counts counts;
        std::vector<std::string> calls;
    };
    // A failed query leaves the 32/16/16 defaults, and the device is still closed after the error
    // text was fetched. After a failed DeviceOpen there is nothing to close. A failed DeviceClose
    // comes after the counts were stored, so 40/20/20 stays although the result is false.
    const Case cases[] = {
        {"DeviceOpen", kConnecting, false, {32, 16, 16}, {"DeviceOpen 2", "GetErrorMessage 5"}},
        {"DeviceGetFeatures",
         kGettingInformation,
         true,
         {32, 16, 16},
         {"DeviceOpen 2", "DeviceGetFeatures", "GetErrorMessage 5", "DeviceClose"}},
        {"DioGetConfig",
         kGettingInformation,
         true,
         {32, 16, 16},
         {"DeviceOpen 2", "DeviceGetFeatures", "DioGetConfig 10", "GetErrorMessage 5",
          "DeviceClose"}},
        {"DeviceClose",
         kDisconnecting,
         false,
         {40, 20, 20},
         {"DeviceOpen 2", "DeviceGetFeatures", "DeviceClose", "GetErrorMessage 5"}},
    };
    for (const Case& c : cases) {
        SimulatedDioCard card;
        SimulatedDioCard::Board& board = card.AddBoard(
            2,
            {c.programmable ? platform::kDioBoardProgrammable : platform::kDioBoardFixed, 20, 20});
        // With all ports set to outputs, a programmable board that was read successfully would
        // give 24/0/24, which cannot be confused with the 32/16/16 defaults expected after a
        // failure.
        board.directions.fill(dioport::Output);
        card.FailNext(c.failing, 5);
        MsgBoxRecorder boxes;
        Counts counts;
        EXPECT_FALSE(Open(4, 2, counts)) << c.failing;
        EXPECT_EQ(counts, c.counts) << c.failing;
        EXPECT_EQ(card.calls(), c.calls) << c.failing;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.failing;
        EXPECT_EQ(boxes.boxes()[0].prompt, std::string(c.prefix) + "Simulated error 5");
        EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    }
}

TEST(OpenHardwareCard, ADeviceTheDriverDoesNotKnowIsAConnectingProblem) {
    SimulatedDioCard card;
    MsgBoxRecorder boxes;
    Counts counts;
    EXPECT_FALSE(Open(4, 9, counts));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, std::string(kConnecting) + "There is no such device");
}

TEST(OpenHardwareCard, AMissingDriverIsReportedNotACrash) {
    SimulatedDioCard card;
    card.AddBoard(0);
    card.setDriverMissing(true);
    MsgBoxRecorder boxes;
    Counts counts;
    EXPECT_FALSE(Open(4, 0, counts));
    EXPECT_EQ(counts, (Counts{32, 16, 16}));
    // The attempt to open is recorded, but no GetErrorMessage follows: without a driver there is
    // nobody to ask for a text.
    EXPECT_EQ(card.calls(), std::vector<std::string>{"DeviceOpen 0"});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string& prompt = boxes.boxes()[0].prompt;
    // rfind with position 0 can match at the very start only, so this checks a prefix; the rest of
    // the prompt may vary.
    EXPECT_EQ(prompt.rfind("There was a problem Calling the Advantech Driver", 0), 0u) << prompt;
    EXPECT_NE(prompt.find("(48)"), std::string::npos) << prompt;
}

}  // namespace
}  // namespace corvane
