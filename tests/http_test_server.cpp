#include "http_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {

namespace {

std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status without a name here still gives a well-formed status line, such as "418 Status".
    default: return "Status";
  }
}

// Turns each %XX into one byte and copies everything else unchanged, so "/a%20b" becomes "/a b"
// while "+" and an incomplete "%2" stay as they are. Because both characters are checked as hex
// digits first, stoi cannot throw here.
std::string percent_decode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, so a char that may be signed goes through unsigned
  // char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool send_all(int client, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error return; otherwise SIGPIPE could end the whole process.
    ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The status line and headers of `reply`, announcing a body of `length` bytes when asked to.
std::string response_head(const HttpReply& reply, std::uint64_t length, bool announce_length) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
  if (announce_length) head += "Content-Length: " + std::to_string(length) + "\r\n";
  // Each connection carries a single reply and is then closed. That close also marks the end of
  // the body when no length was announced.
  head += "Connection: close\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  return head;
}

}  // namespace

HttpReply HttpReply::ok(std::string body) {
  HttpReply reply;
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::error(int status) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::to_string(status) + " " + reason_phrase(status);
  return reply;
}

HttpReply HttpReply::redirect(std::string location, int status) {
  HttpReply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

HttpReply HttpReply::answer(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  return reply;
}

// Produces a reply whose full length is announced but of which send_reply sends half before the
// connection closes.
HttpReply HttpReply::truncated(std::string body) {
  HttpReply reply;
  reply.kind = Kind::truncate;
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::drop() {
  HttpReply reply;
  reply.kind = Kind::drop;
  return reply;
}

// Sends the same half body as truncated(), but the connection is then held open, so the client
// waits for the rest instead of seeing an early end.
HttpReply HttpReply::stall(std::string body) {
  HttpReply reply;
  reply.kind = Kind::stall;
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::silence() {
  HttpReply reply;
  reply.kind = Kind::silent;
  return reply;
}

HttpReply HttpReply::trickle(std::string body, std::size_t chunk_size, std::chrono::milliseconds interval) {
  HttpReply reply;
  reply.kind = Kind::paced;
  reply.body = std::move(body);
  reply.chunk_size = chunk_size;
  reply.chunk_interval = interval;
  return reply;
}

// The body is never held in memory as a whole: send_paced computes it chunk by chunk from
// generated_byte. A size of 0 falls back to the empty stored body.
HttpReply HttpReply::generated(std::uint64_t size, bool announce_length) {
  HttpReply reply;
  reply.kind = Kind::paced;
  reply.generated_size = size;
  reply.announce_length = announce_length;
  return reply;
}

// Gives the expected byte at any offset of a generated body, so received data can be checked
// without a stored copy. The pattern repeats every 36 characters, the terminating null being left
// out by the minus 1: offset 46 gives 46 % 36 = 10, which is 'a'.
char HttpReply::generated_byte(std::uint64_t offset) {
  static const char PATTERN[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  return PATTERN[offset % (sizeof PATTERN - 1)];
}

HttpTestServer::HttpTestServer() {
  if (pipe(wake_pipe_) != 0) throw std::runtime_error("pipe failed");
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
  address.sin_port = 0;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0)
    throw std::runtime_error("bind or listen failed");
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listener and the pipe. The socket is already
  // listening, so a client may connect as soon as the constructor returns.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  // The pipe is never read, so once written it wakes every poll that watches it.
  ssize_t ignored = write(wake_pipe_[1], "x", 1);
  (void)ignored;
  // The acceptor must end first, because it is what adds to workers_. After this join the list can
  // no longer grow.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    // The list is moved out so that the joins happen without the lock. Workers take mutex_ in
    // route() and send_paced(), and joining them while holding it would deadlock.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  // Closed only after every thread has ended, as they poll these descriptors until then.
  close(listener_);
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
}

std::string HttpTestServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpTestServer::url(const std::string& path) const { return base_url() + path; }

void HttpTestServer::add_file(const std::string& path, std::string body) {
  add_handler(path, [body = std::move(body)](const HttpRequest&) { return HttpReply::ok(body); });
}

void HttpTestServer::add_folder(const std::string& prefix, const fs::path& folder) {
  std::lock_guard lock(mutex_);
  folders_.emplace_back(prefix, folder);
}

void HttpTestServer::add_status(const std::string& path, int status) {
  add_handler(path, [status](const HttpRequest&) { return HttpReply::error(status); });
}

void HttpTestServer::add_redirect(const std::string& path, const std::string& location, int status) {
  add_handler(path, [location, status](const HttpRequest&) { return HttpReply::redirect(location, status); });
}

// Replaces a handler already set for the path. Handlers run on worker threads, possibly several at
// once, so state they share needs its own synchronization. The path is matched in decoded form
// without the query: "/a b", not "/a%20b?x=1".
void HttpTestServer::add_handler(const std::string& path, HttpHandler handler) {
  std::lock_guard lock(mutex_);
  exact_[path] = std::move(handler);
}

// Counters and log entries for the path are kept, and a folder with a matching prefix may answer
// it from now on.
void HttpTestServer::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  exact_.erase(path);
}

std::vector<HttpRequest> HttpTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int HttpTestServer::request_count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

// Counts only bodies sent by send_paced, as bytes accepted by the socket, which the client may not
// have read yet. Other replies leave it at 0.
std::uint64_t HttpTestServer::body_bytes_sent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = body_bytes_.find(path);
  return found == body_bytes_.end() ? 0 : found->second;
}

void HttpTestServer::accept_loop() {
  while (!stopping_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Checked before the listener, so shutdown wins over a connection that is waiting.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // The lock covers the change to workers_. A finished worker stays in the list until the
    // destructor joins it.
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] {
      serve(client);
      close(client);
    });
  }
}

