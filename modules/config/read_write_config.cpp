/*
 * Reads, checks, upgrades and writes the YAML settings files. read_config parses a file and takes
 * its sections loosely to find the layout version; when that is absent or too old, patch_config
 * carries the known sections into a ConfigFileContents, and generate_config writes the text made
 * by render_config, after which the file is parsed again. In both cases validate then checks the
 * tree against the strict schema and gives the document. Texts bound for quoted_entries must
 * already have their quotes and backslashes escaped, while order names and paths are handed over
 * raw and quoted only on writing. Failures are printed once and thrown as SettingsFileError; the
 * schema checks leave the file name empty, and read_config adds it.
 */
#include "modules/config/read_write_config.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/text.hpp"
#include "modules/constants.hpp"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Documents

SettingsEntries SettingsValue::as_entries() const {
  // A section written as a bare text counts as a list of one, so callers need not tell "exclude:
  // abc" from a list holding only "abc".
  if (is_list) return entries;
  // A section with nothing under it is a YAML null, kept as the empty text. It gives no entries
  // here, not one empty entry, which would otherwise be passed on as a setting.
  if (text.empty()) return {};
  return {SettingsEntry::text(text)};
}

// Map entries are left out, so the "override: true" marker at the head of a system section is not
// taken for a language, region or filter text.
std::vector<std::string> SettingsValue::texts() const {
  std::vector<std::string> result;
  for (const SettingsEntry& entry : as_entries()) {
    if (!entry.is_map) result.push_back(entry.value);
  }
  return result;
}

// Returns a pointer into the document's own sections, or null when the key is absent. It holds
// only while the document lives and its sections are not changed.
const SettingsValue* SettingsDocument::find(const std::string& key) const {
  for (const auto& [name, value] : sections) {
    if (name == key) return &value;
  }
  return nullptr;
}

// An absent section and an empty one both give an empty list; callers that must tell them apart,
// such as order_with_missing, ask the document whether it has the key.
SettingsEntries SettingsDocument::entries(const std::string& key) const {
  const SettingsValue* value = find(key);
  return value ? value->as_entries() : SettingsEntries{};
}

std::vector<std::string> SettingsDocument::texts(const std::string& key) const {
  const SettingsValue* value = find(key);
  return value ? value->texts() : std::vector<std::string>{};
}

// Puts a backslash before each quote and backslash, so a"b\c becomes a\"b\\c. Apply it exactly
// once to a text: a second pass would escape the added backslashes too. Line breaks and control
// characters pass through unchanged and are left to escape_controls.
std::string escape_double_quoted(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') result += '\\';
    result += c;
  }
  return result;
}

std::string settings_error_text(SettingsFileError::Kind kind, const fs::path& file, const std::string& reason,
                                SettingsPlace place) {
  std::string text = "The settings file ";
  if (!file.empty()) text += "\"" + file.string() + "\" ";
  switch (kind) {
    case SettingsFileError::Kind::syntax: text += "isn't valid YAML"; break;
    case SettingsFileError::Kind::validation: text += "doesn't hold the settings Pellix expects"; break;
    case SettingsFileError::Kind::system: text += "can't be used"; break;
  }
  if (place.line > 0) {
    text += " at line " + std::to_string(place.line);
    if (place.column > 0) text += ", column " + std::to_string(place.column);
  }
  text += ": " + reason;
  if (!text.ends_with('.')) text += '.';
  return text;
}

// Keeps the parts beside the finished message, so that read_config can catch an error raised
// without a file name and build a complete one from the same reason and place.
SettingsFileError::SettingsFileError(Kind kind, const fs::path& file, const std::string& reason, SettingsPlace place)
    : std::runtime_error(settings_error_text(kind, file, reason, place)),
      kind(kind),
      file(file),
      reason(reason),
      place(place) {}

namespace {

// ---------------------------------------------------------------------------------------------
// Value forms of the writer

// The escape for a character that may not stand raw inside a double-quoted scalar, or empty.
// Tabs are allowed there and stay raw.
std::string control_escape(std::string_view text, std::size_t& i) {
  // Taken as unsigned because a UTF-8 byte of 0x80 or more would be negative in a signed char and
  // pass the test for values below 0x20.
  auto byte = static_cast<unsigned char>(text[i]);
  if (byte == '\n') return "\\n";
  if (byte == '\r') return "\\r";
  if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
    static const char* digits = "0123456789ABCDEF";
    // Two hex digits, high half first: the byte 0x1b becomes \x1B.
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xf];
  }
  // YAML counts NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR as line breaks.
  if (text.substr(i, 2) == "\xC2\x85") {
    // Leaves i on the last byte of the character, so that the increment in the caller's loop lands
    // on the next one. The three-byte separators below move it by two for the same reason.
    ++i;
    return "\\N";
  }
  if (text.substr(i, 3) == "\xE2\x80\xA8") {
    i += 2;
    return "\\L";
  }
  if (text.substr(i, 3) == "\xE2\x80\xA9") {
    i += 2;
    return "\\P";
  }
  return {};
}

