// The zip component on libzip: every item becomes an entry read through a source of our own, so
// that each item is announced, its progress reported and the run stopped between reads.
#include "support/ZipComponent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "common/FileHelpers.h"
#include "platform/atomicfile.h"
#include "platform/vbstr.h"
#include "support/SupportRedaction.h"
#include "support/ZipItems.h"

namespace corvane {

namespace {

// What one run shares with the sources of its entries.
struct RunState {
    // May be null; no events are raised then.
    ZipComponentEvents* listener = nullptr;
    bool majorStatus = false;
    bool minorStatus = false;
    // Files and text entries together. It is at least 1, since a run with neither ends before this
    // is filled, so it can serve as a divisor.
    size_t count = 0;
    // Set by Cancel and read after zip_close, which itself reports just that it failed.
    bool cancelled = false;
    std::string readFailure;  // the first read failure, for the error text
};

// One entry: a file read in place, or a text (given, or a settings file with masked passwords).
struct EntrySource {
    RunState* run = nullptr;
    size_t number = 0;  // counted from 1
    std::string path;   // the file; empty for a given text
    std::string label;  // the minor item text
    bool useText = false;
    bool textLoaded = false;
    std::string text;
    // Open between the open and close commands of libzip; -1 otherwise.
    int fd = -1;
    bool sized = false;
    uint64_t size = 0;
    uint64_t done = 0;
    time_t mtime = 0;
    // No real percent, so the first report of an opened entry differs from it and is passed on.
    int32_t lastPercent = -1;
    // Holds the cause of a failed callback until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_t error{};

