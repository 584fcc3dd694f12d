#include "modules/base/file_io.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

#ifndef _WIN32
const std::string_view TEMPORARY_START = ".pellix-";
const std::string_view TEMPORARY_END = ".tmp";

// The name of the temporary file number `n` of process `pid`.
std::string temporary_name(pid_t pid, unsigned n) {
  return std::string(TEMPORARY_START) + std::to_string(pid) + "-" + std::to_string(n) + std::string(TEMPORARY_END);
}

// The decimal number at the start of `text` as std::to_string writes one (no sign, no leading
// zero), and its length in `length`; nothing when there is none or it is too large.
std::optional<long long> leading_number(std::string_view text, std::size_t& length) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  length = static_cast<std::size_t>(end - text.data());
  if (error != std::errc() || length == 0 || (text[0] == '0' && length > 1) || text[0] == '-') return std::nullopt;
  return value;
}

// The process id in `name` when it is exactly a temporary file name of temporary_name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  if (!name.starts_with(TEMPORARY_START) || !name.ends_with(TEMPORARY_END)) return std::nullopt;
  name = name.substr(TEMPORARY_START.size(), name.size() - TEMPORARY_START.size() - TEMPORARY_END.size());
  std::size_t length = 0;
  const std::optional<long long> pid = leading_number(name, length);
  if (!pid || *pid <= 0 || *pid != static_cast<pid_t>(*pid) || length >= name.size() || name[length] != '-')
    return std::nullopt;
  const std::string_view counter = name.substr(length + 1);
  std::size_t counter_length = 0;
  const std::optional<long long> n = leading_number(counter, counter_length);
  if (!n || counter_length != counter.size() || *n != static_cast<unsigned>(*n)) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// True when the process `pid` may still run: it exists, whoever owns it.
bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Gives the file `from` the name `to` unless something has that name: 0, EEXIST when something
// has, or the errno of another failure.
int rename_new(const char* from, const char* to) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only a file system that cannot rename so falls back on links.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // A file system without hard links either: the name is looked at, then taken, and a writer
  // that comes between the two may still lose its file.
  struct stat info {};
  if (::lstat(to, &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from, to) == 0 ? 0 : errno;
}

// Removes `path`, a plain file named `name`, when it is a stale temporary file.
void remove_if_stale(const fs::path& path, std::string_view name) {
  const std::optional<pid_t> owner = temporary_owner(name);
  if (!owner || *owner == ::getpid() || process_alive(*owner)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  // A process of another machine or container, whose id means nothing here, may still be
  // writing it: its writer holds it locked.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

// Removes the stale temporaries of `folder` the first time this process writes there.
void remove_stale_temporaries_once(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  std::error_code error;
  const fs::path absolute = fs::absolute(folder, error);
  const std::string key = (error ? folder : absolute).lexically_normal().string();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(key).second) return;
  }
  remove_stale_temporaries(folder);
}
#endif

}  // namespace

void remove_stale_temporaries(const fs::path& folder) {
#ifndef _WIN32
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(TEMPORARY_START)) continue;
    // Only a plain file is opened: opening a device or a pipe can have effects of its own.
    std::error_code status_error;
    if (entry->symlink_status(status_error).type() == fs::file_type::regular && !status_error)
      remove_if_stale(entry->path(), name);
  }
#else
  (void)folder;
#endif
}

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

void read_file_in_pieces(const fs::path& path, const std::function<void(std::string_view)>& take) {
#ifdef _WIN32
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) throw FileReadError(FileReadError::Step::open, std::error_code(errno, std::generic_category()), path);
  struct Closer {
    int fd;
    ~Closer() {
#ifdef _WIN32
      ::_close(fd);
#else
      ::close(fd);
#endif
    }
  } closer{fd};
  char buffer[65536];
  while (true) {
#ifdef _WIN32
    const int count = ::_read(fd, buffer, sizeof buffer);
#else
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
#endif
    if (count < 0 && errno == EINTR) continue;
    if (count < 0)
      throw FileReadError(FileReadError::Step::read, std::error_code(errno, std::generic_category()), path);
    if (count == 0) return;
    take(std::string_view(buffer, static_cast<std::size_t>(count)));
  }
}