bool has_line_break_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // control_escape lets a tab pass, so it is tested separately here: a text with a tab gets
    // quotes, and the tab then stands raw between them.
    if (text[i] == '\t') return true;
    // control_escape may move the index it is given, so it works on a copy and the scan keeps its
    // own position.
    std::size_t at = i;
    if (!control_escape(text, at).empty()) return true;
  }
  return false;
}

// A caller-escaped text for writing between double quotes: line breaks and other control
// characters, which the caller does not escape, become escape sequences so the text reads back
// unchanged and cannot break the file.
std::string escape_controls(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // This may move i past a multi-byte separator; without that, the rest of its bytes would be
    // copied after the escape.
    std::string escape = control_escape(text, i);
    if (escape.empty()) {
      result += text[i];
    } else {
      result += escape;
    }
  }
  return result;
}

// True when `text` is one complete double-quoted scalar (a caller-quoted value, such as the
// trace expression).
bool is_double_quoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  // The first quote that is not escaped must be the last character. So "a\"b" is accepted and "a"
  // "b" is not; in "a\" the backslash skips the final quote, the loop runs out and the answer is
  // false.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i == text.size() - 1;
    }
  }
  return false;
}

// True when `text`, written as a plain scalar after "- " or "key: ", would read back
// differently or break the file.
bool needs_quotes(std::string_view text) {
  // Nothing after "- " or "key: " is a null, which scalar_text reads back as the empty text, so
  // the empty text needs no quotes.
  if (text.empty()) return false;
  if (has_line_break_or_control(text)) return true;
  if (text.front() == ' ' || text.back() == ' ') return true;
  // Inside a plain scalar, ": " would start a map value and " #" a comment. A colon or # without
  // that space is harmless, so "C:\path" and "a#b" stay plain.
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) return true;
  if (text.back() == ':') return true;
  if (std::string_view("[]{},#&*!|>'\"%@`").find(text.front()) != std::string_view::npos) return true;
  // These three are YAML indicators only when alone or before a space: "- a" and "?" get quotes,
  // "-a" does not.
  if (std::string_view("-?:").find(text.front()) != std::string_view::npos && (text.size() == 1 || text[1] == ' ')) {
    return true;
  }
  // Plain nulls read back as the empty text.
  return text == "~" || text == "null" || text == "Null" || text == "NULL";
}

// A value for a plain position: unchanged when it reads back as it is, else double-quoted.
std::string plain_value(const std::string& text) {
  if (!needs_quotes(text)) return text;
  // The order matters: escape_controls adds backslashes of its own, and escape_double_quoted run
  // after it would double them, so a line break would read back as a backslash and an "n".
  return "\"" + escape_controls(escape_double_quoted(text)) + "\"";
}

// A settings entry ("word" or "key: value") for writing after "- ": the value of a map entry is
// quoted when it needs it, unless the caller quoted it already.
std::string settings_entry(const std::string& entry) {
  // Splits at the first ": " only, so a value may itself contain one: "a: b: c" has the key "a"
  // and the value "b: c", which then gets quotes.
  std::size_t colon = entry.find(": ");
  if (colon == std::string::npos) return entry;
  std::string value = entry.substr(colon + 2);
  // A value that arrives quoted, such as the trace text from entry_text, has its quotes and
  // backslashes escaped already. Only control characters are still handled; plain_value would wrap
  // and escape it a second time.
  if (is_double_quoted(value)) return entry.substr(0, colon + 2) + escape_controls(value);
  return entry.substr(0, colon + 2) + plain_value(value);
}

// Changes A to Z only and ignores the locale, so the bytes of other UTF-8 characters pass through
// untouched.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// The written layout

class Layout {
 public:
  // The line break goes before each line except the first, not after it, so a text that ends with
  // line() has no final line break. For the same reason one blank() between two lines gives
  // exactly one empty line: "a", blank, "b" becomes a, two breaks, b.
  void line(const std::string& text) {
    if (!started_) {
      started_ = true;
    } else {
      out_ += '\n';
    }
    out_ += text;
  }
  void blank() { out_ += '\n'; }
  // A section title between two rules of its own length, all as comments.
  void heading(const std::string& title) {
    const std::string rule = "# " + std::string(title.size(), '=');
    line(rule);
    line("# " + title);
    line(rule);
  }
  // Moves the text out, so this must be the last call on a Layout.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  bool started_ = false;
};

const std::string ESCAPE_HELP = "\\\", \\\\";

// The state of a section's override switch in the form the file uses. A section without a recorded
// state counts as not overridden, and "True" is written as "true".
std::string marker(const ConfigFileContents& contents, const std::string& section) {
  auto found = contents.override_status.find(section);
  return found == contents.override_status.end() ? "false" : lower_ascii(found->second);
}