    EntrySource() { zip_error_init(&error); }
    ~EntrySource() {
        if (fd >= 0) {
            ::close(fd);
        }
        zip_error_fini(&error);
    }
    // libzip holds the address of this object and the destructor closes the descriptor, so a copy
    // would close it twice.
    EntrySource(const EntrySource&) = delete;
    EntrySource& operator=(const EntrySource&) = delete;
};

void YieldToEvents() {
    // Without an application object there is no event loop to serve, and the run goes on without
    // it.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

// Returns false so that a caller can hand the result straight on as its own failure.
bool Cancel(EntrySource& src) {
    src.run->cancelled = true;
    zip_error_set(&src.error, ZIP_ER_CANCELLED, 0);
    return false;
}

bool ReadFailed(EntrySource& src, int err) {
    // Later failures do not overwrite the first one, which RunAdd puts in the error text.
    if (src.run->readFailure.empty()) {
        src.run->readFailure = "Cannot read " + src.path + ": " + std::strerror(err);
    }
    zip_error_set(&src.error, ZIP_ER_READ, err);
    return false;
}

bool AnnounceItem(EntrySource& src) {
    RunState& run = *src.run;
    if (!run.majorStatus || run.listener == nullptr) {
        return true;
    }
    int32_t cancel = 0;
    // Counts the items before this one as done: item 3 of 10 gives 2 * 100 / 10 = 20.
    const int32_t overall = static_cast<int32_t>((src.number - 1) * 100 / run.count);
    run.listener->ZipMajorStatus(
        "Item " + std::to_string(src.number) + " of " + std::to_string(run.count), overall, cancel);
    YieldToEvents();
    return cancel == 0 || Cancel(src);
}

bool ReportItemProgress(EntrySource& src) {
    // An empty entry has nothing to divide by and is reported as 100 at once.
    int32_t percent = src.size == 0 ? 100 : static_cast<int32_t>(src.done * 100 / src.size);
    if (percent == src.lastPercent) {
        return true;
    }
    // Stored before the event, because the listener gets `percent` by reference and may change it.
    // Reads that do not move the whole percent raise no event.
    src.lastPercent = percent;
    RunState& run = *src.run;
    if (!run.minorStatus || run.listener == nullptr) {
        return true;
    }
    int32_t cancel = 0;
    run.listener->ZipMinorStatus(src.label, percent, cancel);
    YieldToEvents();
    return cancel == 0 || Cancel(src);
}

// Size and time of the entry, taken once so that a file that grows while it is packed is
// packed as it was when first looked at.
bool TakeSize(EntrySource& src) {
    // Both the stat and the open command come through here; whichever is first fixes the size for
    // the other.
    if (src.sized) {
        return true;
    }
    // A masked settings file is loaded before its size is set, as masking can change its length
    // and the size must be that of the text packed.
    if (src.useText && !src.textLoaded) {
        std::string contents;
        const int err = platform::ReadWholeFile(src.path, contents);
        if (err != 0) {
            return ReadFailed(src, err);
        }
        src.text = MaskIniPasswords(contents);
        src.textLoaded = true;
    }
    struct stat st {};
    if (!src.path.empty()) {
        // Looks at a link itself, not its target, in step with the O_NOFOLLOW used when the file
        // is opened.
        if (::lstat(src.path.c_str(), &st) != 0) {
            return ReadFailed(src, errno);
        }
        src.mtime = st.st_mtime;
    } else {
        src.mtime = ::time(nullptr);
    }
    src.size = src.useText ? src.text.size() : static_cast<uint64_t>(st.st_size);
    src.sized = true;
    return true;
}

// libzip opens the sources while zip_close runs, so the announcement comes when the item's packing
// begins, not when it is added.
bool OpenEntry(EntrySource& src) {
    if (!AnnounceItem(src) || !TakeSize(src)) {
        return false;
    }
    // Starting values are set again on every open, so an entry opened a second time is read from
    // its beginning.
    src.done = 0;
    src.lastPercent = -1;
    if (!src.useText) {
        src.fd = ::open(src.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (src.fd < 0) {
            return ReadFailed(src, errno);
        }
    }
    return ReportItemProgress(src);
}

zip_int64_t ReadEntry(EntrySource& src, void* data, zip_uint64_t len) {
    // Never reads past the size taken earlier, so the bytes delivered cannot exceed the size given
    // in the stat reply. Once all are delivered the result is 0, the end of the entry.
    const uint64_t want = std::min<uint64_t>(len, src.size - src.done);
    if (want == 0) {
        return 0;
    }
    zip_int64_t got = 0;
    if (src.useText) {
        std::memcpy(data, src.text.data() + src.done, want);
        got = static_cast<zip_int64_t>(want);
    } else {
        const ssize_t n = ::read(src.fd, data, want);
        if (n <= 0) {
            // read sets no errno when it returns 0, so EIO is given as the cause.
            ReadFailed(src, n < 0 ? errno : EIO);  // n = 0: the file shrank while packed
            return -1;
        }
        got = n;
    }
    src.done += static_cast<uint64_t>(got);
    // A cancel from the progress event drops the bytes just read and makes the read fail, which
    // stops zip_close.
    return ReportItemProgress(src) ? got : -1;
}

void CloseEntry(EntrySource& src) {
    if (src.fd >= 0) {
        ::close(src.fd);
        // Makes a second call harmless: this runs for close and again for free, and the destructor
        // tests the descriptor too.
        src.fd = -1;
    }
}

// `state` is the EntrySource given to zip_source_function. Failures return -1 with the cause left
// in its `error`.
zip_int64_t EntryCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    EntrySource& src = *static_cast<EntrySource*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            return OpenEntry(src) ? 0 : -1;
        case ZIP_SOURCE_READ:
            return ReadEntry(src, data, len);
        case ZIP_SOURCE_CLOSE:
            CloseEntry(src);
            return 0;
        case ZIP_SOURCE_STAT: {
            // Gives null and sets the error when the buffer is too small for a zip_stat_t.
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &src.error);
            if (st == nullptr || !TakeSize(src)) {
                return -1;
            }
            zip_stat_init(st);
            st->size = src.size;
            st->mtime = src.mtime;
            // Only the fields marked here are taken as known by libzip.
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&src.error, data, len);
        case ZIP_SOURCE_FREE:
            // The object itself is not deleted here; the `sources` list in RunAdd owns it.
            CloseEntry(src);
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&src.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
    // The length test comes first, since the subtraction below would wrap for a text shorter than
    // the tail.
    return text.size() >= tail.size() &&
           EqualsNoCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// The entry's name in the zip file, made unique by a number before the extension.
std::string EntryName(const std::string& wanted, std::set<std::string>& used) {
    std::string name = wanted;
    // Names are compared in lower case, so "Log.txt" and "log.txt" clash. Three files named
    // "log.txt" become "log.txt", "log_2.txt" and "log_3.txt"; each try is built from the wanted
    // name, so numbers do not pile up.
    for (int n = 2; !used.insert(LCase(name)).second; ++n) {
        const std::string stem = RemoveExtension(wanted);
        name = stem + "_" + std::to_string(n) + wanted.substr(stem.size());
    }
    return name;
}

std::string FileEntryName(const std::string& path, bool folderNames) {
    if (!folderNames) {
        return GetFileNameFromPath(path);
    }
    // Leading slashes go, so the entry is relative: "/home/a/b.ini" becomes "home/a/b.ini".
    size_t start = 0;
    while (start < path.size() && path[start] == '/') {
        ++start;
    }
    return path.substr(start);
}

int FirstUnreadable(const std::vector<std::string>& files, std::string& which) {
    for (const std::string& file : files) {
        // Opened with the same flags as in OpenEntry, so a file refused there, such as a symbolic
        // link, is found here first.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            which = file;
            return errno;
        }
        ::close(fd);
    }
    return 0;
}

}  // namespace

void ZipComponent::AddTextEntry(const std::string& name, std::string contents) {
    // Entries stay for later runs until ClearTextEntries is called.
    textEntries_.emplace_back(name, std::move(contents));
}

void ZipComponent::setAction(int32_t action) {
    action_ = action;
    // Cleared first, so a code left from an earlier run cannot be taken for the result of this
    // one.
    errorCode_ = ziperror::None;
    errorText_.clear();
    if (action == zipaction::None) {
        return;
    }
    if (action != zipaction::Add) {
        Fail(ziperror::UnknownAction, "Unknown action " + std::to_string(action));
        return;
    }
    RunAdd();
}

void ZipComponent::Fail(int16_t code, std::string text) {
    errorCode_ = code;
    errorText_ = std::move(text);
}

// Works in stages: expand the items, try every file, open the archive, register the entries, then
// let zip_close do the packing. Each stage that fails records its error and ends the run.
void ZipComponent::RunAdd() {
    const std::vector<std::string> files = ExpandItems(SplitQuotedItems(ItemList), IncludeHidden);
    if (files.empty() && textEntries_.empty()) {
        Fail(ziperror::NothingToZip, "No file to zip");
        return;
    }
    std::string unreadable;
    // Done before the archive is opened, so an unreadable file ends the run with the zip file
    // untouched.
    if (const int err = FirstUnreadable(files, unreadable); err != 0) {
        Fail(ziperror::CannotReadFile, "Cannot read " + unreadable + ": " + std::strerror(err));
        return;
    }
    int zerr = 0;
    // Without the replace flag an existing archive is opened as it is and the entries are added to
    // it.
    const int mode = ZIP_CREATE | ((Flags & zipflag::ReplaceArchive) != 0 ? ZIP_TRUNCATE : 0);
    zip_t* za = zip_open(ZipFile.c_str(), mode, &zerr);
    if (za == nullptr) {
        zip_error_t e;
        // There is no archive handle to ask for a message after a failed open, so the text is made
        // from the code alone.
        zip_error_init_with_code(&e, zerr);
        Fail(ziperror::CannotOpenZip, "Cannot open " + ZipFile + ": " + zip_error_strerror(&e));
        zip_error_fini(&e);
        return;
    }

    // This and `sources` must live until zip_close or zip_discard has returned, because the
    // callbacks use them up to that point.
    RunState run;
    run.listener = listener_;
    run.majorStatus = MajorStatus;
    run.minorStatus = MinorStatus;
    run.count = files.size() + textEntries_.size();
    // Held by pointer so that the addresses given to libzip stay valid when the vector grows.
    std::vector<std::unique_ptr<EntrySource>> sources;
    std::set<std::string> used;
    const bool folderNames = (Flags & zipflag::FolderNames) != 0;
    const int32_t level = std::clamp(CompressionLevel, 0, 9);

    auto add = [&](std::unique_ptr<EntrySource> src, const std::string& name) {
        src->run = &run;
        // Follows the order of adding, files first and then text entries, counted from 1.
        src->number = sources.size() + 1;
        zip_source_t* zs = zip_source_function(za, EntryCallback, src.get());
        if (zs == nullptr) {
            return false;
        }
        const zip_int64_t index =
            zip_file_add(za, EntryName(name, used).c_str(), zs, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free. `src` is alive at this point, as the free command needs.
            zip_source_free(zs);
            return false;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                 level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
        sources.push_back(std::move(src));
        return true;
    };

    bool added = true;
    for (const std::string& file : files) {
        auto src = std::make_unique<EntrySource>();
        src->path = file;
        src->label = file;
        src->useText = MaskPasswords && EndsWithNoCase(file, ".ini");
        // After one failure `added` stops further calls, so the archive's error is still that of
        // the first failure.
        added = added && add(std::move(src), FileEntryName(file, folderNames));
    }
    for (const auto& [name, contents] : textEntries_) {
        auto src = std::make_unique<EntrySource>();
        src->label = name;
        src->useText = true;
        // Marks the text as ready, so TakeSize neither reads a file nor masks anything: given
        // texts are packed exactly as they were passed in.
        src->textLoaded = true;
        src->text = contents;
        added = added && add(std::move(src), name);
    }
    if (!added) {
        Fail(ziperror::CannotWriteZip,
             std::string("Cannot add to ") + ZipFile + ": " + zip_strerror(za));
        // Frees the handle, so the error text has to be taken from it first.
        zip_discard(za);
        return;
    }
    // The sources are read, the events raised and the file written inside this call.
    if (zip_close(za) != 0) {
        // A cancel and a failed read both surface as a failed close, so the run's own record is
        // asked before libzip's message is used.
        if (run.cancelled) {
            Fail(ziperror::Cancelled, "The zip was cancelled");
        } else if (!run.readFailure.empty()) {
            Fail(ziperror::CannotReadFile, run.readFailure);
        } else {
            Fail(ziperror::CannotWriteZip, "Cannot write " + ZipFile + ": " + zip_strerror(za));
        }
        // A failed zip_close leaves the handle allocated; this releases it without writing the
        // changes.
        zip_discard(za);
    }
}

}  // namespace corvane
