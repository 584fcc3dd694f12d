#include "modules/dat/clrmamepro_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "modules/base/text.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/xml_stream_internal.hpp"

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One token of a CLRMamePro line: a bare word or a quoted text (without its quotes), where it
// stands in the line (its quotes included), and whether white space follows it.
struct Token {
  std::string_view text;
  bool quoted = false;
  bool space_after = false;
  std::size_t start = 0;
  std::size_t end = 0;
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
    token.start = i;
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
    token.end = end;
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

// Reads one line of a title block (not its first or last) into `title`: its name, its
// description or one of its files.
void read_title_line(std::string_view line, TitleData& title) {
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

bool opens_title_block(std::string_view line) { return line.starts_with("game (") || line.starts_with("set ("); }

// ---------------------------------------------------------------------------------------------
// Entries
//
// The format is made of tokens: a block is a word and "(", entries and ")"; an entry is a word
// and a value, or a word and "(" up to the matching ")". Real DATs write each entry on a line of
// its own, which the block reading below reads as lines. A line that holds more than one entry
// (a whole block on one line, a name and a file) is cut into its entries first, each read as the
// line it would be, and an entry whose ")" stands on a later line takes in the lines up to it.
// Only lines that hold a parenthesis are cut: a name of several bare words stays one name.

// How a token nests: "(" opens, ")" closes, and a word that ends in more ")" than it holds "("
// closes that many (a value written against its closing parenthesis, "1234)").
int nesting(const Token& token) {
  if (token.quoted) return 0;
  if (token.text == "(") return 1;
  int opens = 0;
  int closes = 0;
  for (char c : token.text) {
    if (c == '(') ++opens;
    if (c == ')') ++closes;
  }
  return closes > opens ? opens - closes : 0;
}

bool is_word(const Token& token) { return !token.quoted && nesting(token) == 0; }

// A line cut into the entries it holds.
struct Entries {
  std::vector<std::string_view> entries;  // each as the line it would be
  int open = 0;                           // the parentheses the last entry leaves open; 0 when it is whole
};

// The entries of `line` (trimmed, not blank), which begins outside every block (`depth` 0) or
// inside one (1, and `in_title` for a title block); nothing when the line holds no
// parenthesis or does not read as entries.
std::optional<Entries> split_entries(std::string_view line, int depth, bool in_title) {
  const std::vector<Token> tokens = tokenize(line);
  if (std::none_of(tokens.begin(), tokens.end(), [](const Token& token) { return nesting(token) != 0; }))
    return std::nullopt;
  Entries split;
  const auto entry = [&](std::size_t first, std::size_t last) {
    split.entries.push_back(line.substr(tokens[first].start, tokens[last].end - tokens[first].start));
  };
  for (std::size_t i = 0; i < tokens.size();) {
    const bool opens = i + 1 < tokens.size() && tokens[i + 1].text == "(" && !tokens[i + 1].quoted;
    if (tokens[i].text == ")" && !tokens[i].quoted) {
      entry(i, i);
      depth = 0;
      ++i;
    } else if (!is_word(tokens[i]) || i + 1 == tokens.size()) {
      return std::nullopt;
    } else if (depth == 0) {
      if (!opens) return std::nullopt;
      entry(i, i + 1);
      in_title = opens_title_block(line.substr(tokens[i].start));
      depth = 1;
      i += 2;
    } else if (opens) {
      // A title block inside another block starts a block of its own, which a line cut into
      // entries would hide.
      if (!in_title && (tokens[i].text == "game" || tokens[i].text == "set")) return std::nullopt;
      int open = 1;
      std::size_t last = i + 2;
      for (; last < tokens.size() && open > 0; ++last) open += nesting(tokens[last]);
      if (open > 0) {
        entry(i, tokens.size() - 1);
        split.open = open;
        break;
      }
      entry(i, last - 1);
      i = last;
    } else {
      // A value: a word or a quoted text.
      if (nesting(tokens[i + 1]) != 0) return std::nullopt;
      entry(i, i + 1);
      i += 2;
    }
  }
  return split;
}

// A trimmed line of the file that is not blank, with where it stands and whether cleaning text
// that XML cannot hold changed it.
struct Line {
  std::string text;
  long number = 0;
  bool cleaned = false;
};

// What the block reading knows when it asks for its next line.
struct BlockState {
  bool open = false;         // a block is open
  bool title_block = false;  // it is a title block
};

// The lines of a CLRMamePro body as the block reading reads them: the file's lines, trimmed,
// without blank ones, each line that holds several entries cut into them, and an entry whose
// ")" stands on a later line joined with the lines up to it.
class EntryLines {
 public:
  explicit EntryLines(TextLines& lines) : lines_(lines) {}

  // The next line in `line`, for a reading in `state`; false at the end.
  bool next(const BlockState& state, Line& line) {
    while (ready_.empty()) {
      Line read;
      if (!next_file_line(read)) return false;
      cut(std::move(read), state);
    }
    line = std::move(ready_.front());
    ready_.pop_front();
    return true;
  }

 private:
  // The next line of the file that is not blank, trimmed and cleaned: one read ahead first.
  bool next_file_line(Line& line) {
    if (!ahead_.empty()) {
      line = std::move(ahead_.front());
      ahead_.pop_front();
      return true;
    }
    std::string text;
    while (lines_.next(text)) {
      const bool cleaned = Text::clean_xml_in_place(text);
      line.text = Text::strip(text);
      if (line.text.empty()) continue;
      line.number = lines_.line_number();
      line.cleaned = cleaned;
      return true;
    }
    return false;
  }

  // Makes the lines the reading gets of `read`, the next line of the file.
  void cut(Line&& read, const BlockState& state) {
    const int depth = !state.open || (!state.title_block && opens_title_block(read.text)) ? 0 : 1;
    const std::optional<Entries> split = split_entries(read.text, depth, state.title_block);
    if (!split || (split->entries.size() == 1 && split->open == 0)) {
      ready_.push_back(std::move(read));
      return;
    }
    for (std::size_t n = 0; n + 1 < split->entries.size(); ++n)
      ready_.push_back({std::string(split->entries[n]), read.number, read.cleaned});
    Line last{std::string(split->entries.back()), read.number, read.cleaned};
    if (split->open > 0) {
      join_rest(last, split->open);
    } else {
      ready_.push_back(std::move(last));
    }
  }

  // Joins the entry `entry`, which leaves `open` parentheses open, with the following lines up to
  // the one that closes it, when one does before a line that is ")" alone, a line that opens an
  // entry of its own, or the end of the file: what follows its ")" in that line is read as a
  // line of its own. Otherwise every line stays as it is.
  void join_rest(Line& entry, int open) {
    std::deque<Line> taken;
    std::size_t size = entry.text.size();
    Line read;
    while (next_file_line(read)) {
      const std::vector<Token> tokens = tokenize(read.text);
      // Where the entry closes: a "(" before that opens an entry of its own.
      bool stops = read.text == ")";
      std::size_t closing = 0;
      while (!stops && closing < tokens.size() && open > 0) {
        const int step = nesting(tokens[closing++]);
        if (step > 0) stops = true;
        open += step;
      }
      size += read.text.size() + 1;
      if (stops || size > MAX_TEXT_BYTES) {
        taken.push_back(std::move(read));
        break;
      }
      if (open > 0) {
        taken.push_back(std::move(read));
        continue;
      }
      for (const Line& line : taken) {
        entry.text += ' ' + line.text;
        entry.cleaned = entry.cleaned || line.cleaned;
      }
      entry.text += ' ' + read.text.substr(0, tokens[closing - 1].end);
      entry.cleaned = entry.cleaned || read.cleaned;
      ready_.push_back(std::move(entry));
      std::string rest = Text::strip(std::string_view(read.text).substr(tokens[closing - 1].end));
      if (!rest.empty()) ahead_.push_front({std::move(rest), read.number, read.cleaned});
      return;
    }
    ready_.push_back(std::move(entry));
    for (auto line = taken.rbegin(); line != taken.rend(); ++line) ahead_.push_front(std::move(*line));
  }

  TextLines& lines_;
  std::deque<Line> ready_;  // lines cut, for the reading
  std::deque<Line> ahead_;  // lines of the file read ahead, not cut yet
};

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
  // Each line is read as it comes: only the title being read is held.
  EntryLines entries(lines);
  BlockState state;
  Line line;
  TitleData title;
  bool block_cleaned = false;
  bool front_opens = false;  // the block's first line ends in " ("
  long block_start = 0;
  while (entries.next(state, line)) {
    if (!state.open || (!state.title_block && opens_title_block(line.text))) {
      state.title_block = opens_title_block(line.text);
      block_cleaned = line.cleaned;
      block_start = line.number;
      state.open = state.title_block || line.text != ")";
      front_opens = line.text.ends_with(" (");
      if (state.title_block) {
        title = TitleData();
        if (!input_dat.clrmamepro_category.empty()) title.categories.insert(input_dat.clrmamepro_category);
      }
      continue;
    }
    block_cleaned = block_cleaned || line.cleaned;
    if (line.text != ")") {
      if (state.title_block) read_title_line(line.text, title);
      continue;
    }
    state.open = false;
    if (!state.title_block || title.name.empty() || title.files.empty()) continue;
    if (block_cleaned) cleaned.push_back(title.name);
    try {
      check_title_name(title.name);
      sink(std::move(title));
    } catch (const DatReadError& error) {
      // A title's own reading knows no line: it stopped at the title's end.
      if (error.line > 0) throw;
      throw DatReadError(error.reason, line.number);
    }
  }
  // The last block's ")" is missing when the file was cut short; a stray line of text that opens
  // no block is passed over.
  if (state.open && (state.title_block || front_opens)) return block_start;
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
