// Sending a finished package of the older support-file builder: the upload settings fetched
// from the support web server, the size limits they set, and the file transfer.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace corvane {

class SharedProgressWindow;

// True when the package at `path` was sent. The upload settings come from the support web
// server; without them, or with a package above their maximum size, nothing is sent (the second
// with a message); above their warning size the user is asked first. The package goes to the
// settings' target under the name `makeZipName` gives, its percentages written to the
// progress window as its value; `owner` is the window the progress window is centred over.
bool UploadSupportFile(const std::string& path, const std::function<std::string()>& makeZipName,
                       QWidget* owner, SharedProgressWindow& progress);

}  // namespace corvane