// With overwrite set, the entries come from an existing file and each one says for itself whether
// it is commented out. Otherwise they are plain names for a new file and comment_new decides for
// the whole list: render_config writes new languages commented out and new regions active.
void order_entries(Layout& out, const std::vector<std::string>& entries, bool overwrite, bool comment_new) {
  for (const std::string& entry : entries) {
    if (overwrite) {
      if (entry.starts_with("Comment|")) {
        // Drops the eight characters of "Comment|", the mark set by order_with_missing:
        // "Comment|Japan" is written as "# - Japan".
        out.line("# - " + plain_value(entry.substr(8)));
      } else {
        out.line("- " + plain_value(entry));
      }
    } else {
      out.line((comment_new ? "# - " : "- ") + plain_value(entry));
    }
  }
}

// The entries must already have been through escape_double_quoted; only control characters are
// escaped here. With no entries, the examples are written as comments, so the section reads back
// as empty.
void quoted_entries(Layout& out, const std::vector<std::string>& entries, const std::vector<std::string>& examples) {
  if (entries.empty()) {
    for (const std::string& example : examples) out.line("# - \"" + example + "\"");
    return;
  }
  for (const std::string& entry : entries) out.line("- \"" + escape_controls(entry) + "\"");
}

void write_paths(Layout& out, const ConfigFileContents& contents) {
  struct PathLine {
    const char* key;
    const char* placeholder;
  };
  static const PathLine lines[] = {
      {"clone list", "# clonelists/your-clone-list.json"},
      {"metadata file", "# metadata/your-metadata-file.json"},
      {"mia file", "# mias/your-mia-file.json"},
      {"retroachievements file", "# retroachievements/your-retroachievements-file.json"},
      {"output", "# C:\\path"},
  };
  out.line("paths:");
  out.line("- override: " + marker(contents, "paths"));
  for (const PathLine& path : lines) {
    auto found = contents.system_paths.find(path.key);
    std::string value = found == contents.system_paths.end() ? "" : found->second;
    // The key is written even without a value. The placeholder starts with "#" after a space, so
    // YAML takes it as a comment and the value reads back as the empty text; sent through
    // plain_value, it would be quoted and become a real path.
    out.line(std::string("- ") + path.key + ": " + (value.empty() ? path.placeholder : plain_value(value)));
  }
}

// ---------------------------------------------------------------------------------------------
// Files

void print_error(const std::string& label, const std::string& message) {
  eprint("• " + Font::b + label + Font::be + ": " + message + "\n", "error");
}

void first_run_notice() {
  const std::string file = Font::b + "config/user-config.yaml" + Font::be;
  eprint(
      "It's likely this is the first time you've run Pellix. The following system files were "
      "missing and have been created:",
      PrintOptions{.level = "warning", .indent = 0});
  eprint("\n• " + file + "\n", PrintOptions{.wrap = false, .level = "warning"});
  eprint("You might want to edit " + file + " to define a custom region order, or to filter specific languages.\n",
         PrintOptions{.level = "warning", .indent = 0});
  eprint("You can now run Pellix normally.", PrintOptions{.level = "success", .indent = 0});
}

// ---------------------------------------------------------------------------------------------
// Reading

SettingsPlace place_of(const YAML::Mark& mark) {
  if (mark.line < 0) return {};
  return {mark.line + 1, mark.column + 1};
}

SettingsPlace where(const YAML::Node& node) { return place_of(node.Mark()); }

// A scalar as text: a null is the empty text.
std::string scalar_text(const YAML::Node& node) { return node.IsNull() ? std::string() : node.Scalar(); }

// A null counts as a scalar because a key with nothing after it is a normal way to leave a setting
// empty.
bool is_scalar(const YAML::Node& node) { return node.IsNull() || node.IsScalar(); }

// The file is filled in by read_config, which knows it.
[[noreturn]] void invalid(const std::string& reason, SettingsPlace place = {}) {
  throw SettingsFileError(SettingsFileError::Kind::validation, fs::path(), reason, place);
}

// The top-level pairs of a document, refusing a document that is not a map and repeated keys.
std::vector<std::pair<std::string, YAML::Node>> top_level(const YAML::Node& root) {
  std::vector<std::pair<std::string, YAML::Node>> pairs;
  // An empty file is no error here: it has no sections, so read_config finds no version in it and
  // rewrites it as an upgrade.
  if (!root.IsDefined() || root.IsNull()) return pairs;
  if (!root.IsMap()) invalid("the file must be a map of settings sections", where(root));
  std::set<std::string> seen;
  for (const auto& pair : root) {
    if (!is_scalar(pair.first)) invalid("a section name must be a text", where(pair.first));
    std::string key = scalar_text(pair.first);
    // Sections are looked up by name and the first match wins, so a repeated key let through would
    // hide the settings of its second section without a word.
    if (!seen.insert(key).second) invalid("found a duplicate key \"" + key + "\"", where(pair.first));
    pairs.emplace_back(key, pair.second);
  }
  return pairs;
}

