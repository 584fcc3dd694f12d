#include "modules/dat/clrmamepro_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modules/base/text.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/xml_stream_internal.hpp"

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One token of a CLRMamePro line: a bare word or a quoted text (without its quotes), and
// whether white space follows it.
struct Token {
  std::string_view text;
  bool quoted = false;
  bool space_after = false;
};

// Splits a line into bare words and quoted texts. A quoted text ends at the first '"' that is
// followed by white space or the end of the line, so quotes inside a name survive.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (is_space(line[i])) {
      ++i;
      continue;
    }
    Token token;
    std::size_t end;
    if (line[i] == '"') {
      std::size_t close = i + 1;
      while (close < line.size() && !(line[close] == '"' && (close + 1 == line.size() || is_space(line[close + 1]))))
        ++close;
      token.quoted = true;
      token.text = line.substr(i + 1, close - i - 1);
      end = std::min(close + 1, line.size());
    } else {
      end = i;
      while (end < line.size() && !is_space(line[end])) ++end;
      token.text = line.substr(i, end - i);
    }
    token.space_after = end < line.size() && is_space(line[end]);
    tokens.push_back(token);
    i = end;
  }
  return tokens;
}

// The value after the first bare `key` word of a file line; a value must be followed by white
// space, as the closing " )" of a well-formed line provides.
std::string token_value(const std::vector<Token>& tokens, std::string_view key) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].quoted || tokens[i].text != key) continue;
    const Token& value = tokens[i + 1];
    if (!value.space_after) return {};
    return value.quoted ? std::string(value.text) : replace_quotes(value.text);
  }
  return {};
}

FileDetails clrmamepro_file(std::string_view line, std::string_view type) {
  std::vector<Token> tokens = tokenize(line);
  const std::string name = token_value(tokens, "name");
  const std::string size = token_value(tokens, "size");
  const std::string crc = token_value(tokens, "crc");
  const std::string md5 = token_value(tokens, "md5");
  const std::string sha1 = token_value(tokens, "sha1");
  const std::string sha256 = token_value(tokens, "sha256");
  return FileDetails(
      FileTexts{.name = name, .size = size, .crc = crc, .md5 = md5, .sha1 = sha1, .sha256 = sha256, .type = type});
}

// The title of one CLRMamePro block; nothing when it has no name or no file with a name.
std::optional<TitleData> read_clrmamepro_block(const std::vector<std::string>& block, const std::string& category) {
  TitleData title;
  if (!category.empty()) title.categories.insert(category);
  for (std::size_t i = 1; i + 1 < block.size(); ++i) {
    std::string_view line = block[i];
    if (line.starts_with("name ")) {
      title.name = replace_quotes(line.substr(5));
    } else if (line.starts_with("description ")) {
      title.description = replace_quotes(line.substr(12));
    } else if (line.starts_with("rom ") || line.starts_with("disk ")) {
      // A file without a name is no file, as in a Logiqx DAT; unlike there, it needs no digest.
      FileDetails file = clrmamepro_file(line, line.starts_with("rom ") ? "rom" : "disk");
      if (!file.name().empty()) title.files.push_back(std::move(file));
    }
  }
  if (title.name.empty() || title.files.empty()) return std::nullopt;
  return title;
}

bool opens_title_block(std::string_view line) { return line.starts_with("game (") || line.starts_with("set ("); }

}  // namespace

