// Internet transfers of the support files (libcurl): fetching a small text by HTTP and sending
// a file to a file-transfer (FTP) server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/SupportSettings.h"

namespace corvane {

// Results of FtpUploadFile.
namespace ftpresult {
inline constexpr int32_t Sent = 0;               // the whole file was sent
inline constexpr int32_t NoRootHandle = 1;       // the transfer library could not be started
inline constexpr int32_t NoConnection = 2;       // no connection or logon to the server
inline constexpr int32_t RemoteWriteFailed = 3;  // the remote file could not be opened or written
inline constexpr int32_t LocalFileProblem = 4;   // the local file is empty or cannot be read
inline constexpr int32_t Stopped = 5;            // the progress step asked to stop
}  // namespace ftpresult

// Results of FetchUrlText.
namespace fetchresult {
inline constexpr int32_t Fetched = 0;
inline constexpr int32_t NoRootHandle = 1;  // the transfer library could not be started
inline constexpr int32_t NoConnection = 2;  // the server could not be reached
inline constexpr int32_t Refused = 3;       // the server did not give the text (an HTTP error,
                                            // an answer over the size limit, a bad address)
}  // namespace fetchresult

// Called after each piece read from the local file with the whole percent sent so far; setting
// `stop` ends the transfer.
using FtpProgress = std::function<void(int32_t percent, bool& stop)>;

// The largest text FetchUrlText accepts.
inline constexpr size_t kMaxFetchedText = 64 * 1024;

// Gets the text at an "http://" address: no redirects followed, no other protocol used, at most
// kMaxFetchedText bytes.
int32_t FetchUrlText(const std::string& url, std::string& text);

// Sends the local file to the remote target: the server's host name, "/" and the remote file
// path (relative to the logon folder; a leading "/" makes it absolute). Passive mode, binary,
// on the account's port, logging on with its name and password (each left out when empty; no name
// is an anonymous logon), upgraded to TLS when the server offers it. The file is read in pieces of
// at most 2048 bytes, up to the length it had when the transfer began. The password never reaches
// a trace.
int32_t FtpUploadFile(const std::string& localPath, const std::string& remoteTarget,
                      const FtpProgress& progress, const UploadAccount& account);

}  // namespace corvane
