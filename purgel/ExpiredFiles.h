// Deleting an hour's expired audio and data files, and the empty day folders of a log's audio.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// Where the deletions of one log report: each text becomes a line of the log's server log.
using ServerLogLine = std::function<void(const std::string& text)>;
// Called between the steps of a deletion, where the message loop may run.
using YieldStep = std::function<void()>;

// Whether the deletions may run in this log folder: an absolute path that names an existing
// folder other than the root.
bool IsUsableLogFolder(const std::string& logFolder);

// The plain files (no folders, no links) of `folder`, a folder below the log folder `logFolder`,
// whose names match the wildcard `pattern`, sorted by name: 0 with the list (empty when nothing
// matches or the folder is missing), else the errno of a listing that failed, EPERM when a part
// of the path below the log folder (AUDIO, DATA, a day folder) is a symbolic link or `folder` does
// not lie below the log folder, and ENOTDIR when a part is not a folder.
int ListPlainFiles(const std::string& logFolder, const std::string& folder,
                   const std::string& pattern, std::vector<std::string>& names);

// The same for the files of an hour: the hour pattern with that extension pattern, keeping only
// names of the system's own forms (IsHourFileName).
int ListHourFiles(const std::string& logFolder, const std::string& folder,
                  const std::string& hourPattern, const std::string& extension,
                  std::vector<std::string>& names);

// The folder of an hour's WAV files: <log>/AUDIO for a flat-layout log, else the day folder
// <log>/AUDIO/<first five characters of the entry>.
std::string HourAudioFolder(const std::string& logFolder, bool flatLayout,
                            const std::string& entry);

// Removes what a killed conversion of the entry's hour left in its audio folder `folder`: a
// temporary file of this program (TempPrefix) and its note, when the note names the archive copy
// ("<segment>.arc") of a WAV of the hour that is still there, so that nothing but a partial copy
// goes; such a note alone goes too. A file without such a note, one whose WAV is gone and one
// that some program holds stay. One line for each file removed or that could not be.
void RemoveConversionLeftovers(const std::string& logFolder, const std::string& folder,
                               const std::string& entry, const ServerLogLine& log);

// Deletes every audio file of the entry's hour. A file that another program holds locked (being
// recorded) or that cannot be deleted fails the hour, which is then reported and left as it is.
// Only when every file went (or there was none: no match, or no folder) are the hour's audio
// dates in its event file set to "-1"; true then. Any other search failure keeps the hour due.
bool DeleteLogAudio(const std::string& logFolder, bool flatLayout, const std::string& entry,
                    const ServerLogLine& log);

// Deletes every data file and DAB text file of the entry's hour; a pattern that matches nothing
// is passed over. True when nothing failed.
bool DeleteLogData(const std::string& logFolder, const std::string& entry, const ServerLogLine& log,
                   const YieldStep& yield);

// Removes the empty day folders of the log's audio tree whose day lies before `today`; today's
// and later ones stay. Failures are ignored.
void DeleteEmptyAudioFolders(const std::string& logFolder, int32_t today);

}  // namespace corvane
