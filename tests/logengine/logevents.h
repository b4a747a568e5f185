// A log owner for tests: notes every event of a clsLog as a line of text and answers the
// questions as the logging server would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "logengine/clsLog.h"

namespace corvane::test {

// Implements the owner side of clsLogEvents for tests. Most events become one line in `seen`, the
// event's name followed by its arguments, so a test can compare content and order with one list;
// history, meter levels and warnings go to lists of their own. Questions from the log are answered
// from the public fields, which a test must fill in before the log asks. The exact wording of the
// lines is part of what the tests compare, so changing a format here breaks their expected lists.
class RecordingLogOwner : public clsLogEvents {
  public:
    std::vector<std::string> seen;
    std::vector<std::string> history;
    std::vector<clsQVErr> warnings;
    // Runs parallel to `warnings`: the same position belongs to the same call. These are only
    // addresses and keep nothing alive, so use them to compare identity, not to read the error.
    std::vector<const clsQVErr*> warningObjects;
    // Answers.
    int32_t bufferLength = 0;
    double bufferSecs = 0.0;
    int16_t bufferReturnMultiple = 4;
    std::vector<uint8_t> recordFormat;  // the capture format block; empty: unanswered
    // Optional hook for the monitor data; the pointer and length are passed on as they came and no
    // copy is kept here.
    std::function<void(const uint8_t*, int32_t)> onMonitor;
    int monitorCalls = 0;

    void NameChange(const std::string& s) override { seen.push_back("NameChange " + s); }
    void LogPathChange(const std::string& s) override { seen.push_back("LogPathChange " + s); }
    void LogNumChange(int16_t n) override { seen.push_back("LogNumChange " + std::to_string(n)); }
    // The std::string around the first text is needed, since two plain character pointers can't be
    // joined with +.
    void LogEnabled(bool b) override { seen.push_back(std::string("LogEnabled ") + Flag(b)); }
    void AutostartChange(bool b) override {
        seen.push_back(std::string("AutostartChange ") + Flag(b));
    }
    void AddToEventHistory(const std::string& s) override { history.push_back(s); }
    // The level meters' values, kept apart from `seen` (there is one a report).
    std::vector<std::pair<double, double>> levels;
    void AudioLevelUpdate(double left, double right) override { levels.emplace_back(left, right); }
    void StartRecordEngine() override { seen.push_back("StartRecordEngine"); }
    void StopRecordEngine() override { seen.push_back("StopRecordEngine"); }
    void GetBufferLength(int32_t& l) override {
        seen.push_back("GetBufferLength");
        l = bufferLength;
    }
    void GetBufferLengthSecs(double& d) override {
        // Notes the value the log passed in, so it must come before the answer overwrites it.
        // std::to_string gives six decimals: 0 is noted as 0.000000.
        seen.push_back("GetBufferLengthSecs " + std::to_string(d));
        d = bufferSecs;
    }
    void LockLog(bool b) override { seen.push_back(std::string("LockLog ") + Flag(b)); }
    void StartLogging() override { seen.push_back("StartLogging"); }
    void StopLogging() override { seen.push_back("StopLogging"); }
    void SetHardwareLine(int16_t seq, int32_t colour, bool on) override {
        seen.push_back("SetHardwareLine " + std::to_string(seq) + " " + std::to_string(colour) +
                       " " + Flag(on));
    }
    void ChangeDABPassword(const std::string& n, const std::string& p) override {
        seen.push_back("ChangeDABPassword " + n + " " + p);
    }
    void SoundCardChange(int16_t d) override {
        seen.push_back("SoundCardChange " + std::to_string(d));
    }
    void NonFatalError(clsQVErr& e) override {
        warnings.push_back(e);
        warningObjects.push_back(&e);
    }
    void AudioRateChanged(int16_t i) override {
        seen.push_back("AudioRateChanged " + std::to_string(i));
    }
    void FillMonitorBuffer(const uint8_t* p, int32_t n) override {
        // Counts even without a hook. The check below is needed because calling an empty
        // std::function throws.
        ++monitorCalls;
        if (onMonitor) {
            onMonitor(p, n);
        }
    }
    void GetRecordFormat(clsAudioFormat& f) override {
        seen.push_back("GetRecordFormat");
        // With no block set, the log's format is left as it was passed in, which stands for an
        // owner that doesn't answer.
        if (!recordFormat.empty()) {
            f.SetFormat(recordFormat);
        }
    }
    // Answers without a line in `seen`, unlike the other questions, so expected lists must not
    // contain it.
    void GetBufferReturnMultiple(int16_t& m) override { m = bufferReturnMultiple; }
    void HardwareLoggingChange() override { seen.push_back("HardwareLoggingChange"); }
    void DABLoggingChange() override { seen.push_back("DABLoggingChange"); }
    void SilenceAlarmChange() override { seen.push_back("SilenceAlarmChange"); }

  private:
    static const char* Flag(bool b) { return b ? "1" : "0"; }
};

}  // namespace corvane::test
