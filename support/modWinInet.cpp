// Internet transfers of the support files on libcurl, synchronous on the calling thread.
#include "support/modWinInet.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "common/TraceLog.h"
#include "platform/rounding.h"
#include "support/UploadSettings.h"

namespace corvane {

namespace {

// Upper limit for one read of the local file. As progress is reported after each read, it also
// sets how often the caller can stop an upload.
constexpr size_t kPieceSize = 2048;
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 60;  // a transfer slower than 1 byte/s for this long ends

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Makes a handle with the settings shared by both transfers. The result is null when libcurl
// cannot make one, and callers must test for that before setting options.
CurlHandle OpenRootHandle() {
    static std::once_flag once;
    // The global set-up of libcurl has to come before the first handle. call_once runs it a single
    // time even when two threads start transfers together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init());
    if (curl) {
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process
        // when transfers run on several threads.
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Corvane");
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    }
    return curl;
}

// Tells failures to reach or log in to the server from other errors. A refused login counts as a
// connection failure too. FtpUploadFile applies this just when no file data has been asked for
// yet.
bool IsConnectionFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_LOGIN_DENIED:
        case CURLE_FTP_WEIRD_PASS_REPLY:
        case CURLE_WEIRD_SERVER_REPLY:
            return true;
        default:
            return false;
    }
}

struct FetchState {
    std::string* text = nullptr;
    bool overLimit = false;
};

size_t AppendFetched(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<FetchState*>(user);
    const size_t bytes = size * count;
    // The size is tested before the piece is added, so the text cannot grow past the limit;
    // reaching it exactly is allowed.
    if (state.text->size() + bytes > kMaxFetchedText) {
        state.overLimit = true;
        return 0;  // ends the transfer
    }
    state.text->append(data, bytes);
    return bytes;
}

// Spelled out as ASCII ranges so the result does not depend on the locale. Bytes above 127 fall
// outside and get percent-encoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The remote file path in URL form: each part between "/" percent-encoded, a leading "/" (an
// absolute path) as "%2F".
std::string EncodedRemotePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        // The unsigned type keeps bytes above 127 positive, since the value is used to index the
        // hex digits.
        const auto c = static_cast<unsigned char>(path[i]);
        // A "/" at position 0 fails this test and is encoded below. "/up/a b.zip" becomes
        // "%2Fup/a%20b.zip", which starts at the server's root, while "up/a b.zip" is taken from
        // the login folder.
        if (c == '/' && i > 0) {
            out += '/';
        } else if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Shared between FtpUploadFile and its read callback. The three flags record why a transfer ended,
// because libcurl reports the same error code for each abort made by the callback.
struct UploadState {
    int fd = -1;
    int64_t total = 0;
    int64_t sent = 0;
    const FtpProgress* progress = nullptr;
    bool started = false;
    bool localFailed = false;
    bool stopped = false;
};