// Handles one connection from request to reply. The caller closes the socket, so a plain return
// here ends the connection.
void HttpTestServer::serve(int client) {
  std::string data;
  char buffer[4096];
  // Reads until the blank line that ends the headers; a request body is not waited for. The size
  // is tested before each read, so data can pass 65536 by up to 4095 bytes. The ten-second limit
  // applies to each wait, not to the whole request.
  while (data.find("\r\n\r\n") == std::string::npos && data.size() < 65536) {
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0 || fds[1].revents != 0) return;
    ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  HttpRequest request;
  std::istringstream lines(data.substr(0, data.find("\r\n\r\n")));
  std::string line;
  std::getline(lines, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream request_line(line);
  request_line >> request.method >> request.target;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    request.headers[lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
  }
  // The query is cut off before decoding, so an encoded "%3F" stays part of the path.
  request.path = percent_decode(request.target.substr(0, request.target.find('?')));
  HttpReply reply = route(request);
  if (reply.kind == HttpReply::Kind::drop) return;
  if (reply.kind == HttpReply::Kind::silent) return stall_until_gone(client);
  if (reply.kind == HttpReply::Kind::paced) return send_paced(client, reply, request.path);
  send_reply(client, reply);
  if (reply.kind == HttpReply::Kind::stall) stall_until_gone(client);
}

// Records the request, then picks the reply: an exact path first, then the first folder whose
// prefix matches, otherwise 404. Requests are counted and logged whatever the answer, and the
// handler sees its own number in request.count, starting at 1, so it can fail once and then
// succeed.
HttpReply HttpTestServer::route(HttpRequest& request) {
  HttpHandler handler;
  fs::path file;
  {
    std::lock_guard lock(mutex_);
    request.count = ++counts_[request.path];
    log_.push_back(request);
    auto found = exact_.find(request.path);
    if (found != exact_.end()) {
      // Copied so it can run after the lock is released. The handler may then call the server's
      // own locking methods, and remove() cannot destroy it in mid-call.
      handler = found->second;
    } else {
      for (const auto& [prefix, folder] : folders_) {
        // The added slash makes "/files" match "/files/a.txt" but not "/filesystem". The search
        // stops at the first match, so a file absent there gives 404 even if a later folder has
        // it.
        if (request.path.rfind(prefix + "/", 0) == 0) {
          file = folder / request.path.substr(prefix.size() + 1);
          break;
        }
      }
    }
  }
  if (handler) return handler(request);
  if (!file.empty() && fs::is_regular_file(file)) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream body;
    body << stream.rdbuf();
    return HttpReply::ok(body.str());
  }
  return HttpReply::error(404);
}

void HttpTestServer::send_reply(int client, const HttpReply& reply) {
  const std::string head = response_head(reply, reply.body.size(), true);
  if (reply.kind == HttpReply::Kind::stall || reply.kind == HttpReply::Kind::truncate) {
    // The head announces the full size while half is sent, rounded down: a body of 11 bytes is
    // announced as 11 and 5 go out.
    send_all(client, head + reply.body.substr(0, reply.body.size() / 2));
  } else {
    send_all(client, head + reply.body);
  }
}

void HttpTestServer::send_paced(int client, const HttpReply& reply, const std::string& path) {
  const bool generated = reply.generated_size > 0;
  const std::uint64_t total = generated ? reply.generated_size : reply.body.size();
  if (!send_all(client, response_head(reply, total, reply.announce_length))) return;
  // At least 1, since a chunk of 0 bytes would never advance the loop.
  const std::size_t chunk_size = std::max<std::size_t>(1, reply.chunk_size);
  std::string chunk;
  for (std::uint64_t sent = 0; sent < total;) {
    if (sent > 0 && reply.chunk_interval.count() > 0) {
      // Only the server's end ends this wait early.
      pollfd wake = {wake_pipe_[0], POLLIN, 0};
      if (poll(&wake, 1, static_cast<int>(reply.chunk_interval.count())) != 0) return;
    }
    // The last chunk takes what is left: a total of 10 in chunks of 4 goes out as 4, 4 and 2.
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, total - sent));
    if (generated) {
      chunk.resize(length);
      for (std::size_t i = 0; i < length; ++i) chunk[i] = HttpReply::generated_byte(sent + i);
    } else {
      chunk = reply.body.substr(static_cast<std::size_t>(sent), length);
    }
    for (std::size_t done = 0; done < chunk.size();) {
      if (!wait_for(client, POLLOUT, -1)) return;
      // MSG_DONTWAIT keeps a slow reader from blocking the worker inside send. Waiting happens in
      // wait_for instead, which also watches for shutdown.
      ssize_t n = send(client, chunk.data() + done, chunk.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
      std::lock_guard lock(mutex_);
      body_bytes_[path] += static_cast<std::uint64_t>(n);
    }
    sent += length;
  }
}

// Returns true when the client socket has something to report, and false on timeout, poll failure
// or shutdown. A timeout of -1 waits without limit.
bool HttpTestServer::wait_for(int client, short events, int timeout_ms) {
  pollfd fds[2] = {{client, events, 0}, {wake_pipe_[0], POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0 || fds[1].revents != 0) return false;
  // An error or a closed peer shows in the next send.
  return fds[0].revents != 0;
}

void HttpTestServer::stall_until_gone(int client) {
  char buffer[256];
  while (true) {
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return;
    if (fds[1].revents != 0) return;
    // Anything the client still sends is read and thrown away; left unread, it would make poll
    // return at once on each pass. A result of 0 or less means the peer has closed or the
    // connection failed.
    if (fds[0].revents != 0 && recv(client, buffer, sizeof buffer, 0) <= 0) return;
  }
}

}  // namespace test_support