std::string read_whole_file(const fs::path& path) {
  std::string bytes;
  read_file_in_pieces(path, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    const int written =
        ::_write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
#else
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void write_standard_output(std::string_view text) {
  standard_output_used = true;
  if (const int error = write_all(1, text)) raise(std::error_code(error, std::generic_category()), STANDARD_OUTPUT);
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

bool write_new_file_atomically(const fs::path& path, const std::vector<std::string_view>& pieces) {
  AtomicFileWriter writer(path, LinkRule::keep);
  for (const std::string_view piece : pieces) writer.write(piece);
  return writer.commit_new(path);
}

AtomicFileWriter::AtomicFileWriter(const fs::path& requested_path, LinkRule links)
    // Renaming over a link would replace the link itself and leave the file it names stale.
    : path_(links == LinkRule::follow ? write_target(requested_path) : requested_path) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
#ifndef _WIN32
  remove_stale_temporaries_once(folder);
#endif
  // A short name of its own, so that a file name near the length limit still has a temporary.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
#ifdef _WIN32
    temp_ = folder / (".pellix-" + std::to_string(::_getpid()) + "-" + std::to_string(counter++) + ".tmp");
    fd_ = ::_wopen(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    temp_ = folder / temporary_name(::getpid(), counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) raise(std::error_code(errno, std::generic_category()), path_);
#ifndef _WIN32
  // Tells remove_stale_temporaries of other processes that the file is being written. A file
  // system without locks leaves the process id as the only sign.
  ::flock(fd_, LOCK_EX | LOCK_NB);
#endif
}

AtomicFileWriter::~AtomicFileWriter() {
  if (finished_) return;
  if (fd_ >= 0) close_file(fd_);
  std::error_code ignored;
  fs::remove(temp_, ignored);
}

void AtomicFileWriter::fail(int error) { fail(error, path_); }

void AtomicFileWriter::fail(int error, const fs::path& path) {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  finished_ = true;
  std::error_code ignored;
  fs::remove(temp_, ignored);
  raise(std::error_code(error, std::generic_category()), path);
}

void AtomicFileWriter::write(std::string_view piece) {
  if (finished_) return;
  if (const int error = write_all(fd_, piece)) fail(error);
}

void AtomicFileWriter::flush(bool keep_mode) {
  if (fd_ < 0) return;
#ifdef _WIN32
  (void)keep_mode;
  if (::_commit(fd_) != 0) fail(errno);
  const int closed = ::_close(fd_);
#else
  struct stat old_file {};
  if (keep_mode && ::stat(path_.c_str(), &old_file) == 0) ::fchmod(fd_, old_file.st_mode & 07777);
  if (::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(fd_);
#endif
  fd_ = -1;
  if (closed != 0) fail(errno);
}

void AtomicFileWriter::commit() {
  if (finished_) return;
  flush(true);
#ifdef _WIN32
  std::error_code error;
  fs::rename(temp_, path_, error);
  if (error) fail(error.value());
#else
  if (::rename(temp_.c_str(), path_.c_str()) != 0) fail(errno);
#endif
  finished_ = true;
}

bool AtomicFileWriter::commit_new(const fs::path& path) {
  if (finished_) return true;
  flush(false);
#ifdef _WIN32
  // _wrename never replaces a file that is there.
  if (::_wrename(temp_.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    if (errno == EEXIST || (errno == EACCES && fs::exists(fs::symlink_status(path, ignored)))) return false;
    fail(errno, path);
  }
#else
  if (const int error = rename_new(temp_.c_str(), path.c_str())) {
    if (error == EEXIST) return false;
    fail(error, path);
  }
#endif
  finished_ = true;
  return true;
}

std::string absolute_path(std::string_view path) {
  std::error_code error;
  fs::path full = fs::current_path() / fs::path(path);
  fs::path resolved = fs::weakly_canonical(full, error);
  if (error) resolved = full.lexically_normal();
  std::string text = resolved.string();
  // A trailing separator ("folder/") resolves with an empty last part; drop it.
  while (text.size() > 1 && (text.back() == '/' || text.back() == fs::path::preferred_separator) &&
         fs::path(text).has_relative_path()) {
    text.pop_back();
  }
  return text;
}
