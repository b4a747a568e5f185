// The DLS text log: one file an hour in a log's folder, to which every dynamic-label text the log
// passes on is appended as a time-stamped line.
#pragma once

#include <string>

#include "platform/clock.h"

namespace corvane {

// <logFolder>/DATA/DAB/<base name of segment 1 of the reading's hour>.DLS
std::string DlsLogFileName(const std::string& logFolder, const platform::ClockReading& at);

// Appends "hhnnss" and the text (control characters replaced by spaces, so that one entry stays
// one line) with CR LF to the file of the current hour, all from one clock reading. Nothing is
// written while the main window's DABLoggingOn is false (or there is no main window) or for an
// empty folder; a file that cannot be written (its folder missing among others) loses the entry
// without a word.
void AppendDlsLog(const std::string& logFolder, const std::string& text);

}  // namespace corvane
