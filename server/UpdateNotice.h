// The times of the update notice: the stored text of the notice last shown, and the
// modification time of the notice file, as date serials (days and fractions of days).
#pragma once

#include <string>

namespace corvane {

// The stored time: "yyyy-mm-dd hh:nn:ss" read part by part (a part that is not a number raises
// Type mismatch, 13); any other text as a date and time in ISO or the locale's forms; 0 for an
// empty text or one that is no date.
double ParseUpdateNoticeTime(const std::string& text);

// "yyyy-mm-dd hh:nn:ss" of a date serial, to the whole second.
std::string FormatUpdateNoticeTime(double serial);

// The file's modification time in local time as a date serial, to the whole second; -1 when the
// file does not exist.
double FileModifiedSerial(const std::string& path);

}  // namespace corvane
