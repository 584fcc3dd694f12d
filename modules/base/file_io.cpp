#include "modules/base/file_io.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void raise(const std::error_code& code, const fs::path& path) { throw FileError(code, path); }

const char* const STANDARD_OUTPUT = "standard output";

// Set once anything went to standard output; only then does closing it have a result to check.
std::atomic<bool> standard_output_used{false};

// The most links followed from one path, as the system's own limit on Linux.
constexpr int MAX_LINKS = 40;

void close_file(int fd) {
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
}

}  // namespace

fs::path write_target(const fs::path& path) {
  fs::path target = path;
  for (int links = 0; links <= MAX_LINKS; ++links) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) return target;
    const fs::path link = fs::read_symlink(target, error);
    if (error) raise(error, path);
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  raise(std::make_error_code(std::errc::too_many_symbolic_link_levels), path);
}

FileError::FileError(std::error_code code, const fs::path& path)
    : std::system_error(code), text_(code.message() + ": '" + path.string() + "'") {}

void write_standard_output(std::string_view text) {
  standard_output_used = true;
  while (!text.empty()) {
#ifdef _WIN32
    const int written = _write(1, text.data(), static_cast<unsigned>(text.size()));
#else
    const ssize_t written = ::write(1, text.data(), text.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      raise(std::error_code(errno, std::generic_category()), STANDARD_OUTPUT);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void hold_closed_standard_streams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
#endif
}

void close_standard_output() {
  if (!standard_output_used.exchange(false)) return;
  if (std::fflush(stdout) != 0) raise(std::error_code(errno, std::generic_category()), STANDARD_OUTPUT);
#ifdef _WIN32
  const int closed = _close(1);
#else
  const int closed = ::close(1);
#endif
  if (closed != 0 && errno != EINTR) raise(std::error_code(errno, std::generic_category()), STANDARD_OUTPUT);
}

void write_file_atomically(const fs::path& path, const std::string& contents) {
  write_file_atomically(path, std::vector<std::string_view>{contents});
}

void write_file_atomically(const fs::path& path, const std::vector<std::string_view>& pieces) {
  AtomicFileWriter writer(path);
  for (const std::string_view piece : pieces) writer.write(piece);
  writer.commit();
}

AtomicFileWriter::AtomicFileWriter(const fs::path& requested_path)
    // Renaming over a link would replace the link itself and leave the file it names stale.
    : path_(write_target(requested_path)) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  // A short name of its own, so that a file name near the length limit still has a temporary.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
#ifdef _WIN32
    temp_ = folder / (".pellix-" + std::to_string(::_getpid()) + "-" + std::to_string(counter++) + ".tmp");
    fd_ = ::_wopen(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    temp_ = folder / (".pellix-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) raise(std::error_code(errno, std::generic_category()), path_);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (finished_) return;
  if (fd_ >= 0) close_file(fd_);
  std::error_code ignored;
  fs::remove(temp_, ignored);
}

void AtomicFileWriter::fail(int error) {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  finished_ = true;
  std::error_code ignored;
  fs::remove(temp_, ignored);
  raise(std::error_code(error, std::generic_category()), path_);
}

void AtomicFileWriter::write(std::string_view piece) {
  if (finished_) return;
  while (!piece.empty()) {
#ifdef _WIN32
    const int n = ::_write(fd_, piece.data(), static_cast<unsigned>(std::min<std::size_t>(piece.size(), 1u << 30)));
#else
    const ssize_t n = ::write(fd_, piece.data(), piece.size());
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFileWriter::commit() {
  if (finished_) return;
#ifdef _WIN32
  if (::_commit(fd_) != 0) fail(errno);
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (closed != 0) fail(errno);
  std::error_code error;
  fs::rename(temp_, path_, error);
  if (error) fail(error.value());
#else
  struct stat old_file {};
  if (::stat(path_.c_str(), &old_file) == 0) ::fchmod(fd_, old_file.st_mode & 07777);
  if (::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) fail(errno);
  if (::rename(temp_.c_str(), path_.c_str()) != 0) fail(errno);
#endif
  finished_ = true;
}
