#include "modules/dat/clrmamepro_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"
#include "modules/dat/dat_header.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/xml_stream_internal.hpp"

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Kind : unsigned char { word, quoted, open, close };

// One token, as a view of the line that holds it.
struct Token {
  Kind kind = Kind::word;
  bool glued = false;     // a parenthesis follows it without white space between
  bool cleaned = false;   // its line was changed by the cleaning of text that XML cannot hold
  std::string_view text;  // a word, a quoted text without its quotes, "(" or ")"
  std::size_t start = 0;  // where it stands in its line, its quotes included
  std::size_t end = 0;
  std::uint64_t line = 0;  // the number of its line among the lines read, from 0
};

bool is_word(const Token* token) { return token && token->kind == Kind::word; }
bool is_open(const Token* token) { return token && token->kind == Kind::open; }
bool is_close(const Token* token) { return token && token->kind == Kind::close; }
bool is_word(const Token* token, std::string_view text) { return is_word(token) && token->text == text; }

// A line of the file that tokens are read from, held while a token of it waits.
struct HeldLine {
  std::string text;
  long number = 0;
  bool cleaned = false;      // cleaning text that XML cannot hold changed it
  std::uintmax_t start = 0;  // the offsets of its first byte and of the next line's
  std::uintmax_t next = 0;
};

// Cuts a line into tokens as they are asked for (see clrmamepro_reader.hpp for the rules).
class LineTokenizer {
 public:
  // Starts on `line`, the line numbered `index` among the lines read; `cleaned` when the cleaning
  // of text that XML cannot hold changed it.
  void start(std::string_view line, std::uint64_t index, bool cleaned) {
    line_ = line;
    index_ = index;
    cleaned_ = cleaned;
    // Trimmed as text is, so that the white space of other scripts around a line counts as such.
    const std::string_view trimmed = Text::stripped(line);
    at_ = trimmed.empty() ? line.size() : static_cast<std::size_t>(trimmed.data() - line.data());
    end_ = at_ + trimmed.size();
    pieces_.clear();
    next_piece_ = 0;
  }

  // The next token of the line in `token`; false at its end.
  bool next(Token& token) {
    while (true) {
      if (next_piece_ < pieces_.size()) {
        token = pieces_[next_piece_++];
        return true;
      }
      pieces_.clear();
      next_piece_ = 0;
      while (at_ < end_ && is_space(line_[at_])) ++at_;
      if (at_ >= end_) return false;
      if (line_[at_] == '"') {
        token = quoted();
        return true;
      }
      // A word without parentheses, the common run, comes straight.
      std::size_t stop = at_;
      while (stop < end_ && !is_space(line_[stop]) && line_[stop] != '(' && line_[stop] != ')') ++stop;
      if (stop == end_ || is_space(line_[stop])) {
        token = make(Kind::word, at_, stop, line_.substr(at_, stop - at_));
        at_ = stop;
        return true;
      }
      at_ = run(at_, pieces_);
    }
  }

 private:
  Token make(Kind kind, std::size_t start, std::size_t end, std::string_view text) const {
    Token token;
    token.kind = kind;
    token.text = text;
    token.start = start;
    token.end = end;
    token.line = index_;
    token.cleaned = cleaned_;
    token.glued =
        kind != Kind::open && kind != Kind::close && end < line_.size() && (line_[end] == '(' || line_[end] == ')');
    return token;
  }

  // The quoted text that starts at at_; moves at_ past it.
  Token quoted() {
    const std::size_t open = at_;
    std::size_t close = open + 1;
    while (close < end_ && !(line_[close] == '"' && (close + 1 == end_ || is_space(line_[close + 1])))) ++close;
    std::size_t end = std::min(close + 1, end_);
    if (close < end_) end = joined_end(end);
    at_ = end;
    const std::size_t text_end = end == end_ && close == end_ ? end_ : end - 1;
    return make(Kind::quoted, open, end, line_.substr(open + 1, text_end - open - 1));
  }

