#pragma once

// Reading a file whole, where a failure is an error and never an empty file; writing files so
// that no failure or crash leaves a half-written one behind; writing to standard output so that
// no failure goes unnoticed.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A file that the system refused to read or write. Its text is the system's message and the
// quoted path, each said once ("Read-only file system: '/out/list.dat'"), where a plain
// std::system_error would add the message a second time.
class FileError : public std::system_error {
 public:
  FileError(std::error_code code, const std::filesystem::path& path);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// A file that could not be read: a FileError that says which step failed.
class FileReadError : public FileError {
 public:
  enum class Step { open, read };
  FileReadError(Step step, std::error_code code, const std::filesystem::path& path)
      : FileError(code, path), step_(step) {}
  Step step() const { return step_; }

 private:
  Step step_;
};

// Reads the file at `path` from start to end in pieces of at most 64 KiB, handing each to
// `take` in order; a read the system interrupts is made again. Raises FileReadError naming
// `path` when the file cannot be opened or a read fails (a folder fails at its first read),
// once `take` has had the pieces read before; what `take` raises passes on.
void read_file_in_pieces(const std::filesystem::path& path, const std::function<void(std::string_view)>& take);

// The whole of the file at `path` as bytes: the empty text for an empty file, never for one
// that failed. Raises FileReadError as read_file_in_pieces does.
std::string read_whole_file(const std::filesystem::path& path);

// Whether a writer follows a symbolic link at its path to the file the link names.
enum class LinkRule { follow, keep };

// A file written piece by piece to a fresh temporary beside `path` and renamed over `path` by
// commit(), so that a text of unknown length (a download) need not be held whole: until then an
// old file stays as it was, and a writer destroyed without commit() removes its temporary.
// Keeps the mode of a file it replaces and writes through symbolic links as
// write_file_atomically does. Raises FileError naming `path`; a failed write or commit removes
// the temporary before it raises.
class AtomicFileWriter {
 public:
  // Creates the temporary; the folder must exist. With LinkRule::keep a link at `path` is not
  // followed: the temporary goes into the folder `path` names, as commit_new wants it.
  explicit AtomicFileWriter(const std::filesystem::path& path, LinkRule links = LinkRule::follow);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends `piece` to the temporary.
  void write(std::string_view piece);
  // Flushes the temporary to the disk and renames it over the target; later calls do nothing.
  void commit();
  // Flushes the temporary to the disk and gives it the name `path`, a path in the temporary's
  // folder, only when nothing has that name (no file, folder or link, not even a dangling one),
  // so that it never replaces anything: true once it has the name (later calls do nothing and
  // return true), false when something has it, the temporary then kept for another name. Raises
  // FileError naming `path` as commit() does for any other failure.
  bool commit_new(const std::filesystem::path& path);
  // The temporary, for reading back what was written before commit().
  const std::filesystem::path& temporary_path() const { return temp_; }

 private:
  [[noreturn]] void fail(int error);
  [[noreturn]] void fail(int error, const std::filesystem::path& path);
  // Sets the mode of the file at `path_` when one is there (`keep_mode`), flushes the
  // temporary to the disk and closes it, once.
  void flush(bool keep_mode);

  std::filesystem::path path_;  // the file that commit() replaces, links resolved
  std::filesystem::path temp_;
  int fd_ = -1;
  bool finished_ = false;
};

// Writes `contents` to a fresh file beside `path` and renames it over `path`, so neither a
// failure nor a crash leaves a half-written file, and an old file stays whole until the new one
// is complete. Keeps the mode of a file it replaces. When `path` is a symbolic link (or a chain
// of them), the file at the end of the chain is the one written, beside itself, and the links
// stay as they were; a dangling link gets its target created. The fresh file is named
// ".pellix-<process id>-<n>.tmp" and is locked while it is written; the first write of the run
// into a folder removes the stale ones there first (remove_stale_temporaries). Raises FileError.
void write_file_atomically(const std::filesystem::path& path, const std::string& contents);
// As above, with the contents given as pieces that go into the file one after another, so that
// a text built in parts need not be joined first.
void write_file_atomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces);

// Writes `pieces` to a fresh file beside `path` and gives it the name `path` only when nothing
// has that name (AtomicFileWriter::commit_new), so that a file of another run, or anything else
// there, stays as it is: false, and nothing left behind, when something has it. A link at `path`
// counts as something. Raises FileError.
bool write_new_file_atomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces);

// Removes from `folder` (not below it) the temporary files that a write of this program left
// when its process was killed: regular files named exactly ".pellix-<process id>-<n>.tmp"
// (decimal numbers as the program writes them), whose process is not this one and no longer
// runs, and which no process holds locked. Leaves everything else, links and folders of that
// name included, and never raises; does nothing where process ids cannot be asked (Windows).
void remove_stale_temporaries(const std::filesystem::path& folder);

// The file that a write to `path` replaces: `path` itself, or the end of the chain of symbolic
// links that starts at it (relative links taken from the folder of the link). Raises FileError
// when the chain loops or runs longer than the system allows.
std::filesystem::path write_target(const std::filesystem::path& path);

// Writes all of `bytes` to the open file descriptor `fd`, writing on after a partial or an
// interrupted write. Returns 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

// Writes all of `text` to standard output. Raises FileError, whose text is the system's message
// and 'standard output', when the system refuses (a full disk, a closed stream).
void write_standard_output(std::string_view text);

// Puts a read-only /dev/null on each standard stream that was closed when the program started,
// so that no file the program opens takes its number (and so console messages or an output DAT
// meant for standard output never land in it); writing to a stream held so still fails.
void hold_closed_standard_streams();

// Ends the use of standard output once anything was written to it: flushes it and closes it, so
// that an error the system reports only then is not lost. Raises FileError as
// write_standard_output does; does nothing when nothing was written.
void close_standard_output();

// `path` made absolute against the working folder, with symbolic links and "." and ".." parts
// resolved; the path need not exist. The empty text gives the working folder.
std::string absolute_path(std::string_view path);
