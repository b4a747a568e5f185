// The common dialogs of the server program (colour, save file, open file) and its help, with
// the platform's filter, index and return forms.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace corvane {

// Colour dialog flag: the initial colour is preselected (added when one is given).
inline constexpr int32_t CC_RGBINIT = 0x1;

// File dialog flags that have a meaning here.
namespace ofn {
inline constexpr int32_t OverwritePrompt = 0x2;  // save: ask before replacing a file
inline constexpr int32_t HideReadOnly = 0x4;
inline constexpr int32_t EnableHook = 0x20;
inline constexpr int32_t AllowMultiSelect = 0x200;  // open: several files
inline constexpr int32_t FileMustExist = 0x1000;    // open: only existing files
}  // namespace ofn

// Help commands of the HTML help service; the classic service closes with its own quit command.
namespace helpcmd {
inline constexpr int16_t DisplayTopic = 0;
inline constexpr int16_t DisplaySearch = 3;
inline constexpr int16_t CloseAll = 18;
inline constexpr int16_t ClassicQuit = 2;
}  // namespace helpcmd

// The chosen colour (0x00BBGGRR), or -1 when cancelled. `customColours`, when given, carries
// the 16 custom colours as 64 bytes (4 a colour, low byte first; empty = 16 black ones) and
// gets them back as the user left them. An initial colour of -1 preselects none.
int32_t ShowColorDialog(QWidget* owner, int32_t flags, std::string* customColours,
                        int32_t initialColour);

// The filter index (from 1) the save dialog preselects: the pair holding the first NUL before
// which "." + the default extension occurs (exact case). When it never occurs, the count runs
// past the last NUL, so that the index can lie beyond the pairs (and the first pair is shown).
int32_t SaveFilterIndex(const std::string& filter, const std::string& defaultExtension);

// Filters are pairs of a description and a pattern ("*.dir (Directory files)", "*.dir"), every
// item followed by a NUL; several patterns of a pair are separated by ";".
// The chosen path trimmed of blanks, or "" when cancelled; `fileTitle` gets its file name.
std::string ShowSaveFileDialog(QWidget* owner, std::string& fileTitle,
                               const std::string& initialFolder, const std::string& filter,
                               int32_t flags, const std::string& initialFileName,
                               const std::string& defaultExtension, const std::string& dialogTitle);

// Called with the dialog before it is shown, when a hook is given.
using FileDialogHook = std::function<void(QFileDialog&)>;

// The chosen path, or with several files chosen the folder and the file names each after a NUL;
// "" when cancelled. An empty filter offers "(*.*) All Files". `fileTitle` gets the (first)
// chosen file's name.
std::string ShowOpenFileDialog(QWidget* owner, std::string& fileTitle,
                               const std::string& initialFolder, const std::string& filter,
                               const std::string& initialFileName,
                               const std::string& defaultExtension, int32_t flags,
                               const std::string& dialogTitle, const FileDialogHook& hook = {});

// Shows the help file (an HTML page) in the help window, its search box ready for command 3;
// command 18 (or the classic quit) closes every help window. False when the path is empty for
// any other command or the window could not be shown.
bool ShowHelp(const std::string& helpFile, QWidget* owner, int16_t command, int32_t data,
              bool useHtmlHelp);

// The Qt name filters of a filter text: one "description (patterns)" per complete pair.
QStringList QtNameFilters(const std::string& filter);

}  // namespace corvane