  // Where a quoted text that closes at `end` ends when words ending in '"' follow it in the line
  // before the next quoted text or parenthesis: after the last of them, whose quotes were inside it.
  std::size_t joined_end(std::size_t end) {
    std::size_t joined = end;
    std::size_t at = end;
    while (true) {
      while (at < end_ && is_space(line_[at])) ++at;
      if (at >= end_ || line_[at] == '"') return joined;
      scratch_.clear();
      const std::size_t next = run(at, scratch_);
      for (const Token& piece : scratch_) {
        if (piece.kind != Kind::word) return joined;
        if (piece.text.ends_with('"')) joined = piece.end;
      }
      at = next;
    }
  }

  // The tokens of the bare run of text from `at` to the next white space, into `out`: its
  // parentheses that have no partner in it stand for themselves, the text between them are
  // words. Returns where the next token may start: a '"' right after such a parenthesis starts a
  // quoted text.
  std::size_t run(std::size_t at, std::vector<Token>& out) {
    std::size_t stop = at;
    while (stop < end_ && !is_space(line_[stop])) ++stop;
    lone_.clear();
    opens_.clear();
    for (std::size_t i = at; i < stop; ++i) {
      if (line_[i] == '(') {
        opens_.push_back(i);
      } else if (line_[i] == ')') {
        if (opens_.empty()) lone_.push_back(i);
        else opens_.pop_back();
      }
    }
    if (lone_.empty() && opens_.empty()) {
      out.push_back(make(Kind::word, at, stop, line_.substr(at, stop - at)));
      return stop;
    }
    // The lone closes all come before the opens left without a partner.
    lone_.insert(lone_.end(), opens_.begin(), opens_.end());
    std::size_t from = at;
    for (const std::size_t paren : lone_) {
      if (paren > from) {
        if (from != at && line_[from] == '"') return from;
        out.push_back(make(Kind::word, from, paren, line_.substr(from, paren - from)));
      }
      out.push_back(make(line_[paren] == '(' ? Kind::open : Kind::close, paren, paren + 1, line_.substr(paren, 1)));
      from = paren + 1;
    }
    if (from < stop) {
      if (line_[from] == '"') return from;
      out.push_back(make(Kind::word, from, stop, line_.substr(from, stop - from)));
    }
    return stop;
  }

  std::string_view line_;
  std::uint64_t index_ = 0;
  bool cleaned_ = false;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::vector<Token> pieces_;  // the tokens of the run being handed out
  std::size_t next_piece_ = 0;
  std::vector<Token> scratch_;
  std::vector<std::size_t> lone_;
  std::vector<std::size_t> opens_;
};

// The tokens of a file or of a piece of one, with the lines they stand in, cut as they are asked
// for. A token is valid until it is popped, and until tokens more than two places after it are
// asked for; the line being cut stays held.
class Tokens {
 public:
  explicit Tokens(TextLines& lines) : lines_(lines) { queue_.reserve(QUEUE_ROOM); }

  // The token `ahead` places after the next one (0: the next), or null beyond the last.
  const Token* peek(std::size_t ahead = 0) {
    while (queue_.size() - head_ <= ahead) {
      Token token;
      if (read_ > 0 && tokenizer_.next(token)) {
        queue_.push_back(token);
      } else if (!read_line()) {
        return nullptr;
      }
    }
    return &queue_[head_ + ahead];
  }