// A section read without a schema, for the version check and the upgrade: shapes that the
// schema refuses are taken as far as they make sense.
SettingsValue loose_value(const YAML::Node& node) {
  SettingsValue value;
  if (is_scalar(node)) {
    value.text = scalar_text(node);
    return value;
  }
  value.is_list = true;
  // Each pair of a map becomes an entry of its own, and pairs with a nested value are skipped. An
  // item {a: 1, b: 2} thus gives two entries here, where strict_value refuses it.
  auto add_map = [&](const YAML::Node& map) {
    for (const auto& pair : map) {
      if (is_scalar(pair.first) && is_scalar(pair.second)) {
        value.entries.push_back(SettingsEntry::map(scalar_text(pair.first), scalar_text(pair.second)));
      }
    }
  };
  if (node.IsMap()) {
    add_map(node);
  } else if (node.IsSequence()) {
    for (const auto& item : node) {
      if (is_scalar(item)) {
        value.entries.push_back(SettingsEntry::text(scalar_text(item)));
      } else if (item.IsMap()) {
        add_map(item);
      }
    }
  }
  return value;
}

// What a section may hold besides a bare text: nothing more, a list of texts, or a list that may
// also contain single-entry maps.
enum class Shape { text, texts, entries };

SettingsValue strict_value(const std::string& key, const YAML::Node& node, Shape shape) {
  SettingsValue value;
  // A bare text or null is accepted for every shape, and this is what lets a section be left
  // empty; as_entries later turns it into a list of one or none.
  if (is_scalar(node)) {
    value.text = scalar_text(node);
    return value;
  }
  if (shape == Shape::text) invalid("\"" + key + "\" must be a text", where(node));
  const std::string expected =
      shape == Shape::texts ? "a list of texts" : "a list of texts and single-entry maps of text to text";
  if (!node.IsSequence()) invalid("\"" + key + "\" must be " + expected, where(node));
  value.is_list = true;
  for (const auto& item : node) {
    if (is_scalar(item)) {
      value.entries.push_back(SettingsEntry::text(scalar_text(item)));
      continue;
    }
    // When the map has one pair but its key or value is nested, nothing is added and control falls
    // through to the error below, the same as for a map of two pairs.
    if (shape == Shape::entries && item.IsMap() && item.size() == 1) {
      auto pair = *item.begin();
      if (is_scalar(pair.first) && is_scalar(pair.second)) {
        value.entries.push_back(SettingsEntry::map(scalar_text(pair.first), scalar_text(pair.second)));
        continue;
      }
    }
    invalid("an entry of \"" + key + "\" must be " +
                (shape == Shape::texts ? std::string("a text") : std::string("a text or a single-entry map")),
            where(item));
  }
  return value;
}

// Each key listed is both allowed and required by validate. A new key therefore also has to be
// written by render_config and to come with a higher layout version, or existing files of the
// present layout are refused instead of upgraded.
const std::vector<std::pair<std::string, Shape>>& schema_keys(SettingsSchema schema) {
  static const std::vector<std::pair<std::string, Shape>> user = {
      {CONFIG_VERSION_KEY, Shape::text},         {USER_LANGUAGE_ORDER_KEY, Shape::texts},
      {USER_REGION_ORDER_KEY, Shape::texts},     {USER_LOCALIZATION_ORDER_KEY, Shape::texts},
      {USER_VIDEO_ORDER_KEY, Shape::texts},      {USER_LIST_PREFIX_KEY, Shape::texts},
      {USER_LIST_SUFFIX_KEY, Shape::texts},      {USER_OVERRIDE_EXCLUDE_KEY, Shape::texts},
      {USER_OVERRIDE_INCLUDE_KEY, Shape::texts}, {USER_FILTER_KEY, Shape::texts},
      {USER_GUI_SETTINGS_KEY, Shape::entries},
  };
  static const std::vector<std::pair<std::string, Shape>> system = {
      {CONFIG_VERSION_KEY, Shape::text},
      {SYSTEM_PATHS_KEY, Shape::entries},
      {SYSTEM_LANGUAGE_ORDER_KEY, Shape::entries},
      {SYSTEM_REGION_ORDER_KEY, Shape::entries},
      {SYSTEM_LOCALIZATION_ORDER_KEY, Shape::entries},
      {SYSTEM_VIDEO_ORDER_KEY, Shape::entries},
      {SYSTEM_LIST_PREFIX_KEY, Shape::entries},
      {SYSTEM_LIST_SUFFIX_KEY, Shape::entries},
      {SYSTEM_FILTER_KEY, Shape::entries},
      {SYSTEM_EXCLUSIONS_OPTIONS_KEY, Shape::entries},
      {SYSTEM_OVERRIDE_EXCLUDE_KEY, Shape::texts},
      {SYSTEM_OVERRIDE_INCLUDE_KEY, Shape::texts},
  };
  return schema == SettingsSchema::user ? user : system;
}

