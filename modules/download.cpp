#include "modules/download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/date_time.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/text.hpp"
#include "modules/lazy_libraries.hpp"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// No attempt starts with less of the file's time left than this: it could do nothing with it,
// and the client may end an attempt a moment before the time it was given is up.
constexpr std::chrono::milliseconds MIN_ATTEMPT_TIME{100};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (LazyLibraries::curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("curl_global_init failed");
  });
}

// "  • [2026/01/05, 09:03:07]: ", the local time taken once per message pair.
std::string stamp_prefix() { return "  • [" + format_datetime(get_datetime(), "%Y/%m/%d, %H:%M:%S") + "]: "; }

// The folders above a local file that a download made, so that a failed download can take them
// away again and leave the file system as it found it.
class MissingFolders {
 public:
  explicit MissingFolders(fs::path folder) : folder_(std::move(folder)) {}

  // Creates the folder with its missing parents, once.
  void create() {
    if (created_) return;
    created_ = true;
    for (fs::path path = folder_; !path.empty() && !fs::exists(path); path = path.parent_path()) {
      made_.push_back(path);
      if (path == path.parent_path()) break;
    }
    fs::create_directories(folder_);
  }

  // Removes the folders that create() made, deepest first, as far as they are empty.
  void remove_made() {
    for (const fs::path& path : made_) {
      std::error_code ignored;
      if (!fs::remove(path, ignored)) break;
    }
    made_.clear();
  }

 private:
  fs::path folder_;
  std::vector<fs::path> made_;  // deepest first
  bool created_ = false;
};

// How far a download that takes longer than a moment has got, shown on the console: the line
// is rewritten in place while nothing else was printed after it.
class ProgressReport {
 public:
  ProgressReport(std::string name, bool report_download, const DownloadPolicy& policy)
      : name_(std::move(name)),
        report_download_(report_download),
        delay_(policy.progress_delay),
        interval_(policy.progress_interval),
        started_(Clock::now()) {}

  // Marks the end of the download's own progress line (report_download).
  void reported() { messages_after_ = printed_message_count(); }

  // Shows `received` bytes of `total` (0: not known) when it is time to.
  void show(std::uint64_t received, std::uint64_t total) {
    const Clock::time_point now = Clock::now();
    if (now - started_ < delay_ || (shown_ && now - last_shown_ < interval_)) return;
    std::string amount = "waiting for the server";
    if (received > 0) amount = size_text(received) + (total > 0 ? " of " + size_text(total) : " so far");
    const bool own_line_last = (shown_ || report_download_) && printed_message_count() == messages_after_;
    // Without a progress line of its own, the line above may be a caller's that is not ended.
    const std::string start = !shown_ && !report_download_ ? "\n" : "";
    eprint(start + "• Downloading " + Font::b + name_ + Font::be + "... " + amount,
           PrintOptions{.wrap = false, .overwrite = own_line_last});
    messages_after_ = printed_message_count();
    shown_ = true;
    last_shown_ = now;
  }

 private:
  std::string name_;
  bool report_download_;
  std::chrono::milliseconds delay_, interval_;
  Clock::time_point started_, last_shown_;
  std::uint64_t messages_after_ = 0;
  bool shown_ = false;
};

// The state of one attempt that libcurl's callbacks share with it.
struct Transfer {
  const CurlFunctions* api = nullptr;
  CURL* curl = nullptr;
  const fs::path* target = nullptr;
  MissingFolders* folders = nullptr;
  ProgressReport* progress = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  bool too_large = false;   // the body passed max_bytes
  bool not_a_file = false;  // the body of an answer that is no file, not wanted
  std::unique_ptr<AtomicFileWriter> file;
  std::exception_ptr error;  // a local file error, thrown again once the transfer has stopped
};

// What one attempt came to.
struct Attempt {
  bool received = false;    // a body arrived with a final 2xx status
  bool too_large = false;   // a final 2xx answer with a body over the size limit
  long http_status = 0;     // set when the server's final answer is not a file
  std::string status_text;  // "<code> <reason>" of that answer
  CURLcode code = CURLE_OK;
  std::string error_text;                  // the client's text of a transfer failure
  std::unique_ptr<AtomicFileWriter> file;  // the body, when received
};

// Streams the body into the temporary beside the target. Returning less than it was given
// stops the transfer; no exception may pass through libcurl.
size_t write_body(char* data, size_t size, size_t count, void* target) {
  Transfer& transfer = *static_cast<Transfer*>(target);
  const size_t length = size * count;
  try {
    if (!transfer.file) {
      long status = 0;
      transfer.api->easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
      // The text of an error page is not wanted, however long it is.
      if (status < 200 || status >= 300) {
        transfer.not_a_file = true;
        return 0;
      }
    }
    if (length > transfer.max_bytes - transfer.received) {
      transfer.too_large = true;
      return 0;
    }
    if (!transfer.file) {
      transfer.folders->create();
      transfer.file = std::make_unique<AtomicFileWriter>(*transfer.target);
    }
    transfer.file->write(std::string_view(data, length));
    transfer.received += length;
    return length;
  } catch (...) {
    transfer.error = std::current_exception();
    return 0;
  }
}

