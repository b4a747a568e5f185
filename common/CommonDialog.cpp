// The common dialogs on Qt's colour and file dialogs, and the help on the help window.
#include "common/CommonDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>

#include "common/HelpBrowser.h"
#include "platform/cp1252.h"
#include "platform/syscolor.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Runs modal Qt dialogs for callers that use the platform's own argument forms, and converts both
// ways. NUL-terminated filter pairs become Qt name filters, colours travel as packed integers, and
// texts pass between code page 1252 and QString. Both file dialogs set their own modes and then
// share PrepareFileDialog. Custom colours live in a table that QColorDialog shares between
// dialogs, so they are loaded before the dialog runs and read back after it is accepted.
constexpr int kCustomColours = 16;

// A NUL ends an item instead of standing between two, so "a\0b\0" gives two items and no empty
// third. Text after the last NUL still counts as an item, and two NULs in a row give an empty one,
// which keeps descriptions and patterns paired.
std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> items;
    size_t pos = 0;
    for (size_t nul; (nul = text.find('\0', pos)) != std::string::npos; pos = nul + 1) {
        items.push_back(text.substr(pos, nul - pos));
    }
    if (pos < text.size()) {
        items.push_back(text.substr(pos));
    }
    return items;
}

// Removes at most one NUL, the terminator a caller may have left at the end; other NULs stay.
std::string WithoutTrailingNul(std::string text) {
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

void LoadCustomColours(const std::string* text) {
    std::string bytes = text != nullptr ? *text : std::string();
    // Brings the text to exactly 64 bytes: a missing or short one is filled up with black, a
    // longer one is cut, so the indexing below stays in range.
    bytes.resize(kCustomColours * 4, '\0');
    for (int i = 0; i < kCustomColours; ++i) {
        uint32_t value = 0;
        for (int b = 0; b < 3; ++b) {
            // The bytes FF 80 00 give 0x0080FF, red 255 and green 128; the fourth byte is skipped.
            // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended and
            // set the higher bits too.
            value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
        }
        QColorDialog::setCustomColor(i, platform::ToQColor(value));
    }
}

// Writes the layout LoadCustomColours reads, 16 times 4 bytes with the low byte first, so the
// result can be handed to the next call.
std::string SavedCustomColours() {
    std::string bytes;
    for (int i = 0; i < kCustomColours; ++i) {
        const uint32_t value = platform::FromQColor(QColorDialog::customColor(i));
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
        }
    }
    return bytes;
}

// A file dialog of Qt's own kind (never the desktop's), so that it behaves the same everywhere.
void PrepareFileDialog(QFileDialog& dialog, const std::string& initialFolder,
                       const QStringList& filters, const std::string& initialFileName,
                       const std::string& defaultExtension, const std::string& title) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!title.empty()) {
        dialog.setWindowTitle(FromCp1252(title));
    }
    if (!initialFolder.empty()) {
        dialog.setDirectory(FromCp1252(initialFolder));
    }
    dialog.setNameFilters(filters);
    // A NUL left at the end would become part of the suffix that Qt adds to names typed without
    // one.
    dialog.setDefaultSuffix(FromCp1252(WithoutTrailingNul(defaultExtension)));
    const std::string name = WithoutTrailingNul(initialFileName);
    if (!name.empty()) {
        // Selected after the folder is set, so that a bare file name refers to that folder.
        dialog.selectFile(FromCp1252(name));
    }
}

}  // namespace

int32_t ShowColorDialog(QWidget* owner, int32_t flags, std::string* customColours,
                        int32_t initialColour) {
    if (initialColour != -1) {
        flags |= CC_RGBINIT;
    }
    LoadCustomColours(customColours);
    QColorDialog dialog(owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // A caller may pass CC_RGBINIT together with -1; the second test keeps -1 from being turned
    // into a colour.
    if ((flags & CC_RGBINIT) != 0 && initialColour != -1) {
        dialog.setCurrentColor(platform::ToQColor(static_cast<uint32_t>(initialColour)));
    }
    // On cancel the caller's custom colours stay as they were, and the next call loads Qt's table
    // from its own argument again.
    if (dialog.exec() != QDialog::Accepted) {
        return -1;
    }
    if (customColours != nullptr) {
        *customColours = SavedCustomColours();
    }
    return static_cast<int32_t>(platform::FromQColor(dialog.selectedColor()));
}

// Counts NULs in c and turns the count into a pair number. In "A\0*.a\0B\0*.b\0" the extension "b"
// is first found before the fourth NUL, and (4 - 0.5) / 2 cut to 1, plus 1, gives pair 2. Counts 1
// and 2 give pair 1, so a match in the description works as well as one in the pattern. An
// extension that is not found leaves c at 5 and gives 3, beyond the two pairs.
int32_t SaveFilterIndex(const std::string& filter, const std::string& defaultExtension) {
    const std::string wanted = "." + defaultExtension;
    int32_t c = 1;
    for (size_t nul = filter.find('\0'); nul != std::string::npos;
         nul = filter.find('\0', nul + 1)) {
        if (filter.substr(0, nul).find(wanted) != std::string::npos) {
            break;
        }
        ++c;
    }
    return static_cast<int32_t>((c - 0.5) / 2) + 1;
}

QStringList QtNameFilters(const std::string& filter) {
    const std::vector<std::string> items = SplitAtNul(filter);
    QStringList filters;
    // Steps by pairs; a last description without a pattern is dropped.
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        QString patterns = FromCp1252(Trim(items[i + 1]));
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends in its patterns, such as "Text (*.txt)", is used
        // unchanged. Otherwise they are appended: "*.dir (Directory files)" becomes "*.dir
        // (Directory files) (*.dir)".
        const QString description = FromCp1252(items[i]);
        // Qt takes the patterns from the last brackets of a filter.
        const QString shown =
            description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))
                ? description
                : description + QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters.push_back(shown);
    }
    return filters;
}

