#pragma once
// Download of one file from a web address to one local path, with retries, console messages
// and a stall limit, over HTTP or HTTPS only.

#include <chrono>
#include <compare>
#include <functional>
#include <string>

// Where one file comes from and where it goes.
struct DownloadDetails {
  std::string url;         // the web address; its last path component is percent-encoded on request
  std::string local_path;  // the file to write, relative to the working folder or absolute

  auto operator<=>(const DownloadDetails&) const = default;
};

// The timing of downloads. The defaults are the program's; tests shorten them.
struct DownloadPolicy {
  // The wait before each retry of a failed transfer.
  std::chrono::milliseconds retry_wait{5000};
  // A transfer slower than `low_speed_limit` bytes per second for `low_speed_time` is a stall
  // and fails as a time-out, so a server that stops sending cannot hang a run.
  long low_speed_limit = 1;
  std::chrono::seconds low_speed_time{60};
  // The longest wait for a connection to be made.
  std::chrono::seconds connect_timeout{30};
  // The most redirects followed for one request.
  long max_redirects = 5;
};

// The browser User-Agent that every request carries.
inline const std::string DOWNLOAD_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/81.0.4044.129 Safari/537.36";

// Decides whether a downloaded body may replace the local file: the empty text when it may, else
// why not ("it isn't valid JSON"). Called on the downloading thread.
using DownloadCheck = std::function<std::string(const std::string& body)>;

// Fetches `details.url` and writes the body to `details.local_path` (folders created), through a
// temporary file in the same folder renamed over the target, so a failure leaves an existing
// file as it was. Only a final 2xx answer with a non-empty body is a file, and only when `check`
// (if given) accepts it; any other answer of the server (a 3xx without a place to go, a 304, a
// 204, a 4xx or 5xx) and a refused body fail at once, with a warning. Other transfer failures
// are retried up to five times. Prints a progress line naming the file when `report_download` is
// set. Returns true when the download FAILED; an empty file left at the local path is then
// removed. Errors of the local file system are thrown (std::filesystem::filesystem_error or
// std::system_error).
bool download(const DownloadDetails& details, bool report_download = true, const DownloadPolicy& policy = {},
              const DownloadCheck& check = {});

// The address with the part after its last "/" percent-encoded: every byte other than ASCII
// letters, digits, "-", ".", "_" and "~" becomes "%" and two upper-case hexadecimal digits.
std::string encode_download_url(const std::string& url);
