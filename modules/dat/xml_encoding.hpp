#pragma once
// The encoding that a Logiqx file's XML declaration names, and the file's bytes as UTF-8 read
// through the one its source decided: every reading of a Logiqx file (its header, its datafile
// tag, its titles) takes its bytes from Utf8Input, so all of them read one text. Internal to
// modules/dat/.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modules/dat/dat_source.hpp"
#include "modules/dat/xml_stream_internal.hpp"

// The encoding that the XML declaration at the very start of `start` (a file's first bytes)
// names, when it is one other than UTF-8: nothing when there is no declaration, when a UTF-8
// byte-order mark comes first, and for UTF-8 and ASCII. Raises DatReadError (at line 1) when the
// named encoding is none the system converts from.
std::optional<std::string> declared_encoding(std::string_view start);

// The refusal of a DAT whose XML declaration names `name`, an encoding Pellix can't read it in.
DatReadError encoding_refusal(std::string_view name);

// Checks UTF-8 that comes in pieces: a character cut off at the end of one piece is judged with
// the next. Well-formed as Text::clean_xml takes it: no surrogates, nothing beyond U+10FFFF.
class Utf8Check {
 public:
  // False once the text so far holds a byte that is not part of well-formed UTF-8.
  bool pass(std::string_view text);
  // True when the text was well-formed UTF-8 to its end.
  bool finish() const { return valid_ && needed_ == 0; }

 private:
  void take(unsigned char byte);

  bool valid_ = true;
  std::size_t length_ = 0;
  std::size_t needed_ = 0;
  char32_t code_ = 0;
};

// Converts bytes of `encoding` to UTF-8 as they come, a piece at a time. A byte that does not
// belong to the encoding becomes the byte 0xFF, which is no UTF-8, so that the cleaning of text
// that XML cannot hold (Text::clean_xml) replaces it with U+FFFD and notes where.
class EncodingConverter {
 public:
  // Raises DatReadError as declared_encoding for an encoding the system does not convert from.
  explicit EncodingConverter(const std::string& encoding);
  ~EncodingConverter();
  EncodingConverter(const EncodingConverter&) = delete;
  EncodingConverter& operator=(const EncodingConverter&) = delete;

  // `piece` in UTF-8, valid until the next call. A character cut off at the end of `piece`
  // waits for the next piece; `last` says that none follows.
  std::string_view convert(std::string_view piece, bool last);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The bytes of a DAT as UTF-8, a chunk at a time from its start: as they stand, or converted
// from the encoding its source decided (DatSource::encoding). Raises as DatSource::encoding and
// DatSource::read.
class Utf8Input {
 public:
  explicit Utf8Input(const DatSource& source);
  ~Utf8Input();

  // The next chunk, valid until the next call; empty at the end of the file.
  std::string_view next();
  // The encoding the bytes are converted from; nothing when they are read as they stand.
  const std::optional<std::string>& encoding() const { return encoding_; }

 private:
  SourceBytes bytes_;
  bool ended_ = false;
  std::optional<std::string> encoding_;
  std::unique_ptr<EncodingConverter> converter_;
};