  // Drops the next token.
  void pop() {
    popped_line_ = queue_[head_].line;
    ++head_;
    if (head_ == queue_.size()) {
      queue_.clear();
      head_ = 0;
    } else if (queue_.size() + 2 >= queue_.capacity()) {
      // Room for two tokens more, so that looking two places ahead moves none.
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    release_lines_before(head_ == queue_.size() ? read_ - 1 : queue_[head_].line);
  }

  // The line that holds `token`, a token not popped.
  const HeldLine& line_of(const Token& token) const { return held_[token.line - first_held_]; }
  // The number of the last line read.
  long last_line() const { return lines_.line_number(); }
  // True when `token`, a token not popped, stands in the line of the token popped last.
  bool in_popped_line(const Token& token) const { return token.line == popped_line_; }

 private:
  static constexpr std::size_t QUEUE_ROOM = 64;
  static constexpr std::size_t SPARE_LINES = 4;

  bool read_line() {
    // The text of a line let go is read into again.
    std::string text;
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
    const std::uintmax_t start = lines_.offset();
    if (!lines_.next(text)) return false;
    const bool cleaned = Text::clean_xml_in_place(text);
    held_.push_back({std::move(text), lines_.line_number(), cleaned, start, lines_.offset()});
    // Lines before it with no token waiting go.
    release_lines_before(head_ == queue_.size() ? read_ : queue_[head_].line);
    tokenizer_.start(held_.back().text, read_++, cleaned);
    return true;
  }

  // Lets the lines before line `keep` (counted among the lines read) go.
  void release_lines_before(std::uint64_t keep) {
    while (first_held_ < keep) {
      if (spare_.size() < SPARE_LINES) spare_.push_back(std::move(held_.front().text));
      held_.pop_front();
      ++first_held_;
    }
  }

  TextLines& lines_;
  LineTokenizer tokenizer_;
  std::deque<HeldLine> held_;
  std::vector<std::string> spare_;  // the texts of lines let go, to read lines into
  std::uint64_t first_held_ = 0;    // the number of the first line held
  std::uint64_t read_ = 0;          // lines read
  std::vector<Token> queue_;        // the tokens cut, those not popped from head_ on
  std::size_t head_ = 0;
  std::uint64_t popped_line_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Blocks and entries

bool is_title_word(const Token* token) { return is_word(token, "game") || is_word(token, "set"); }
bool is_file_word(const Token* token) { return is_word(token, "rom") || is_word(token, "disk"); }

// How the reading of a block or an entry ended.
enum class Ending {
  closed,       // at its ")"
  title_start,  // where a title block begins, which ends it too (not taken)
  file_start,   // where a file begins inside a file, which ends it (not taken)
  file_end,     // at the end of the tokens
};

// What a block's reading notes as it takes its tokens: whether any line it took was cleaned.
struct Taking {
  Tokens& tokens;
  bool cleaned = false;

  const Token* peek(std::size_t ahead = 0) { return tokens.peek(ahead); }
  void pop() {
    cleaned = cleaned || tokens.peek()->cleaned;
    tokens.pop();
  }
};

// True when the next tokens are a word and "(": an entry or a block opens.
bool opens_entry(Taking& in) { return is_word(in.peek()) && is_open(in.peek(1)); }

// True when the next token is a value for the word before it: a word that opens no entry, or a
// quoted text.
bool value_follows(Taking& in) {
  const Token* value = in.peek();
  if (!value) return false;
  if (value->kind == Kind::quoted) return true;
  return value->kind == Kind::word && !is_open(in.peek(1));
}

// Takes the tokens of an entry whose "(" was taken, through its ")". A title block that begins
// inside it ends it.
Ending skip_entry(Taking& in) {
  int depth = 1;
  while (const Token* token = in.peek()) {
    if (is_title_word(token) && is_open(in.peek(1))) return Ending::title_start;
    if (is_open(token)) ++depth;
    if (is_close(token) && --depth == 0) {
      in.pop();
      return Ending::closed;
    }
    in.pop();
  }
  return Ending::file_end;
}

// Takes the value of a name, description or header field: a quoted text, or a bare word with the
// bare words after it in its line that open no entry, as the line has them.
std::string text_value(Taking& in) {
  // Looking farther ahead moves the tokens: what is needed of them is copied.
  const Token first = *in.peek();
  if (first.kind == Kind::quoted) {
    std::string text(first.text);
    in.pop();
    return text;
  }
  std::size_t count = 1;
  std::size_t end = first.end;
  while (true) {
    const Token* next = in.peek(count);
    if (!is_word(next) || next->line != first.line) break;
    const std::size_t next_end = next->end;
    if (is_open(in.peek(count + 1))) break;
    end = next_end;
    ++count;
  }
  std::string text(std::string_view(in.tokens.line_of(first).text).substr(first.start, end - first.start));
  for (std::size_t n = 0; n < count; ++n) in.pop();
  return text;
}

// The tokens of one entry of a block (not a ")"): takes a word and its value to `field`, or an
// entry in parentheses, or one stray token. Returns where a title block begins in it, when one
// does, and the end of the tokens.
std::optional<Ending> take_entry(Taking& in, const std::function<std::string*(std::string_view key)>& field) {
  if (opens_entry(in)) {
    in.pop();
    in.pop();
    const Ending ending = skip_entry(in);
    if (ending != Ending::closed) return ending;
    return std::nullopt;
  }
  if (is_open(in.peek())) {
    in.pop();
    const Ending ending = skip_entry(in);
    if (ending != Ending::closed) return ending;
    return std::nullopt;
  }
  if (is_word(in.peek())) {
    const std::string key(in.peek()->text);
    in.pop();
    if (!value_follows(in)) return std::nullopt;
    if (std::string* target = field(key)) {
      *target = text_value(in);
    } else {
      in.pop();
    }
    return std::nullopt;
  }
  in.pop();
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The header

// How the header's reading ended.
enum class HeaderEnd { none, closed, open_at_end };

// Takes the header, when the tokens open with one, into the fields of `dat`, which it sets only
// when the header closes.
HeaderEnd take_header(Taking& in, Dat& dat) {
  if (!is_word(in.peek(), "clrmamepro") || !is_open(in.peek(1))) return HeaderEnd::none;
  in.pop();
  in.pop();
  Dat read = dat;
  const auto field = [&read](std::string_view key) -> std::string* {
    if (key == "author") return &read.author;
    if (key == "category") return &read.clrmamepro_category;
    if (key == "description") return &read.description;
    if (key == "name") return &read.name;
    if (key == "version") return &read.version;
    return nullptr;
  };
  while (const Token* token = in.peek()) {
    if (is_close(token)) {
      in.pop();
      dat = std::move(read);
      return HeaderEnd::closed;
    }
    // A title that begins inside the header ends it: its ")" was left out.
    if (is_title_word(token) && is_open(in.peek(1))) {
      dat = std::move(read);
      return HeaderEnd::closed;
    }
    if (const std::optional<Ending> ending = take_entry(in, field)) {
      if (*ending == Ending::title_start) {
        dat = std::move(read);
        return HeaderEnd::closed;
      }
      break;
    }
  }
  return HeaderEnd::open_at_end;
}

// ---------------------------------------------------------------------------------------------
// Titles

const std::array<std::string_view, 6> FILE_KEYS = {"name", "size", "crc", "md5", "sha1", "sha256"};

// Takes a file of `type` whose "(" was taken into `title`, when it has a name.
Ending take_file(Taking& in, std::string_view type, TitleData& title, std::array<std::string, 6>& values) {
  std::array<bool, 6> found{};
  for (std::string& value : values) value.clear();
  const auto add = [&] {
    // A file without a name is no file, as in a Logiqx DAT; unlike there, it needs no digest.
    if (values[0].empty()) return;
    title.files.emplace_back(FileTexts{.name = values[0],
                                       .size = values[1],
                                       .crc = values[2],
                                       .md5 = values[3],
                                       .sha1 = values[4],
                                       .sha256 = values[5],
                                       .type = type});
  };
  while (const Token* token = in.peek()) {
    if (is_close(token)) {
      in.pop();
      add();
      return Ending::closed;
    }
    if (is_title_word(token) && is_open(in.peek(1))) {
      add();
      return Ending::title_start;
    }
    if (is_file_word(token) && is_open(in.peek(1))) {
      add();
      return Ending::file_start;
    }
    if (!is_word(token)) {
      if (is_open(token)) {
        in.pop();
        if (const Ending ending = skip_entry(in); ending != Ending::closed) {
          add();
          return ending;
        }
      } else {
        in.pop();
      }
      continue;
    }
    const std::string_view key = token->text;
    std::size_t index = 0;
    while (index < FILE_KEYS.size() && FILE_KEYS[index] != key) ++index;
    if (opens_entry(in)) {
      in.pop();
      in.pop();
      if (const Ending ending = skip_entry(in); ending != Ending::closed) {
        add();
        return ending;
      }
      continue;
    }
    in.pop();
    if (!value_follows(in)) continue;
    const Token& value = *in.peek();
    if (index < FILE_KEYS.size() && !found[index]) {
      found[index] = true;
      // A value must be followed by white space, as the closing " )" of a well-formed line gives.
      if (!value.glued)
        values[index] = value.kind == Kind::quoted ? std::string(value.text) : replace_quotes(value.text);
    }
    in.pop();
  }
  add();
  return Ending::file_end;
}

// What the reading of the titles hands on and notes.
struct TitleOutput {
  const Dat& dat;
  const TitleSink& sink;
  ReadNotes& notes;
  std::array<std::string, 6> values;  // a file's texts while it is read, kept for their room
};

// Hands on the title of a block that began at line `start`, or notes it as left out.
void finish_title(TitleData& title, std::string_view kind, long start, long end, bool cleaned, TitleOutput& out) {
  if (title.name.empty() || title.files.empty()) {
    out.notes.dropped.add(start, dropped_title_text(title.name, kind, "block", ""));
    return;
  }
  if (cleaned) out.notes.cleaned.push_back(title.name);
  try {
    check_title_name(title.name);
    out.sink(std::move(title));
  } catch (const DatReadError& error) {
    // A title's own reading knows no line: it stopped at the title's end.
    if (error.line > 0) throw;
    throw DatReadError(error.reason, end);
  }
}

// Takes a title block of `kind`, whose word and "(" were taken, to its end.
Ending take_title(Taking& in, std::string_view kind, long start, TitleOutput& out) {
  TitleData title;
  if (!out.dat.clrmamepro_category.empty()) title.categories.insert(out.dat.clrmamepro_category);
  const auto field = [&title](std::string_view key) -> std::string* {
    if (key == "name") return &title.name;
    if (key == "description") return &title.description;
    return nullptr;
  };
  Ending ending = Ending::file_end;
  long end = start;
  while (const Token* token = in.peek()) {
    end = in.tokens.line_of(*token).number;
    if (is_close(token)) {
      in.pop();
      ending = Ending::closed;
      break;
    }
    if (is_title_word(token) && is_open(in.peek(1))) {
      ending = Ending::title_start;
      break;
    }
    if (is_file_word(token) && is_open(in.peek(1))) {
      const std::string type(token->text);
      in.pop();
      in.pop();
      Ending file = take_file(in, type, title, out.values);
      while (file == Ending::file_start) {
        const std::string next_type(in.peek()->text);
        in.pop();
        in.pop();
        file = take_file(in, next_type, title, out.values);
      }
      if (file == Ending::closed) continue;
      ending = file;
      break;
    }
    if (const std::optional<Ending> entry = take_entry(in, field)) {
      ending = *entry;
      break;
    }
  }
  // A block that the file's end leaves open is refused by the caller; one that a title ends is
  // read as closed there.
  if (ending != Ending::file_end) finish_title(title, kind, start, end, in.cleaned, out);
  return ending;
}

// How the warning names text that stands outside any block, from its first token.
std::string stray_text(const Token& token) {
  if (token.kind == Kind::word) return "\"" + shown_word(token.text) + "\" outside any block";
  if (token.kind == Kind::quoted) return "a quoted text outside any block";
  return std::string("a \"") + (token.kind == Kind::open ? "(" : ")") + "\" outside any block";
}

// Reads the blocks of `tokens` after the header, handing on their titles. Returns the line at
// which a block that the end of the tokens leaves open begins, or 0.
long read_blocks(Tokens& tokens, TitleOutput& out) {
  // Blocks of other kinds (such as resources) are passed over; a title block that begins inside
  // one ends it. Only the title being read is held. Both are noted, as a misspelt or misshapen
  // title block ("gaem (", "game "x" (") would otherwise vanish without a word.
  bool after_stray = false;
  while (const Token* token = tokens.peek()) {
    if (!is_word(token) || !is_open(tokens.peek(1))) {
      // A stray token between blocks opens nothing; a run of them is one note, and a "(" among
      // them takes what it holds with it, as in a title block with a misplaced name.
      if (!after_stray) out.notes.set_aside.add(tokens.line_of(*token).number, stray_text(*token));
      after_stray = true;
      const bool opens = is_open(token);
      tokens.pop();
      if (opens) {
        Taking in{tokens};
        skip_entry(in);
      }
      continue;
    }
    after_stray = false;
    const long start = tokens.line_of(*token).number;
    const std::string kind(token->text);
    const bool title = is_title_word(token);
    if (!title) out.notes.set_aside.add(start, "a \"" + shown_word(kind) + "\" block");
    Taking in{tokens};
    in.pop();
    in.pop();
    const Ending ending = title ? take_title(in, kind, start, out) : skip_entry(in);
    if (ending == Ending::file_end) return start;
  }
  return 0;
}

// Reads the header of `tokens` and raises when it never closes; false when there is none.
bool skip_header(Tokens& tokens) {
  Taking in{tokens};
  Dat ignored;
  const HeaderEnd end = take_header(in, ignored);
  // A file cut short would read as a DAT of fewer titles, or of none.
  if (end == HeaderEnd::open_at_end)
    throw DatReadError("the file ends before the header is closed", tokens.last_line());
  return end == HeaderEnd::closed;
}

// Reads the titles after the header of `tokens` to the end and raises where a block is left open.
void read_body(Tokens& tokens, TitleOutput& out) {
  if (const long start = read_blocks(tokens, out); start > 0)
    throw DatReadError("the file ends before the block that begins at line " + std::to_string(start) + " is closed",
                       tokens.last_line());
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool opens_clrmamepro_header(const DatSource& source) {
  // Markup opens no such header, however long its first line.
  const std::string_view start = source.start();
  const std::size_t first = start.find_first_not_of(" \t\n\r\f\v");
  if (first != std::string_view::npos && start[first] == '<') return false;
  TextLines lines(source);
  Tokens tokens(lines);
  try {
    return is_word(tokens.peek(), "clrmamepro") && is_open(tokens.peek(1));
  } catch (const DatReadError&) {
    return false;
  }
}

bool read_clrmamepro_header(const DatSource& source, Dat& dat) {
  TextLines lines(source);
  Tokens tokens(lines);
  Taking in{tokens};
  take_header(in, dat);
  return in.cleaned;
}

void read_clrmamepro_titles(const DatSource& source, const Dat& input_dat, const TitleSink& sink) {
  TextLines lines(source);
  Tokens tokens(lines);
  if (!skip_header(tokens)) return;
  ReadNotes notes;
  TitleOutput out{input_dat, sink, notes, {}};
  read_body(tokens, out);
  notes.warn();
}

void read_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat, const TitleSink& sink) {
  const DatSource source(dat_file);
  read_clrmamepro_titles(source, input_dat, sink);
}

std::optional<ClrMameProBody> clrmamepro_body(const DatSource& source) {
  TextLines lines(source);
  Tokens tokens(lines);
  try {
    if (!skip_header(tokens)) return std::nullopt;
    const Token* next = tokens.peek();
    if (!next) return ClrMameProBody{lines.offset(), lines.line_number() + 1};
    const HeldLine& line = tokens.line_of(*next);
    // The body begins with the line of the first token after the header; in the header's last
    // line, at that token, unless the cleaning of the line moved it.
    if (!tokens.in_popped_line(*next)) return ClrMameProBody{line.start, line.number};
    if (line.cleaned) return std::nullopt;
    return ClrMameProBody{line.start + next->start, line.number};
  } catch (const DatReadError&) {
    return std::nullopt;
  }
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

bool read_clrmamepro_piece(std::string piece, long first_line, const Dat& input_dat, const TitleSink& sink,
                           ReadNotes& notes) {
  TextLines lines(std::move(piece), first_line);
  Tokens tokens(lines);
  TitleOutput out{input_dat, sink, notes, {}};
  return read_blocks(tokens, out) == 0;
}

std::vector<TitleData> get_clrmamepro_titles(const fs::path& dat_file, const Dat& input_dat) {
  std::vector<TitleData> titles;
  read_clrmamepro_titles(dat_file, input_dat, [&titles](TitleData&& title) { titles.push_back(std::move(title)); });
  return titles;
}