size_t ReadPiece(char* buffer, size_t size, size_t count, void* user) {
    auto& state = *static_cast<UploadState*>(user);
    // Being asked for data means that connecting and logging in have succeeded, so a later error
    // is no longer reported as a missing connection.
    state.started = true;
    // Returning 0 tells libcurl that the upload is complete. The total is the length at opening,
    // so bytes added to the file later are not sent.
    if (state.sent >= state.total) {
        return 0;
    }
    const size_t want =
        std::min<size_t>({size * count, kPieceSize, static_cast<size_t>(state.total - state.sent)});
    const ssize_t got = ::read(state.fd, buffer, want);
    if (got <= 0) {  // 0: the file shrank while it was sent
        state.localFailed = true;
        return CURL_READFUNC_ABORT;
    }
    state.sent += got;
    // The total is at least 1, as OpenLocalFile refuses empty files, so the division is valid.
    // After 2048 of 10000 bytes the value is 20.48, reported as 20.
    const double percent = RoundHalfEven(double(state.sent) / double(state.total) * 100.0);
    bool stop = false;
    if (state.progress != nullptr && *state.progress) {
        (*state.progress)(static_cast<int32_t>(std::min(percent, 100.0)), stop);
    }
    if (stop) {
        state.stopped = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
}

// The opened local file and its length; false when it is empty or cannot be read.
bool OpenLocalFile(const std::string& path, UploadState& state) {
    state.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The descriptor is tested before fstat uses it. Folders and devices are refused along with
    // empty files. On failure the descriptor may be open; the caller's FdCloser closes it.
    if (state.fd < 0 || ::fstat(state.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1) {
        return false;
    }
    state.total = st.st_size;
    return true;
}

// Holds a reference, not a copy, so it can be set up while the descriptor is still -1 and then
// closes whatever has been opened by the time the function returns.
struct FdCloser {
    int& fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

int32_t FetchUrlText(const std::string& url, std::string& text) {
    text.clear();
    CurlHandle curl = OpenRootHandle();
    if (!curl) {
        return fetchresult::NoRootHandle;
    }
    FetchState state;
    state.text = &text;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    // Redirects are not followed. With the next option, a status of 400 or above becomes an error
    // instead of delivering the error page as text.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendFetched);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    const CURLcode code = curl_easy_perform(c);
    TraceLog("FetchUrlText " + url + ": " + curl_easy_strerror(code), 3);
    if (code == CURLE_OK) {
        return fetchresult::Fetched;
    }
    // Pieces that arrived before the failure are dropped, so the caller gets either the complete
    // text or none.
    text.clear();
    if (!state.overLimit && IsConnectionFailure(code)) {
        return fetchresult::NoConnection;
    }
    return fetchresult::Refused;
}

int32_t FtpUploadFile(const std::string& localPath, const std::string& remoteTarget,
                      const FtpProgress& progress, const UploadAccount& account) {
    CurlHandle curl = OpenRootHandle();
    if (!curl) {
        return ftpresult::NoRootHandle;
    }
    // The target has the form server/path. "host/up/a.zip" gives the relative path "up/a.zip", and
    // "host//up/a.zip" gives the absolute path "/up/a.zip". Without a slash the path is empty and
    // the call ends below.
    const size_t slash = remoteTarget.find('/');
    const std::string server = remoteTarget.substr(0, slash);
    const std::string remotePath =
        slash == std::string::npos ? std::string() : remoteTarget.substr(slash + 1);
    if (!IsValidUploadTarget(remoteTarget) || remotePath.empty()) {
        return ftpresult::NoConnection;
    }
    UploadState state;
    // Set up before the file is opened, so that each return from here on closes the descriptor.
    FdCloser closer{state.fd};
    if (!OpenLocalFile(localPath, state)) {
        return ftpresult::LocalFileProblem;
    }
    state.progress = &progress;
    const std::string url = "ftp://" + server + ":" + std::to_string(account.port) + "/" +
                            EncodedRemotePath(remotePath);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadPiece);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(state.total));
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // Data connections go to the host of the control connection instead of the address in the
    // server's passive reply, which may be an internal one when the server is behind address
    // translation.
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // Limits the wait for a server reply, such as the confirmation after the last byte, when no
    // file data is moving.
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, kStallSeconds);
    // An empty name or password is left unset, and libcurl then uses its anonymous FTP login.
    if (!account.name.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.name.c_str());
    }
    if (!account.password.empty()) {
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    const CURLcode code = curl_easy_perform(c);
    // The account is passed as options and is not part of the URL, so this trace line does not
    // contain it.
    TraceLog("FtpUploadFile to " + url + ": " + curl_easy_strerror(code) + ", " +
                 std::to_string(state.sent) + " of " + std::to_string(state.total) + " bytes",
             3);
    if (code == CURLE_OK) {
        return ftpresult::Sent;
    }
    // The causes noted by the callback come before the check of the error code, since both show up
    // there as a plain abort. What remains is a connection failure if no data was asked for, and
    // otherwise a failed remote write.
    if (state.localFailed) {
        return ftpresult::LocalFileProblem;
    }
    if (state.stopped) {
        return ftpresult::Stopped;
    }
    if (!state.started && IsConnectionFailure(code)) {
        return ftpresult::NoConnection;
    }
    return ftpresult::RemoteWriteFailed;
}

}  // namespace corvane