SettingsDocument validate(SettingsSchema schema, const YAML::Node& root) {
  const auto& keys = schema_keys(schema);
  SettingsDocument document;
  // Unknown keys and wrong shapes are reported first, in file order, and missing keys only
  // afterwards, in schema order. The first fault ends the check, so a misspelt key is named at its
  // place before its proper name is reported missing.
  for (const auto& [key, node] : top_level(root)) {
    auto known = std::find_if(keys.begin(), keys.end(), [&name = key](const auto& k) { return k.first == name; });
    if (known == keys.end()) invalid("unexpected key \"" + key + "\"", where(node));
    document.sections.emplace_back(key, strict_value(key, node, known->second));
  }
  for (const auto& [key, shape] : keys) {
    if (!document.has(key)) invalid("required key \"" + key + "\" not found");
  }
  return document;
}

// The place of the value of the top-level key `key` of a map document; none when it is not there.
SettingsPlace value_place(const YAML::Node& root, const std::string& key) {
  if (!root.IsMap()) return {};
  for (const auto& pair : root) {
    if (is_scalar(pair.first) && scalar_text(pair.first) == key) return where(pair.second);
  }
  return {};
}

SettingsDocument loose_document(const YAML::Node& root) {
  SettingsDocument document;
  // top_level still refuses a document that is not a map or repeats a key, so such a file is
  // reported before an upgrade could rewrite it.
  for (const auto& [key, node] : top_level(root)) document.sections.emplace_back(key, loose_value(node));
  return document;
}

// True when a "config version" text is older than the current layout. Raises
// std::invalid_argument when it is not made of numbers.
bool older_than_layout(const std::string& version) {
  std::vector<long long> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The limit of 18 digits keeps the number within long long, so std::stoll cannot throw
    // std::out_of_range, which read_config does not catch. Empty parts, as in "2..4" or a trailing
    // dot, are refused as well.
    if (part.empty() || part.size() > 18 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw std::invalid_argument("the config version \"" + version + "\" isn't made of numbers");
    }
    parts.push_back(std::stoll(part));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Must agree with CONFIG_LAYOUT_VERSION, which render_config writes: if the written version were
  // lower than this, each read would rewrite the file again.
  const std::vector<long long> layout = {2, 4, 0};
  // Compares part by part as numbers: 2.10 is newer than 2.4.0 because 10 is above 4. A version
  // that is only the beginning of the layout counts as older, so "2.4" is upgraded too. Newer
  // versions are not touched.
  return std::lexicographical_compare(parts.begin(), parts.end(), layout.begin(), layout.end());
}

// Reads the whole file before parsing, so that a file that can't be read and one with bad syntax
// are told apart. Both errors are printed here before they are thrown, so callers must pass them
// on without printing.
YAML::Node parse_file(const fs::path& config_file) {
  std::string text;
  try {
    text = read_whole_file(config_file);
  } catch (const std::system_error& error) {
    const SettingsFileError failure(SettingsFileError::Kind::system, config_file, error.code().message());
    print_error("Error", failure.what());
    throw failure;
  }
  try {
    return YAML::Load(text);
  } catch (const YAML::Exception& error) {
    // The parser's own text begins with its name; the program says the same in its words.
    const SettingsFileError failure(SettingsFileError::Kind::syntax, config_file, error.msg, place_of(error.mark));
    print_error("YAML error", failure.what());
    throw failure;
  }
}

// The value of the last map entry of a section, "false" when there is none.
std::string last_map_value(const SettingsDocument& document, const std::string& key) {
  // The key of the map entry is not looked at, so this suits only sections whose one map entry is
  // the override marker. Sections with other map entries need map_value.
  std::string result = "false";
  for (const SettingsEntry& entry : document.entries(key)) {
    if (entry.is_map) result = entry.value;
  }
  return result;
}

// The first entry with the key wins. An entry that is there with an empty value gives the empty
// text, not the fallback.
std::string map_value(const SettingsEntries& entries, const std::string& key, const std::string& fallback) {
  for (const SettingsEntry& entry : entries) {
    if (entry.is_map && entry.key == key) return entry.value;
  }
  return fallback;
}

// A settings entry as the writer takes it; the trace expression stays a double-quoted text.
std::string entry_text(const SettingsEntry& entry) {
  if (!entry.is_map) return entry.value;
  // The quotes make settings_entry take the value as finished. A trace of \d becomes trace: "\\d"
  // and reads back as \d.
  if (entry.key == "trace") return "trace: \"" + escape_double_quoted(entry.value) + "\"";
  return entry.key + ": " + entry.value;
}