std::string ShowSaveFileDialog(QWidget* owner, std::string& fileTitle,
                               const std::string& initialFolder, const std::string& filter,
                               int32_t flags, const std::string& initialFileName,
                               const std::string& defaultExtension,
                               const std::string& dialogTitle) {
    // Cleared first, so a cancelled dialog leaves no title from an earlier call.
    fileTitle.clear();
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the option is the reverse of the caller's flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & ofn::OverwritePrompt) == 0);
    const QStringList filters = QtNameFilters(filter);
    PrepareFileDialog(dialog, initialFolder, filters, initialFileName, defaultExtension,
                      dialogTitle);
    const int32_t index = SaveFilterIndex(filter, defaultExtension);
    // The index counts from 1 and can lie beyond the pairs; then Qt's own first choice stands.
    if (index >= 1 && index <= filters.size()) {
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const std::string path = Trim(ToCp1252(dialog.selectedFiles().front()));
    fileTitle = Trim(ToCp1252(QFileInfo(FromCp1252(path)).fileName()));
    return path;
}

std::string ShowOpenFileDialog(QWidget* owner, std::string& fileTitle,
                               const std::string& initialFolder, const std::string& filter,
                               const std::string& initialFileName,
                               const std::string& defaultExtension, int32_t flags,
                               const std::string& dialogTitle, const FileDialogHook& hook) {
    fileTitle.clear();
    // The length 20 is needed because the text holds NULs: without it the string would end after
    // "All Files" and have no pattern.
    const std::string offered = filter.empty() ? std::string("(*.*) All Files\0*.*\0", 20) : filter;
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection takes precedence: its mode already demands existing files, so
    // FileMustExist is not consulted.
    if ((flags & ofn::AllowMultiSelect) != 0) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog.setFileMode((flags & ofn::FileMustExist) != 0 ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    }
    PrepareFileDialog(dialog, initialFolder, QtNameFilters(offered), initialFileName,
                      defaultExtension, dialogTitle);
    // Runs after the setup above, so a hook can override what was set there.
    if (hook) {
        hook(dialog);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    const QFileInfo first(chosen.front());
    fileTitle = Trim(ToCp1252(first.fileName()));
    if (chosen.size() == 1) {
        return ToCp1252(chosen.front());
    }
    std::string result = ToCp1252(first.absolutePath());
    // The first file is listed again here because the result starts with the folder alone: a.dir
    // and b.dir chosen in /data give "/data\0a.dir\0b.dir". The names are relative to the first
    // file's folder.
    for (const QString& file : chosen) {
        result += '\0' + ToCp1252(QFileInfo(file).fileName());
    }
    return result;
}

bool ShowHelp(const std::string& helpFile, QWidget* owner, int16_t command, int32_t /*data*/,
              bool useHtmlHelp) {
    // The quit command depends on the service: 18 counts with HTML help and 2 without it. Command
    // 2 under HTML help is therefore treated as a request to show the file.
    const bool closeAll =
        useHtmlHelp ? command == helpcmd::CloseAll : command == helpcmd::ClassicQuit;
    if (helpFile.empty() && command != helpcmd::CloseAll) {
        return false;
    }
    // Exceptions from the help window end here and become false, so callers need no handler.
    try {
        if (closeAll) {
            frmHelp::CloseAll();
        } else if (!helpFile.empty()) {
            frmHelp::Show(owner, helpFile, useHtmlHelp && command == helpcmd::DisplaySearch);
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace corvane