namespace {

// Reads the header of `lines`, which the first line opens; false when the first line opens no
// header, and so the file holds no titles. Raises DatReadError when the header never closes.
bool read_header(TextLines& lines) {
  std::string line;
  // The header ends at its first line that is exactly ")".
  bool header_open = false;
  while (lines.next(line)) {
    std::string trimmed = Text::strip(line);
    if (!header_open) {
      if (!trimmed.starts_with("clrmamepro (")) return false;
      header_open = true;
    } else if (trimmed == ")") {
      return true;
    }
  }
  // A file cut short would read as a DAT of fewer titles, or of none.
  if (header_open) throw DatReadError("the file ends before the header is closed", lines.line_number());
  return false;
}

// Reads the blocks of `lines`, handing the title of each title block to `sink` and the names of
// those that held cleaned bytes to `cleaned`. Returns the line at which a block that was not
// closed begins (a title block, or one whose first line opens a block), or 0.
long read_blocks(TextLines& lines, const Dat& input_dat, const TitleSink& sink, std::vector<std::string>& cleaned) {
  // A block runs from its first line to its first line that is exactly ")". Blocks of other
  // kinds (such as resources) are passed over; a title block that starts inside one ends it.
  std::string line;
  std::vector<std::string> block;
  bool title_block = false;
  bool block_cleaned = false;
  long block_start = 0;
  while (lines.next(line)) {
    const bool line_cleaned = Text::clean_xml_in_place(line);
    std::string trimmed = Text::strip(line);
    if (trimmed.empty()) continue;
    if (block.empty() || (!title_block && opens_title_block(trimmed))) {
      block.clear();
      title_block = opens_title_block(trimmed);
      block_cleaned = line_cleaned;
      block_start = lines.line_number();
      if (!title_block && trimmed == ")") continue;
      block.push_back(std::move(trimmed));
      continue;
    }
    block_cleaned = block_cleaned || line_cleaned;
    block.push_back(std::move(trimmed));
    if (block.back() == ")") {
      if (std::optional<TitleData> title =
              title_block ? read_clrmamepro_block(block, input_dat.clrmamepro_category) : std::nullopt) {
        if (block_cleaned) cleaned.push_back(title->name);
        sink(std::move(*title));
      }
      block.clear();
    }
  }
  // The last block's ")" is missing when the file was cut short; a stray line of text that opens
  // no block is passed over.
  if (!block.empty() && (title_block || block.front().ends_with(" ("))) return block_start;
  return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void read_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat, const TitleSink& sink) {
  TextLines lines(dat_file);
  if (!read_header(lines)) return;
  std::vector<std::string> cleaned;
  if (const long block_start = read_blocks(lines, input_dat, sink, cleaned); block_start > 0)
    throw DatReadError(
        "the file ends before the block that begins at line " + std::to_string(block_start) + " is closed",
        lines.line_number());
  warn_cleaned_titles(cleaned, "in the input DAT");
}

std::optional<std::uintmax_t> clrmamepro_body_offset(const fs::path& dat_file) {
  TextLines lines(dat_file);
  try {
    if (!read_header(lines)) return std::nullopt;
  } catch (const DatReadError&) {
    return std::nullopt;
  }
  return lines.offset();
}

std::size_t clrmamepro_piece_end(std::string_view body, std::size_t from) {
  for (std::size_t start = body.find('\n', from); start != std::string_view::npos; start = body.find('\n', start + 1)) {
    // The line after this line end: blanks, ")", blanks and a line end.
    std::size_t at = start + 1;
    while (at < body.size() && is_blank(body[at])) ++at;
    if (at >= body.size()) return std::string_view::npos;
    if (body[at] != ')') continue;
    ++at;
    while (at < body.size() && is_blank(body[at])) ++at;
    if (at < body.size() && body[at] == '\r') ++at;
    if (at >= body.size()) return std::string_view::npos;
    if (body[at] == '\n') return at + 1;
  }
  return std::string_view::npos;
}

bool read_clrmamepro_piece(std::string piece, const Dat& input_dat, const TitleSink& sink,
                           std::vector<std::string>& cleaned) {
  TextLines lines(std::move(piece));
  return read_blocks(lines, input_dat, sink, cleaned) == 0;
}

std::vector<TitleData> get_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat) {
  std::vector<TitleData> titles;
  read_clrmamepro_titles(dat_file, input_dat, [&titles](TitleData&& title) { titles.push_back(std::move(title)); });
  return titles;
}
