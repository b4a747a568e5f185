// Fixtures of the log-engine tests: a host that records what the log classes ask of it, and an
// I/O line table whose lines a test sets by hand.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "logengine/HardwareLineTable.h"
#include "logengine/LogHost.h"

namespace corvane::test {

// Installs itself while it lives; every call is noted as one line of text.
class RecordingLogHost : public LogHost {
  public:
    RecordingLogHost() { InstallLogHost(this); }
    // Clears the installed host rather than putting back an earlier one, so only one of these
    // should live at a time.
    ~RecordingLogHost() override { InstallLogHost(nullptr); }
    // Copying is ruled out because the copy's destructor would uninstall the host while the
    // original is still in use.
    RecordingLogHost(const RecordingLogHost&) = delete;
    RecordingLogHost& operator=(const RecordingLogHost&) = delete;

    // Answers for the two device queries below. A test changes them to act out missing or
    // additional devices.
    int32_t deviceList = 2;
    int32_t devicesPresent = 2;
    std::vector<std::string> calls;

    // The arguments are references, but this host only reads them, so callers get their values
    // back unchanged. The second text is left out of the note. A call reads, for example,
    // "WriteHardwareMark F 754 1 1/3 write", and the last word is missing when the flag is off.
    void WriteHardwareMark(const std::string& file, const std::string&, int32_t& start,
                           int16_t& markNo, int16_t& unit, int16_t& line, bool write) override {
        calls.push_back("WriteHardwareMark " + file + " " + std::to_string(start) + " " +
                        std::to_string(markNo) + " " + std::to_string(unit) + "/" +
                        std::to_string(line) + (write ? " write" : ""));
    }
    void EndHardwareMark(const std::string& file, int32_t& end, int32_t markNo,
                         bool write) override {
        calls.push_back("EndHardwareMark " + file + " " + std::to_string(end) + " " +
                        std::to_string(markNo) + (write ? " write" : ""));
    }
    // The start is noted with six decimals, 12.5 as "12.500000", whereas MarkSilenceEnd cuts its
    // time to a whole number, 3600.0 to "3600". The last two arguments are not noted.
    void MarkSilenceStart(const std::string& file, float& start, int16_t& markNo, int16_t& code,
                          int16_t&, int16_t&) override {
        calls.push_back("MarkSilenceStart " + file + " " + std::to_string(start) + " " +
                        std::to_string(markNo) + " " + std::to_string(code));
    }
    void MarkSilenceEnd(const std::string& file, float& end, int16_t& markNo) override {
        calls.push_back("MarkSilenceEnd " + file + " " + std::to_string(static_cast<int>(end)) +
                        " " + std::to_string(markNo));
    }
    void NotifyLogsOfHardware(int16_t& unit, int16_t& line) override {
        calls.push_back("NotifyLogsOfHardware " + std::to_string(unit) + "/" +
                        std::to_string(line));
    }
    // The device queries add nothing to the calls, so a test that compares the whole list need not
    // allow for them.
    int32_t WaveInDeviceListCount() const override { return deviceList; }
    int32_t WaveInDevicesPresent() const override { return devicesPresent; }
};

// Three units of 100 lines whose fields the test sets; installs itself while it lives.
class FakeHardwareLines : public HardwareLineTable {
  public:
    struct Line {
        bool state = false;
        bool lastState = false;
        int32_t colour = 0;
        std::string description;
    };

    FakeHardwareLines() { InstallHardwareLineTable(this); }
    ~FakeHardwareLines() override { InstallHardwareLineTable(nullptr); }
    FakeHardwareLines(const FakeHardwareLines&) = delete;
    FakeHardwareLines& operator=(const FakeHardwareLines&) = delete;

    std::array<int32_t, 3> cardTypes{};
    std::array<int16_t, 3> baseAddresses{};
    // Counted from 0 here, whereas units and lines are counted from 1 everywhere else. The
    // accessors subtract 1 from both.
    std::array<std::array<Line, 100>, 3> lines{};
    std::vector<std::string> switched;

    Line& at(int16_t unit, int16_t line) { return lines[unit - 1][line - 1]; }

    int32_t CardType(int16_t unit) const override { return cardTypes[unit - 1]; }
    int16_t CardBaseAddress(int16_t unit) const override { return baseAddresses[unit - 1]; }
    bool LineState(int16_t unit, int16_t line) const override {
        return lines[unit - 1][line - 1].state;
    }
    bool LineLastState(int16_t unit, int16_t line) const override {
        return lines[unit - 1][line - 1].lastState;
    }
    // The last state changes only through this call or by hand. Setting a line's state does not
    // move it along, so a test can hold the two apart to act out a change.
    void SetLineLastState(int16_t unit, int16_t line, bool state) override {
        lines[unit - 1][line - 1].lastState = state;
    }
    int32_t LineColour(int16_t unit, int16_t line) const override {
        return lines[unit - 1][line - 1].colour;
    }
    std::string LineDescription(int16_t unit, int16_t line) const override {
        return lines[unit - 1][line - 1].description;
    }
    // Notes the request even when it is refused and does not alter the line's state. Valid ids are
    // 1 to 300, three units of 100 lines.
    bool SetHardwareLine(int16_t& lineId, int32_t action) override {
        switched.push_back(std::to_string(lineId) + ":" + std::to_string(action));
        return lineId >= 1 && lineId <= 300;
    }
    // The counts of the card types; every call is noted as "type/address".
    std::vector<std::string> opened;
    bool OpenHardwareCard(int32_t cardType, int32_t baseAddress, int16_t& numLines,
                          int16_t& numInputs, int16_t& numOutputs) override {
        opened.push_back(std::to_string(cardType) + "/" + std::to_string(baseAddress));
        // The card type picks the row, and the columns are lines, inputs and outputs. Type 4 gives
        // 32 lines with 16 inputs and 16 outputs, type 5 gives four inputs and no output.
        static const int16_t counts[6][3] = {{0, 0, 0}, {24, 24, 24}, {48, 48, 48},
                                             {8, 8, 8}, {32, 16, 16}, {4, 4, 0}};
        // An unknown type leaves the three counts as the caller had them, though the attempt is
        // already in the list.
        if (cardType < 0 || cardType > 5) {
            return false;
        }
        numLines = counts[cardType][0];
        numInputs = counts[cardType][1];
        numOutputs = counts[cardType][2];
        return true;
    }
};

}  // namespace corvane::test
