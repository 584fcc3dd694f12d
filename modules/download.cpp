#include "modules/download.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "modules/base/console.hpp"
#include "modules/base/date_time.hpp"
#include "modules/base/file_io.hpp"
#include "modules/lazy_libraries.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int MAX_RETRIES = 5;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (LazyLibraries::curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("curl_global_init failed");
  });
}

// "  • [2026/01/05, 09:03:07]: ", the local time taken once per message pair.
std::string stamp_prefix() { return "  • [" + format_datetime(get_datetime(), "%Y/%m/%d, %H:%M:%S") + "]: "; }

// What one attempt came to.
struct Attempt {
  bool received = false;   // a body arrived with a final 2xx status
  long http_status = 0;    // set when the server's final answer is not a file
  std::string status_text; // "<code> <reason>" of that answer
  CURLcode code = CURLE_OK;
  std::string error_text;  // the client's text of a transfer failure
  std::string body;
};

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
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

Attempt attempt_transfer(const std::string& url, const DownloadPolicy& policy) {
  Attempt attempt;
  const CurlFunctions& api = LazyLibraries::curl();
  CURL* curl = api.easy_init();
  if (curl == nullptr) {
    attempt.code = CURLE_FAILED_INIT;
    attempt.error_text = api.easy_strerror(CURLE_FAILED_INIT);
    return attempt;
  }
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
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &attempt.body);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_status_line);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &reason);

  attempt.code = api.easy_perform(curl);
  if (attempt.code == CURLE_OK) {
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &attempt.http_status);
    // Redirects with a place to go have been followed, so any other answer is final: a 3xx
    // without a Location, a 304 or a 204 brings no file, and neither does an empty 200.
    const bool success = attempt.http_status >= 200 && attempt.http_status < 300;
    if (success && !attempt.body.empty()) {
      attempt.http_status = 0;
      attempt.received = true;
    } else {
      attempt.status_text = std::to_string(attempt.http_status) + (reason.empty() ? "" : " " + reason);
      if (success) attempt.status_text += " (the answer holds no file)";
      if (attempt.http_status == 0) attempt.http_status = -1;
    }
  } else {
    attempt.error_text = error_buffer[0] != '\0' ? error_buffer : api.easy_strerror(attempt.code);
  }
  api.easy_cleanup(curl);
  return attempt;
}

// The warning text for a transfer failure, by its kind.
std::string failure_text(const Attempt& attempt) {
  switch (attempt.code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "Something unexpected happened: " + attempt.error_text;
    case CURLE_OPERATION_TIMEDOUT:
      return "Socket timeout: " + attempt.error_text;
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
    case CURLE_HTTP2_STREAM:
      return "Socket error: " + attempt.error_text;
    default:
      return "Something unexpected happened.";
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

bool download(const DownloadDetails& details, bool report_download, const DownloadPolicy& policy,
              const DownloadCheck& check) {
  init_curl_once();
  const fs::path local_path(details.local_path);
  if (report_download) {
    eprint("• Downloading " + Font::b + local_path.filename().string() + "...",
           PrintOptions{.wrap = false, .overwrite = true});
  }

  const std::string request_url = encode_download_url(details.url);
  std::optional<std::string> body;
  int retries = 0;
  while (true) {
    Attempt attempt = attempt_transfer(request_url, policy);
    const std::string refusal = attempt.received && check ? check(attempt.body) : std::string();
    if (attempt.received && refusal.empty()) {
      body = std::move(attempt.body);
      break;
    }
    const std::string stamp = stamp_prefix();
    if (!refusal.empty()) {
      // The server answered; asking again would bring the same answer.
      eprint("\n" + stamp + Font::b + details.url + Font::be + " isn't usable: " + refusal, "warning");
      eprint(stamp + "Skipping...\n", "warning");
      break;
    }
    if (attempt.http_status != 0) {
      if (attempt.http_status == 404) {
        eprint("\n" + stamp + "404, file not found: " + Font::b + details.url, "warning");
      } else {
        eprint("\n" + stamp + "Data not retrieved: " + attempt.status_text, "warning");
      }
      eprint(stamp + "Skipping...\n", "warning");
      break;
    }
    if (retries == MAX_RETRIES) {
      eprint("\n" + stamp + details.local_path + " failed to download.\n\n", "warning");
      break;
    }
    ++retries;
    eprint("\n" + stamp + failure_text(attempt), "warning");
    eprint(stamp + "Trying again in 5 seconds (" + std::to_string(retries) + "/5)...");
    if (policy.retry_wait.count() > 0) std::this_thread::sleep_for(policy.retry_wait);
  }

  if (body) {
    const fs::path target = fs::absolute(local_path);
    fs::create_directories(target.parent_path());
    write_file_atomically(target, *body);
  } else if (fs::is_regular_file(local_path) && fs::file_size(local_path) == 0) {
    fs::remove(local_path);
  }
  if (report_download) eprint(Font::overwrite);
  return !body.has_value();
}