int report_progress(void* target, curl_off_t download_total, curl_off_t, curl_off_t, curl_off_t) {
  Transfer& transfer = *static_cast<Transfer*>(target);
  try {
    const std::uint64_t total = transfer.file && download_total > 0 ? static_cast<std::uint64_t>(download_total) : 0;
    transfer.progress->show(transfer.received, total);
  } catch (...) {
    // A progress line that cannot be printed is no reason to stop the download.
  }
  return 0;
}

// Keeps the reason phrase of the last status line (redirects send several).
size_t collect_status_line(char* data, size_t size, size_t count, void* target) {
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::size_t code_start = line.find(' ');
    std::size_t reason_start = code_start == std::string::npos ? std::string::npos : line.find(' ', code_start + 1);
    *static_cast<std::string*>(target) = reason_start == std::string::npos ? "" : line.substr(reason_start + 1);
  }
  return size * count;
}

Attempt attempt_transfer(const std::string& url, const fs::path& target, const DownloadPolicy& policy,
                         std::chrono::milliseconds time_left, MissingFolders& folders, ProgressReport& progress) {
  Attempt attempt;
  const CurlFunctions& api = LazyLibraries::curl();
  CURL* curl = api.easy_init();
  if (curl == nullptr) {
    attempt.code = CURLE_FAILED_INIT;
    attempt.error_text = api.easy_strerror(CURLE_FAILED_INIT);
    return attempt;
  }
  Transfer transfer;
  transfer.api = &api;
  transfer.curl = curl;
  transfer.target = &target;
  transfer.folders = &folders;
  transfer.progress = &progress;
  transfer.max_bytes = policy.max_bytes;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string reason;
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(curl, CURLOPT_USERAGENT, DOWNLOAD_USER_AGENT.c_str());
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, policy.max_redirects);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, policy.low_speed_limit);
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(policy.low_speed_time.count()));
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(policy.connect_timeout.count()));
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, time_left.count())));
  // An announced length over the limit is refused before a byte of the body is read.
  api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(policy.max_bytes));
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_status_line);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &reason);
  api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, report_progress);
  api.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  attempt.code = api.easy_perform(curl);
  long status = 0;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  api.easy_cleanup(curl);
  if (transfer.error) std::rethrow_exception(transfer.error);

  const bool too_large = transfer.too_large || attempt.code == CURLE_FILESIZE_EXCEEDED;
  if (attempt.code == CURLE_OK || transfer.not_a_file || too_large) {
    // Redirects with a place to go have been followed, so any other answer is final: a 3xx
    // without a Location, a 304 or a 204 brings no file, and neither does an empty 200.
    const bool success = status >= 200 && status < 300;
    if (success && too_large) {
      attempt.too_large = true;
    } else if (success && attempt.code == CURLE_OK && transfer.file) {
      attempt.received = true;
      attempt.file = std::move(transfer.file);
    } else {
      attempt.http_status = status == 0 ? -1 : status;
      attempt.status_text = std::to_string(status) + (reason.empty() ? "" : " " + reason);
      if (success) attempt.status_text += " (the answer holds no file)";
    }
    attempt.code = CURLE_OK;
  } else {
    attempt.error_text = error_buffer[0] != '\0' ? error_buffer : api.easy_strerror(attempt.code);
  }
  return attempt;
}

// The whole of a file the download has just written, for its check.
std::string read_back(const fs::path& path) {
  try {
    return read_whole_file(path);
  } catch (const FileError&) {
    throw FileError(std::make_error_code(std::errc::io_error), path);
  }
}

// True for a transfer failure that trying again cannot mend: the server's own answers.
bool final_failure(const Attempt& attempt) { return attempt.code == CURLE_TOO_MANY_REDIRECTS; }

// The warning text for a transfer failure, by its kind.
std::string failure_text(const Attempt& attempt) {
  switch (attempt.code) {
    case CURLE_TOO_MANY_REDIRECTS: return "Too many redirects: " + attempt.error_text;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return "Something unexpected happened: " + attempt.error_text;
    case CURLE_OPERATION_TIMEDOUT: return "Socket timeout: " + attempt.error_text;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return "Socket error: " + attempt.error_text;
    default: return "Something unexpected happened.";
  }
}

}  // namespace

std::string encode_download_url(const std::string& url) {
  std::size_t slash = url.rfind('/');
  std::string head = slash == std::string::npos ? "" : url.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  static const char* HEX = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += HEX[c >> 4];
      encoded += HEX[c & 0x0F];
    }
  }
  return head + encoded;
}

