#pragma once
// Download of one file from a web address to one local path, with retries, console messages
// and limits on its speed, time and size, over HTTP or HTTPS only.

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where one file comes from and where it goes.
struct DownloadDetails {
  std::string url;         // the web address; its last path component is percent-encoded on request
  std::string local_path;  // the file to write, relative to the working folder or absolute

  auto operator<=>(const DownloadDetails&) const = default;
};

// The program's limits on one download; DownloadPolicy's defaults.
// The wait before each retry of a failed transfer, and the most retries.
inline constexpr std::chrono::seconds DOWNLOAD_RETRY_WAIT{3};
inline constexpr int DOWNLOAD_MAX_RETRIES = 2;
// The speed floor: slower than this many bytes a second for DOWNLOAD_LOW_SPEED_TIME is a stall.
// A server that stops answering, or sends a byte now and then, meets it no more than a dead one.
inline constexpr long DOWNLOAD_LOW_SPEED_LIMIT = 1024;
inline constexpr std::chrono::seconds DOWNLOAD_LOW_SPEED_TIME{10};
inline constexpr std::chrono::seconds DOWNLOAD_CONNECT_TIMEOUT{15};
// The most time one file may take, every attempt and wait included.
inline constexpr std::chrono::seconds DOWNLOAD_FILE_TIME_LIMIT{120};
// The most time a whole update may take: the program data, every hash.json and every file.
inline constexpr std::chrono::seconds DOWNLOAD_UPDATE_TIME_LIMIT{300};
// The largest file a download accepts unless its caller sets less; the data files are kilobytes.
inline constexpr std::uint64_t DOWNLOAD_SIZE_LIMIT = 32ull << 20;
// A download still running this long after its start shows how far it has got, then again at
// most once per DOWNLOAD_PROGRESS_INTERVAL.
inline constexpr std::chrono::seconds DOWNLOAD_PROGRESS_DELAY{2};
inline constexpr std::chrono::seconds DOWNLOAD_PROGRESS_INTERVAL{1};

// The limits of one download. The defaults are the program's; tests shorten them.
struct DownloadPolicy {
  // The wait before each retry of a failed transfer.
  std::chrono::milliseconds retry_wait{DOWNLOAD_RETRY_WAIT};
  // A transfer slower than `low_speed_limit` bytes per second for `low_speed_time` is a stall
  // and fails as a time-out, so a server that stops sending cannot hang a run.
  long low_speed_limit = DOWNLOAD_LOW_SPEED_LIMIT;
  std::chrono::seconds low_speed_time{DOWNLOAD_LOW_SPEED_TIME};
  // The longest wait for a connection to be made.
  std::chrono::seconds connect_timeout{DOWNLOAD_CONNECT_TIMEOUT};
  // The most redirects followed for one request.
  long max_redirects = 5;
  // The most retries of a transfer that failed (not of an answer the server gave).
  int max_retries = DOWNLOAD_MAX_RETRIES;
  // The most time for the whole download, every attempt and wait included.
  std::chrono::milliseconds file_time_limit{DOWNLOAD_FILE_TIME_LIMIT};
  // The most time for a whole update, every download of it included.
  std::chrono::milliseconds update_time_limit{DOWNLOAD_UPDATE_TIME_LIMIT};
  // When set, the moment by which the download is over whatever its own time allows: the end of
  // the update it belongs to (update_time_limit after the update's start). A download that
  // starts later makes no request and fails.
  std::optional<std::chrono::steady_clock::time_point> end_by;
  // The largest body accepted, in bytes; a larger one is refused as soon as it shows.
  std::uint64_t max_bytes = DOWNLOAD_SIZE_LIMIT;
  // When a running download first shows its progress, and how often at most after that.
  std::chrono::milliseconds progress_delay{DOWNLOAD_PROGRESS_DELAY};
  std::chrono::milliseconds progress_interval{DOWNLOAD_PROGRESS_INTERVAL};
};

// `policy` with its size limit lowered to `max_bytes` when that is less: the limit of one kind
// of file.
DownloadPolicy limited_to(DownloadPolicy policy, std::uint64_t max_bytes);

// The text of a size as messages show it: "512 bytes", "12 KB", "1.5 MB" (units of 1024).
std::string size_text(std::uint64_t bytes);

// A time of the policy as messages show it: "1 second", "3 seconds", "2 minutes" (whole minutes
// only, else seconds rounded up).
std::string duration_text(std::chrono::milliseconds time);

// The browser User-Agent that every request carries.
inline const std::string DOWNLOAD_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/81.0.4044.129 Safari/537.36";

// Decides whether a downloaded body may replace the local file: the empty text when it may, else
// why not ("it isn't valid JSON"). Called on the downloading thread with the whole body (at most
// the policy's size limit); an error it throws travels on, and the local file stays as it was.
using DownloadCheck = std::function<std::string(const std::string& body)>;

// Fetches `details.url` and streams the body into a temporary file beside `details.local_path`
// (folders created when the body starts; those made are removed again on failure), renamed over
// the target once complete, so a failure leaves an existing file as it was and no temporary
// behind. Only a final 2xx answer with a non-empty body of at most `policy.max_bytes` is a
// file, and only when `check` (if given) accepts it; any other answer of the server (a 3xx
// without a place to go, a 304, a 204, a 4xx or 5xx), more redirects than the policy follows, a
// body over the size limit and a refused body fail at once, with a warning. Other transfer
// failures (a stall below the speed floor included) are retried up to `policy.max_retries` times
// while `policy.file_time_limit` (and `policy.end_by`) allow. Addresses and names from outside
// are shown with Text::printable.
// Prints a progress line naming the file when `report_download` is set, and the amount received
// once the download has run for `policy.progress_delay`. Returns true when the download FAILED;
// an empty file left at the local path is then removed, and `failure` (when given) says why in
// a few words, for a caller that tells it elsewhere than on the console: the address and the
// server's answer, the client's error or the refusal. Errors of the local file system are
// thrown (FileError, std::filesystem::filesystem_error or std::system_error).
bool download(const DownloadDetails& details, bool report_download = true, const DownloadPolicy& policy = {},
              const DownloadCheck& check = {}, std::string* failure = nullptr);

// The address with the part after its last "/" percent-encoded: every byte other than ASCII
// letters, digits, "-", ".", "_" and "~" becomes "%" and two upper-case hexadecimal digits.
std::string encode_download_url(const std::string& url);
