#include "modules/dat/dat_source.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "modules/dat/clrmamepro_reader.hpp"
#include "modules/dat/xml_encoding.hpp"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void raise_read_error(const fs::path& path) {
  throw DatFileError(std::string(std::strerror(errno ? errno : EIO)) + ": '" + path.string() + "'");
}

// What the first line of `source` (through its first line feed) holds; read a chunk at a time,
// holding no more of the line than the longest text looked for.
FirstLine scan_first_line(const DatSource& source) {
  static constexpr std::array<std::string_view, 4> NEEDLES = {"<?xml version", "<!DOCTYPE datafile", "<datafile>\"",
                                                              "clrmamepro"};
  std::array<bool, NEEDLES.size()> holds{};
  std::size_t keep = 0;
  for (const std::string_view needle : NEEDLES) keep = std::max(keep, needle.size());
  FirstLine first;
  std::string window;
  SourceBytes bytes(source);
  while (true) {
    const std::string_view chunk = bytes.next();
    if (chunk.empty()) break;
    const std::size_t line_end = chunk.find('\n');
    // The first line includes its line feed; nothing after it counts.
    const std::string_view part = chunk.substr(0, line_end == std::string_view::npos ? chunk.size() : line_end + 1);
    first.size += part.size();
    window.append(part);
    for (std::size_t n = 0; n < NEEDLES.size(); ++n)
      if (window.find(NEEDLES[n]) != std::string::npos) holds[n] = true;
    if (line_end != std::string_view::npos) break;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  first.xml_declaration = holds[0];
  first.datafile_doctype = holds[1];
  first.datafile_quote = holds[2];
  first.clrmamepro_word = holds[3];
  return first;
}

// True when converting `text` from `encoding` gives the same bytes.
bool converts_unchanged(const std::string& encoding, std::string_view text) {
  EncodingConverter converter(encoding);
  return converter.convert(text, true) == text;
}

// Compares bytes with what converting them from an encoding makes of them, as they come.
class SameConversion {
 public:
  explicit SameConversion(const std::string& encoding) : converter_(encoding) {}

  // Takes the next bytes (`last` for the end); false once the conversion differs from them.
  bool pass(std::string_view bytes, bool last) {
    if (!same_) return false;
    held_.append(bytes);
    const std::string_view converted = converter_.convert(bytes, last);
    // A character cut off at the end waits for the next bytes; what came out must match them.
    if (converted.size() > held_.size() || held_.compare(0, converted.size(), converted) != 0) same_ = false;
    held_.erase(0, converted.size());
    if (last && !held_.empty()) same_ = false;
    return same_;
  }

 private:
  EncodingConverter converter_;
  std::string held_;  // bytes whose conversion has not come yet
  bool same_ = true;
};

}  // namespace

DatSource::DatSource(const fs::path& path) : path_(path), file_(open_file(path)) {
  std::error_code error;
  size_ = fs::file_size(path, error);
  if (error) size_ = 0;
  start_.resize(CHUNK_SIZE);
  start_.resize(read(0, start_.data(), CHUNK_SIZE));
  if (start_.size() > size_) size_ = start_.size();
  first_line_ = scan_first_line(*this);
  const bool logiqx_mark = first_line_.xml_declaration || first_line_.datafile_doctype || first_line_.datafile_quote;
  form_ = opens_clrmamepro_header(*this) ? DatForm::clrmamepro : logiqx_mark ? DatForm::logiqx : DatForm::other;
}

std::size_t DatSource::read(std::uintmax_t offset, char* buffer, std::size_t size) const {
  if (offset != position_) {
    errno = 0;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) raise_read_error(path_);
    position_ = offset;
  }
  const std::size_t count = read_chunk(file_.get(), buffer, size, path_);
  position_ += count;
  return count;
}

const std::optional<std::string>& DatSource::declared_encoding() const {
  decide_encoding();
  if (refusal_ && !declared_) throw *refusal_;
  return declared_;
}

const std::optional<std::string>& DatSource::encoding() const {
  decide_encoding();
  if (refusal_) throw *refusal_;
  return encoding_;
}

void DatSource::decide_encoding() const {
  if (decided_) return;
  decided_ = true;
  try {
    declared_ = ::declared_encoding(start_);
  } catch (const DatReadError& error) {
    refusal_ = error;
    return;
  }
  if (!declared_) return;
  // The declaration is read before its encoding is known: only an encoding that keeps ASCII as it
  // is can name itself there. One that can't makes the declaration wrong, not the bytes.
  constexpr std::string_view ASCII_TEXT = "<?xml version=\"1.0\" encoding=\"x\"?>\n";
  const bool writes_declaration = converts_unchanged(*declared_, ASCII_TEXT);
  // One pass over the file: is it UTF-8, does it hold a byte outside ASCII, and, while it holds
  // none, does converting it change it (an encoding of 7 bits, such as ISO-2022-JP or UTF-7, gives
  // bytes that are all ASCII a meaning of their own).
  Utf8Check check;
  bool outside_ascii = false;
  SameConversion same(*declared_);
  bool unchanged = writes_declaration;
  SourceBytes bytes(*this);
  for (std::string_view chunk = bytes.next(); !chunk.empty(); chunk = bytes.next()) {
    // Bytes that are no UTF-8 are converted whatever else they hold.
    if (!check.pass(chunk)) break;
    if (!outside_ascii)
      outside_ascii =
          std::any_of(chunk.begin(), chunk.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!outside_ascii && unchanged) unchanged = same.pass(chunk, false);
  }
  const bool utf8 = check.finish();
  if (utf8 && !outside_ascii && unchanged) unchanged = same.pass({}, true);
  if (utf8 && (outside_ascii || !writes_declaration || unchanged)) return;
  if (!writes_declaration) {
    refusal_ = encoding_refusal(*declared_);
    return;
  }
  encoding_ = declared_;
}
