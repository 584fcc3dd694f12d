#pragma once
// A DAT file opened once, and what its first bytes say of it: which format it opens as, what its
// first line holds, the encoding its XML declaration names and the one its bytes are read in.
// Every reading of one DAT (its format, its header, its datafile tag, its titles, whole or in
// pieces) takes its bytes from its one source, so that all of them read one text. Internal to
// modules/dat/.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "modules/dat/xml_stream_internal.hpp"

// What a DAT's first line (through its first line feed) holds.
struct FirstLine {
  bool xml_declaration = false;   // "<?xml version"
  bool datafile_doctype = false;  // "<!DOCTYPE datafile"
  bool datafile_quote = false;    // "<datafile>" and a double quote
  bool clrmamepro_word = false;   // "clrmamepro"
  std::uintmax_t size = 0;        // its bytes, its line feed among them
};

// The format a DAT opens as.
enum class DatForm {
  clrmamepro,  // its first tokens are the word "clrmamepro" and "("
  logiqx,      // else its first line holds "<?xml version", "<!DOCTYPE datafile" or `<datafile>"`
  other,
};

// One DAT file, open to be read from any place, one reading at a time (a reading takes the bytes
// it asks for, wherever the one before left the file). Not to be shared between threads.
class DatSource {
 public:
  // Opens `path` and reads what its first line says. Raises DatFileError when it cannot be
  // opened or read, and without opening it for a folder or another special file.
  explicit DatSource(const std::filesystem::path& path);
  DatSource(const DatSource&) = delete;
  DatSource& operator=(const DatSource&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes, as it was when it was opened.
  std::uintmax_t size() const { return size_; }
  // The file's first bytes (CHUNK_SIZE of them, or the whole of a smaller file).
  std::string_view start() const { return start_; }
  const FirstLine& first_line() const { return first_line_; }
  DatForm form() const { return form_; }

  // The encoding the XML declaration at the file's very start names, when it is one other than
  // UTF-8 or ASCII (declared_encoding). Raises DatReadError (line 1) when the system can't
  // convert from it.
  const std::optional<std::string>& declared_encoding() const;
  // The encoding the bytes are converted from to be read as XML text; nothing when they are read
  // as they stand. Decided once, from the whole file: bytes that are all UTF-8 are read as they
  // stand where that can't change what they say (they hold a character outside ASCII, converting
  // them would give the same bytes, or the declared encoding can't write the declaration itself,
  // which then is wrong); others are converted from the declared encoding. Raises DatReadError
  // as declared_encoding, and for bytes to be converted from an encoding in which the declaration
  // itself is not written (UTF-16, say); DatFileError when the file cannot be read.
  const std::optional<std::string>& encoding() const;

  // Reads up to `size` bytes from `offset` into `buffer`; fewer only at the end of the file, 0
  // beyond it. Raises DatFileError when the file cannot be read.
  std::size_t read(std::uintmax_t offset, char* buffer, std::size_t size) const;

 private:
  void decide_encoding() const;

  std::filesystem::path path_;
  File file_;
  std::uintmax_t size_ = 0;
  std::string start_;
  FirstLine first_line_;
  DatForm form_ = DatForm::other;
  mutable std::uintmax_t position_ = 0;  // where the file stands
  // The encoding, decided at its first use; a refusal is kept and raised again at each use.
  mutable bool decided_ = false;
  mutable std::optional<std::string> declared_;
  mutable std::optional<std::string> encoding_;
  mutable std::optional<DatReadError> refusal_;
};

// Reads the bytes of a source from an offset on, a chunk at a time.
class SourceBytes {
 public:
  explicit SourceBytes(const DatSource& source, std::uintmax_t offset = 0)
      : source_(source), offset_(offset), buffer_(read_buffer()) {}

  // The next chunk (up to CHUNK_SIZE bytes), valid until the next call; empty at the end.
  std::string_view next() {
    const std::size_t count = source_.read(offset_, buffer_.get(), CHUNK_SIZE);
    offset_ += count;
    return {buffer_.get(), count};
  }
  // Where the next chunk begins in the file.
  std::uintmax_t offset() const { return offset_; }

 private:
  const DatSource& source_;
  std::uintmax_t offset_;
  std::unique_ptr<char[]> buffer_;
};
