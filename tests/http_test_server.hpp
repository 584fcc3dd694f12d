#pragma once
// A small HTTP/1.1 server for tests. It listens on 127.0.0.1 on an ephemeral port, answers each
// connection on a thread of its own (so parallel downloads and a stalled reply do not block one
// another) and closes the connection after one reply. Routes answer with a file from memory or
// from a folder, an error status, a redirect, any status with any headers and body, a dropped
// connection, a body cut short, a stall, silence, a body sent slowly and a large body made as it
// is sent (never held in memory). Every request is logged. All members may be called from the
// test thread while the server runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// One request as the server read it.
struct HttpRequest {
  std::string method;
  std::string target;                          // as sent, still percent-encoded
  std::string path;                            // the target without its query, percent-decoded
  std::map<std::string, std::string> headers;  // names in lower case
  int count = 0;                               // 1 for the first request of this path, 2 for the second, ...
};

// What the server does with one request.
struct HttpReply {
  enum class Kind { respond, drop, truncate, stall, silent, paced };
  Kind kind = Kind::respond;
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // For a paced reply: a body of `generated_size` bytes made as it is sent (when not 0, in place
  // of `body`), sent `chunk_size` bytes at a time with `chunk_interval` between, its length
  // announced in the headers when `announce_length` is set (else the end of the connection ends it).
  std::uint64_t generated_size = 0;
  std::size_t chunk_size = 65536;
  std::chrono::milliseconds chunk_interval{0};
  bool announce_length = true;

  // A 200 reply carrying `body`.
  static HttpReply ok(std::string body);
  // A reply with `status` and a short text body.
  static HttpReply error(int status);
  // A redirect to `location` with `status` (301, 302, 307 or 308).
  static HttpReply redirect(std::string location, int status = 302);
  // A reply with `status`, `headers` and `body` as given (Content-Length is added).
  static HttpReply answer(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {});
  // Closes the connection after reading the request, without a byte of reply.
  static HttpReply drop();
  // A 200 reply whose headers announce all of `body` but which closes the connection after
  // the first half of it.
  static HttpReply truncated(std::string body);
  // Sends the status line, the headers (announcing `body`) and the first half of `body`, then
  // sends nothing more until the client goes away or the server stops.
  static HttpReply stall(std::string body = std::string(64, 'x'));
  // Reads the request and sends nothing at all until the client goes away or the server stops.
  static HttpReply silence();
  // A 200 reply carrying `body`, sent `chunk_size` bytes at a time with `interval` between.
  static HttpReply trickle(std::string body, std::size_t chunk_size, std::chrono::milliseconds interval);
  // A 200 reply whose body is `size` bytes of generated_byte(0), generated_byte(1), ..., sent as
  // fast as the client reads.
  static HttpReply generated(std::uint64_t size, bool announce_length = true);
  // The byte at `offset` of a generated body: a repeating run of digits and letters.
  static char generated_byte(std::uint64_t offset);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpTestServer {
 public:
  // Binds 127.0.0.1 on a free port and starts serving.
  HttpTestServer();
  // Stops serving, wakes stalled replies and joins every thread.
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", without a trailing "/".
  std::string base_url() const;
  // base_url() + path; `path` starts with "/".
  std::string url(const std::string& path) const;

  // Answers `path` (decoded, starting with "/") with 200 and `body`.
  void add_file(const std::string& path, std::string body);
  // Answers every path under `prefix` ("/clonelists") with the file of that name in `folder`,
  // read when the request comes; a file that is not there gives 404.
  void add_folder(const std::string& prefix, const std::filesystem::path& folder);
  // Answers `path` with an error status.
  void add_status(const std::string& path, int status);
  // Answers `path` with a redirect to `location`.
  void add_redirect(const std::string& path, const std::string& location, int status = 302);
  // Answers `path` through `handler`; it runs on a connection thread.
  void add_handler(const std::string& path, HttpHandler handler);
  // Removes the route of `path` (a later request gives 404).
  void remove(const std::string& path);

  // Every request so far, in the order they were read.
  std::vector<HttpRequest> requests() const;
  // The number of requests of `path` (decoded) so far.
  int request_count(const std::string& path) const;
  // The number of body bytes that paced replies of `path` have handed to the network so far.
  std::uint64_t body_bytes_sent(const std::string& path) const;

 private:
  void accept_loop();
  void serve(int client);
  HttpReply route(HttpRequest& request);
  void send_reply(int client, const HttpReply& reply);
  void send_paced(int client, const HttpReply& reply, const std::string& path);
  // Waits up to `timeout_ms` (forever when negative) for `client` to have `events`; false when the
  // server stops first or the wait fails.
  bool wait_for(int client, short events, int timeout_ms);
  void stall_until_gone(int client);

  int listener_ = -1;
  int wake_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, HttpHandler> exact_;
  std::vector<std::pair<std::string, std::filesystem::path>> folders_;
  std::vector<HttpRequest> log_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::uint64_t> body_bytes_;
};

}  // namespace test_support