// The text entries of a section, then the names of `known` missing from them, sorted and
// commented out. Without the section: nothing.
std::vector<std::string> order_with_missing(const SettingsDocument& document, const std::string& key,
                                            std::vector<std::string> known) {
  // A section missing from the old file stays empty in the new one, without even the commented
  // names.
  if (!document.has(key)) return {};
  // The user's entries keep their order, including names that are not in the known list. With
  // Japan and USA in the file and USA and Europe known, the result is Japan, USA, Comment|Europe.
  std::vector<std::string> result = document.texts(key);
  std::sort(known.begin(), known.end());
  for (const std::string& name : known) {
    if (std::find(result.begin(), result.end(), name) == result.end()) result.push_back("Comment|" + name);
  }
  return result;
}

// Prepares lists for quoted_entries, which puts quotes around each text without escaping the
// quotes and backslashes inside it.
std::vector<std::string> escaped(const std::vector<std::string>& texts) {
  std::vector<std::string> result;
  result.reserve(texts.size());
  for (const std::string& text : texts) result.push_back(escape_double_quoted(text));
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

std::string render_config(const ConfigFileContents& contents) {
  // Only builds the text and touches no file. Each key that schema_keys lists for the chosen kind
  // of file must be written, even with nothing under it, because validate refuses a file that
  // lacks one.
  const bool system = contents.system_config;
  Layout out;
  out.line("---");
  out.line(CONFIG_VERSION_KEY + ": " + CONFIG_LAYOUT_VERSION);

  if (system) {
    out.line("# This file contains the system settings for " + contents.config_path.stem().string() + ".");
    out.line("#");
    out.line("# It might override settings in config/user-config.yaml specifically for that");
    out.line("# DAT file.");
    out.line("#");
    out.heading("CLONE LIST, METADATA FILE, AND OUTPUT LOCATION");
    write_paths(out, contents);
    out.blank();
  }

  out.heading("LANGUAGE ORDER");
  out.line("# If the -l option is used, only include titles with the following languages.");
  out.line("# Comment out languages you don't want. Order is important.");
  out.line("language order:");
  // The marker is a single-entry map at the head of the list. Only the system schema allows maps
  // in this section, so it must not be written to the user file.
  if (system) out.line("- override: " + marker(contents, "languages"));
  order_entries(out, contents.languages, contents.overwrite, true);
  out.blank();

  out.heading("REGION ORDER");
  out.line("# Only include titles with the following regions. Comment out the regions you");
  out.line("# don't want. Order is important.");
  out.line("region order:");
  if (system) out.line("- override: " + marker(contents, "regions"));
  order_entries(out, contents.regions, contents.overwrite, false);
  out.blank();

  out.heading("LOCALIZATION ORDER");
  out.line("# If the -n option is used, use local names where available for titles with the");
  out.line("# following languages. Comment out languages you don't want. Order is important.");
  out.line("# If all languages are commented out and -n is used, the language order is used");
  out.line("# instead.");
  out.line("localization order:");
  if (system) out.line("- override: " + marker(contents, "localizations"));
  order_entries(out, contents.localizations, contents.overwrite, true);
  out.blank();

  out.heading("VIDEO ORDER");
  out.line("# Priority for titles with a video tag in their name. Do not comment out any");
  out.line("# lines.");
  out.line("video order:");
  if (system) out.line("- override: " + marker(contents, "video"));
  // Written without order_entries, since a video standard is never commented out, in a new file or
  // an upgraded one.
  for (const std::string& video : contents.video_standards) out.line("- " + plain_value(video));
  out.blank();

  out.heading("LIST NAMES PREFIX AND SUFFIX");
  out.line("# If the --listnames option is used, you can optionally add a prefix and");
  out.line("# suffix to each title.");
  out.line("#");
  out.line("# If you start a prefix with http://, https://, or ftp://, each line in the");
  out.line("# list will be URL encoded.");
  out.line("#");
  out.line("# The text must be inside double quotes. You must escape other double quotes");
  out.line("# and backslashes inside the quotes like so: " + ESCAPE_HELP);
  out.line("list prefix:");
  // The list gets an item only when there is a prefix, so an empty one leads to the commented
  // example and not to an active empty text.
  quoted_entries(
      out, contents.list_prefix.empty() ? std::vector<std::string>{} : std::vector<std::string>{contents.list_prefix},
      {"This text will be at the start of each line"});
  out.blank();
  out.line("list suffix:");
  quoted_entries(
      out, contents.list_suffix.empty() ? std::vector<std::string>{} : std::vector<std::string>{contents.list_suffix},
      {"This text will be at the end of each line"});
  out.blank();

  const UserOverrides& overrides = system ? contents.system_overrides : contents.global_overrides;
  out.heading(system ? "SYSTEM EXCLUDE AND INCLUDE OVERRIDES" : "GLOBAL EXCLUDE AND INCLUDE OVERRIDES");
  out.line("# Override Pellix and force exclude or include specific titles by adding your own");
  out.line("# text to match against. Items in the list are case sensitive. See the");
  out.line("# documentation for more information, and pay particular attention to how system");
  out.line("# overrides interact with global overrides.");
  out.line("#");
  out.line("# The formatting is as follows:");
  out.line("#");
  out.line("# * Plain text indicates a partial string match.");
  out.line("# * A prefix of / indicates a regular expression match.");
  out.line("# * A prefix of | indicates a full string match.");
  out.line("# * Additionally, wrap a string in <> to also remove or include any match's");
  out.line("#   related clones.");
  out.line("#");
  out.line("# The text must be inside double quotes. You must escape double quotes and");
  out.line("# backslashes like so: " + ESCAPE_HELP);
  out.line("#");
  out.line("# Comment out lines you don't want.");
  out.line("exclude:");
  quoted_entries(out, overrides.exclude, {"[b]", "/.*?\\(Virtual*"});
  out.blank();
  out.line("include:");
  quoted_entries(out, overrides.include, {"|My favorite title (Japan)"});
  out.blank();

  out.heading("POST FILTERS");
  out.line("# After Pellix has finished processing, remove all titles except the ones that");
  out.line("# match the text listed here. Items in the list are case sensitive. See the");
  out.line("# documentation for more information.");
  out.line("#");
  out.line("# The formatting is as follows:");
  out.line("#");
  out.line("# * Plain text indicates a partial string match.");
  out.line("# * A prefix of / indicates a regular expression match.");
  out.line("# * A prefix of | indicates a full string match.");
  out.line("#");
  out.line("# The text must be inside double quotes. You must escape double quotes and");
  out.line("# backslashes like so: " + ESCAPE_HELP);
  out.line("#");
  out.line("# Comment out lines you don't want");
  out.line("filters:");
  if (system) out.line("- override: " + marker(contents, "post_filters"));
  quoted_entries(out, system ? contents.system_filters : contents.global_filters,
                 {"/.*?\\(Virtual*", "|My favorite title (Japan)"});
  out.blank();

  if (system) {
    out.heading("EXCLUSIONS AND OPTIONS");
    out.line("# You should use the GUI to generate these options, even if you");
    out.line("# intend to use the CLI. Add a DAT file, go the the System");
    out.line("# settings tab, and then change the exclusions and options to");
    out.line("# populate this section.");
    out.line("exclusions and options:");
    out.line("- override exclusions: " + marker(contents, "exclusions"));
    out.line("- override options: " + marker(contents, "options"));
  } else {
    out.heading("GUI SETTINGS");
    out.line("# GUI settings only, not used by the CLI.");
    out.line("gui settings:");
  }
  // std::set keeps the entries in byte order, which is code-point order for UTF-8.
  for (const std::string& setting : contents.gui_settings) {
    std::size_t start = 0;
    while (true) {
      // One setting may carry several list items joined by a line break and "- ". It is cut before
      // any quoting, so "a: 1" and "b: 2" joined that way become two lines, each quoted on its own
      // if needed; the step of 3 skips the break, the dash and the space.
      std::size_t split = setting.find("\n- ", start);
      out.line("- " + settings_entry(setting.substr(start, split == std::string::npos ? split : split - start)));
      if (split == std::string::npos) break;
      start = split + 3;
    }
  }
  return out.take();
}

void generate_config(const ConfigFileContents& contents) {
  bool new_file = false;
  try {
    // Without overwrite, an existing file is left exactly as it is, so this can be called at each
    // start to create only what is missing.
    if (contents.overwrite || !fs::exists(contents.config_path)) {
      write_file_atomically(contents.config_path, render_config(contents));
      new_file = true;
    }
    if (!contents.system_config_path.empty()) fs::create_directories(contents.system_config_path);
  } catch (const std::system_error& error) {
    print_error("Error", error.what());
    throw SettingsFileError(SettingsFileError::Kind::system, error.what());
  }
  // Only a newly created file on a command-line run gets the notice and ends the run. An upgrade
  // sets overwrite and a first run of the GUI sets first_run_gui, and both return to the caller.
  if (!contents.overwrite && !contents.first_run_gui && new_file) {
    first_run_notice();
    exit_run(0, contents.gui_run);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading and upgrading

SettingsDocument read_config(SettingsSchema schema, const fs::path& config_file, const Config& config) {
  try {
    YAML::Node root = parse_file(config_file);
    SettingsDocument loose = loose_document(root);
    const SettingsValue* version = loose.find(CONFIG_VERSION_KEY);
    // A file without a version key is taken as older than the current layout and is upgraded.
    bool upgrade = version == nullptr;
    if (version != nullptr) {
      try {
        // A version that is a list or left blank becomes the empty text, which older_than_layout
        // refuses. The file is then reported and not rewritten.
        upgrade = older_than_layout(version->is_list ? std::string() : version->text);
      } catch (const std::invalid_argument& error) {
        const SettingsFileError failure(SettingsFileError::Kind::system, config_file, error.what(),
                                        value_place(root, CONFIG_VERSION_KEY));
        print_error("Error", failure.what());
        throw failure;
      }
    }
    // Read again only when the upgrade rewrote the file.
    if (upgrade) {
      // The upgrade works from the loose document because an old file need not fit the present
      // schema. The strict check comes only after the rewrite, so root must be replaced by the new
      // tree first.
      patch_config(schema, loose, config_file, config);
      root = parse_file(config_file);
    }
    return validate(schema, root);
  } catch (const SettingsFileError& error) {
    // Errors of the other kinds already name the file and were printed where they arose, so they
    // pass on unchanged; printing them here would show them twice.
    if (error.kind != SettingsFileError::Kind::validation) throw;
    // The schema checks know the place but not the file.
    const SettingsFileError failure(error.kind, config_file, error.reason, error.place);
    print_error("YAML validation error", failure.what());
    throw failure;
  }
}

void patch_config(SettingsSchema schema, const SettingsDocument& document, const fs::path& config_file,
                  const Config& config) {
  // The file is rebuilt from nothing: only the sections read below are carried over, and the
  // user's own comments and unknown sections do not survive. The USER keys serve system files as
  // well where both kinds share a section name.
  const bool system = schema == SettingsSchema::system;
  std::vector<std::string> language_names;
  for (const auto& [name, code] : config.languages) language_names.push_back(name);
  std::vector<std::string> region_names;
  for (const std::string& region : config.region_order_default) {
    // The settings object adds "United Kingdom" after "UK" in its region order as a second name.
    // Left in, it would appear in the file as a region of its own, commented out.
    if (region != "United Kingdom") region_names.push_back(region);
  }

  ConfigFileContents contents;
  contents.config_path = config_file;
  contents.languages = order_with_missing(document, USER_LANGUAGE_ORDER_KEY, language_names);
  contents.regions = order_with_missing(document, USER_REGION_ORDER_KEY, region_names);
  contents.localizations = order_with_missing(document, USER_LOCALIZATION_ORDER_KEY, language_names);
  contents.video_standards = config.video_order_default;

  std::vector<std::string> filters = escaped(document.texts(USER_FILTER_KEY));
  // The section is a list in the file but a single text for the writer, so several texts run
  // together without a separator: "a" and "b" give "ab". Joining comes before escaping, so the
  // whole text is escaped once.
  contents.list_prefix = escape_double_quoted(Text::join(document.texts(USER_LIST_PREFIX_KEY), ""));
  contents.list_suffix = escape_double_quoted(Text::join(document.texts(USER_LIST_SUFFIX_KEY), ""));
  for (const SettingsEntry& entry : document.entries(USER_GUI_SETTINGS_KEY)) {
    contents.gui_settings.insert(entry_text(entry));
  }

  UserOverrides overrides(escaped(document.texts(USER_OVERRIDE_EXCLUDE_KEY)),
                          escaped(document.texts(USER_OVERRIDE_INCLUDE_KEY)));

  if (system) {
    SettingsEntries paths = document.entries(SYSTEM_PATHS_KEY);
    for (const char* key : {"clone list", "metadata file", "mia file", "output", "retroachievements file"}) {
      contents.system_paths[key] = map_value(paths, key, "");
    }
    // Looked up by key, because the other entries of this section are maps as well and
    // last_map_value could return a path as the switch. The order and filter sections below hold
    // no other maps than their marker.
    contents.override_status["paths"] = map_value(paths, OVERRIDE_KEY, "false");
    contents.override_status["languages"] = last_map_value(document, SYSTEM_LANGUAGE_ORDER_KEY);
    contents.override_status["regions"] = last_map_value(document, SYSTEM_REGION_ORDER_KEY);
    contents.override_status["localizations"] = last_map_value(document, SYSTEM_LOCALIZATION_ORDER_KEY);
    contents.override_status["video"] = last_map_value(document, SYSTEM_VIDEO_ORDER_KEY);
    contents.override_status["post_filters"] = last_map_value(document, SYSTEM_FILTER_KEY);
    SettingsEntries options = document.entries(SYSTEM_EXCLUSIONS_OPTIONS_KEY);
    contents.override_status["exclusions"] = map_value(options, OVERRIDE_EXCLUSIONS_KEY, "false");
    contents.override_status["options"] = map_value(options, OVERRIDE_OPTIONS_KEY, "false");
    for (const SettingsEntry& entry : options) {
      // render_config writes these two switches itself from override_status; left among the
      // settings, they would appear twice in the section.
      if (entry.is_map && (entry.key == OVERRIDE_EXCLUSIONS_KEY || entry.key == OVERRIDE_OPTIONS_KEY)) continue;
      contents.gui_settings.insert(entry_text(entry));
    }
    contents.system_filters = std::move(filters);
    contents.system_overrides = std::move(overrides);
  } else {
    contents.global_filters = std::move(filters);
    contents.global_overrides = std::move(overrides);
  }
  // Set for three effects: generate_config replaces the existing file, order_entries understands
  // the "Comment|" marks made above, and the first-run notice, which ends the run, is not reached.
  contents.overwrite = true;
  contents.system_config = system;
  generate_config(contents);
}