std::string duration_text(std::chrono::milliseconds time) {
  const long long ms = time.count();
  if (ms >= 60000 && ms % 60000 == 0) {
    const long long minutes = ms / 60000;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  const long long seconds = (ms + 999) / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

DownloadPolicy limited_to(DownloadPolicy policy, std::uint64_t max_bytes) {
  policy.max_bytes = std::min(policy.max_bytes, max_bytes);
  return policy;
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
  if (bytes < KB) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < MB) return std::to_string(bytes / KB) + " KB";
  const std::uint64_t unit = bytes < GB ? MB : GB;
  const std::string name = bytes < GB ? " MB" : " GB";
  if (bytes % unit == 0) return std::to_string(bytes / unit) + name;
  return fmt::format("{:.1f}", static_cast<double>(bytes) / static_cast<double>(unit)) + name;
}

bool download(const DownloadDetails& details, bool report_download, const DownloadPolicy& policy,
              const DownloadCheck& check, std::string* failure) {
  init_curl_once();
  const Clock::time_point start = Clock::now();
  const bool update_ends_first = policy.end_by && *policy.end_by < start + policy.file_time_limit;
  const Clock::time_point deadline = update_ends_first ? *policy.end_by : start + policy.file_time_limit;
  const fs::path local_path(details.local_path);
  const fs::path target = fs::absolute(local_path);
  // Names and addresses come from outside: they may hold what would steer the console.
  const std::string shown_name = Text::printable(local_path.filename().string());
  const std::string shown_path = Text::printable(details.local_path);
  const std::string shown_url = Text::printable(details.url);
  const std::string time_limit_text = update_ends_first
                                          ? "the update's time of " + duration_text(policy.update_time_limit)
                                          : duration_text(policy.file_time_limit);
  std::string why;
  const auto failed = [&](const std::string& text) { why = shown_url + ": " + text; };
  if (update_ends_first && deadline <= start + MIN_ATTEMPT_TIME) {
    eprint("\n" + stamp_prefix() + shown_path + " wasn't downloaded, as the update has had its time of " +
               duration_text(policy.update_time_limit) + ".\n",
           "warning");
    if (failure)
      *failure =
          shown_url + ": not downloaded, as the update had had its time of " + duration_text(policy.update_time_limit);
    return true;
  }
  ProgressReport progress(shown_name, report_download, policy);
  if (report_download) {
    eprint("• Downloading " + Font::b + shown_name + "...", PrintOptions{.wrap = false, .overwrite = true});
    progress.reported();
  }

  const std::string request_url = encode_download_url(details.url);
  MissingFolders folders(target.parent_path());
  bool written = false;
  int retries = 0;
  try {
    while (true) {
      const auto time_left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      Attempt attempt = attempt_transfer(request_url, target, policy, time_left, folders, progress);
      std::string refusal;
      if (attempt.too_large) {
        refusal = "it's larger than " + size_text(policy.max_bytes) + ", more than such a file can be";
      } else if (attempt.received && check) {
        refusal = check(read_back(attempt.file->temporary_path()));
      }
      if (attempt.received && refusal.empty()) {
        attempt.file->commit();
        written = true;
        break;
      }
      const std::string stamp = stamp_prefix();
      if (!refusal.empty()) {
        // The server answered; asking again would bring the same answer.
        eprint("\n" + stamp + Font::b + shown_url + Font::be + " isn't usable: " + Text::printable(refusal), "warning");
        eprint(stamp + "Skipping...\n", "warning");
        failed("it isn't usable, as " + Text::printable(refusal));
        break;
      }
      if (attempt.http_status != 0) {
        if (attempt.http_status == 404) {
          eprint("\n" + stamp + "404, file not found: " + Font::b + shown_url, "warning");
          failed("404, file not found");
        } else {
          eprint("\n" + stamp + "Data not retrieved: " + Text::printable(attempt.status_text), "warning");
          failed("the server answered " + Text::printable(attempt.status_text));
        }
        eprint(stamp + "Skipping...\n", "warning");
        break;
      }
      if (final_failure(attempt)) {
        eprint("\n" + stamp + Text::printable(failure_text(attempt)), "warning");
        eprint(stamp + "Skipping...\n", "warning");
        failed(Text::printable(attempt.error_text));
        break;
      }
      if (retries >= policy.max_retries) {
        eprint("\n" + stamp + shown_path + " failed to download.\n\n", "warning");
        failed(Text::printable(attempt.error_text) + " (tried " + std::to_string(retries + 1) + " times)");
        break;
      }
      if (Clock::now() + policy.retry_wait + MIN_ATTEMPT_TIME >= deadline) {
        // No time is left for a wait and another attempt: the file has had its share.
        eprint("\n" + stamp + Text::printable(failure_text(attempt)), "warning");
        eprint(stamp + shown_path + " failed to download within " + time_limit_text + ".\n\n", "warning");
        failed(Text::printable(attempt.error_text) + " (not downloaded within " + time_limit_text + ")");
        break;
      }
      ++retries;
      eprint("\n" + stamp + Text::printable(failure_text(attempt)), "warning");
      eprint(stamp + "Trying again in " + duration_text(policy.retry_wait) + " (" + std::to_string(retries) + "/" +
             std::to_string(policy.max_retries) + ")...");
      if (policy.retry_wait.count() > 0) std::this_thread::sleep_for(policy.retry_wait);
    }
  } catch (...) {
    folders.remove_made();
    throw;
  }

  if (!written) {
    folders.remove_made();
    if (fs::is_regular_file(local_path) && fs::file_size(local_path) == 0) fs::remove(local_path);
    if (failure) *failure = why;
  }
  if (report_download) eprint(Font::overwrite);
  return !written;
}
