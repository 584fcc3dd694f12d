/*
 * Builds the run's settings from two sources: the JSON program-data file in the program folder and
 * the user's settings file. The program data is parsed, type-checked and its expressions are
 * compiled before the fields are filled from it, and a file that fails is offered for download
 * until it passes or the user declines. The constructor then works in numbered steps whose order
 * matters: defaults first, then the user file, then the values derived from both. The same parser
 * and checks also judge downloaded bytes. The last part prints the finished object as a table
 * whose rows can be expanded by name.
 */
#include "modules/config/config.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/constants.hpp"
#include "modules/download.hpp"
#include "modules/regex_table.hpp"

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// /proc/self/exe is the Linux link to the running binary, so the result does not depend on the
// directory the program was started from. If the link can't be read, the current directory stands
// in.
fs::path executable_folder() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::current_path();
  return program.parent_path();
}

// An empty `program_folder` means the folder of the executable. weakly_canonical resolves links
// and dots even when the last parts of the path don't exist; if it fails, the unresolved path is
// kept.
fs::path resolved_folder(const fs::path& program_folder) {
  fs::path folder = program_folder.empty() ? executable_folder() : fs::absolute(program_folder);
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(folder, error);
  return error ? folder : canonical;
}

// The program data as read at the start, with what check_program_data found in it.
struct ProgramDataFile {
  ordered_json data;
  // Kept beside the data so that the constructor can use the missing keys and take over the
  // pattern table without checking again.
  ProgramDataCheck check;
};

// Why the program-data file at `local` cannot be used (it cannot be read, is not valid JSON or
// has an error), or the empty text, with the file's contents in `file`.
std::string program_data_problem(const fs::path& local, ProgramDataFile& file) {
  std::string bytes;
  try {
    bytes = read_whole_file(local);
  } catch (const FileError& error) {
    // strerror gives only the system's reason, such as "Permission denied"; the file name is added
    // where the question is printed.
    return std::strerror(error.code().value());
  }
  std::string problem = parse_json_bytes(bytes, file.data);
  if (!problem.empty()) return problem;
  file.check = check_program_data(file.data);
  // No errors join to the empty text, which is the answer for a usable file. Missing keys are
  // recorded in `file.check` but do not count as a problem here; the constructor only warns about
  // them.
  return Text::join(file.check.errors, "; ");
}

// Asks whether to download the program-data file, naming it as missing or, with `problem`, as
// damaged and why; the three messages and the question repeat until the answer is "y" or "n".
bool ask_for_program_data(const std::string& problem) {
  return ask_yes_no([&problem] {
    const std::string state = problem.empty() ? "are missing" : "are damaged or can't be read";
    eprint(Font::warning_bold + "Warning:" + Font::warning + " One or more of the following files " + state +
               ", which Pellix needs to operate:",
           PrintOptions{.level = "warning", .indent = 0});
    if (problem.empty()) {
      eprint("\n• " + Font::b + CONFIG_FILE + Font::be, PrintOptions{.wrap = false, .level = "warning"});
    } else {
      eprint("\n• " + Font::b + CONFIG_FILE + Font::be + ": " + problem, PrintOptions{.level = "warning", .indent = 0});
    }
    eprint("\nWould you like to download them? (y/n) > ", PrintOptions{.indent = 0, .end = "", .flush = true});
  });
}

// Reads the program-data file, asking to download it while it is missing or cannot be used;
// "n" ends the run with status 1.
ProgramDataFile load_program_data(const fs::path& pellix_location, const std::string& download_location, bool gui_run) {
  const fs::path local = pellix_location / CONFIG_FILE;
  while (true) {
    // Each pass starts with a fresh object, so no data or errors of a damaged file are carried
    // into the next read.
    ProgramDataFile file;
    // A missing file and a good one both leave `problem` empty, which is why the return below has
    // to test both values.
    const bool missing = !fs::exists(local);
    const std::string problem = missing ? std::string() : program_data_problem(local, file);
    if (!missing && problem.empty()) return file;
    if (!ask_for_program_data(problem)) {
      eprint("\nExiting...\n");
      exit_run(1, gui_run);
    }
    eprint();
    eprint("• Downloading " + Font::b + CONFIG_FILE + Font::be + "... ", PrintOptions{.end = "", .flush = true});
    // Stays true when download throws, so "done." is printed only after a download that reported
    // no failure. Whatever happened, the loop reads the file again, and that read alone decides
    // whether the run goes on.
    bool failed = true;
    try {
      // program_data_error is stricter than the test of the local file, because it also objects to
      // missing keys.
      failed = download(DownloadDetails{download_location + "/" + CONFIG_FILE, local.string()}, false,
                        limited_to({}, PROGRAM_DATA_DOWNLOAD_LIMIT), program_data_error);
    } catch (const std::system_error& error) {
      // A file that cannot be replaced (a folder in its place) is asked about again.
      eprint("\n" + error_line(error.what()), "error");
    }
    if (!failed) eprint("done.", PrintOptions{.end = ""});
    eprint("\n\n", PrintOptions{.wrap = false, .end = ""});
  }
}

// Iterating over a JSON object gives its values, not its names, so one test serves both lists and
// objects. An empty container passes.
bool all_texts(const ordered_json& value) {
  return std::all_of(value.begin(), value.end(), [](const ordered_json& element) { return element.is_string(); });
}

bool is_text_list(const ordered_json& value) { return value.is_array() && all_texts(value); }

bool is_text_object(const ordered_json& value) { return value.is_object() && all_texts(value); }

// Elements after the second are allowed; tag_rules reads only the first two.
bool is_tag_rule_list(const ordered_json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const ordered_json& rule) {
           return rule.is_array() && rule.size() >= 2 && rule[0].is_string() && rule[1].is_string();
         });
}

std::string quoted(const std::string& key) { return "the \"" + key + "\""; }

// The type errors of the keys that the settings object reads, in the order it reads them.
std::vector<std::string> program_data_type_errors(const ordered_json& data) {
  // All errors are collected, not just the first, so one message can name them together. An absent
  // key is no error at this point.
  std::vector<std::string> errors;
  // `valid` is a plain function pointer, so a lambda passed to it must capture nothing. The
  // contains test has to come first, because [] on a const JSON object requires the name to exist.
  auto expect = [&](const std::string& key, bool (*valid)(const ordered_json&), const char* kind) {
    if (data.contains(key) && !valid(data[key])) errors.push_back(quoted(key) + " key isn't " + kind);
  };
  expect(LANGUAGES_KEY, is_text_object, "an object of texts");
  expect(DISC_RENAME_KEY, is_text_object, "an object of texts");
  expect(VERSION_IGNORE_KEY, is_text_list, "a list of texts");
  expect(DAT_FILE_TAGS_KEY, is_text_list, "a list of texts");
  for (const std::string* key :
       {&IGNORE_TAGS_KEY, &BUDGET_EDITIONS_KEY, &PROMOTE_EDITIONS_KEY, &DEMOTE_EDITIONS_KEY, &MODERN_EDITIONS_KEY}) {
    expect(*key, is_tag_rule_list, "a list of [text, kind] pairs");
  }
  const auto is_text = [](const ordered_json& value) { return value.is_string(); };
  expect(USER_CONFIG_KEY, is_text, "a text");
  // Each test guards the lookup after it. A `description` that is absent, isn't an object or lacks
  // the key is accepted, and the constructor repeats the same tests before it reads the value.
  if (data.contains("description") && data["description"].is_object() &&
      data["description"].contains("minimumVersion") && !data["description"]["minimumVersion"].is_string()) {
    errors.push_back(quoted("minimumVersion") + " of " + quoted("description") + " key isn't a text");
  }
  expect(CLONE_LIST_METADATA_DOWNLOAD_LOCATION_KEY, is_text, "a text");
  expect(PROGRAM_DOWNLOAD_LOCATION_KEY, is_text, "a text");
  if (data.contains(REGION_ORDER_KEY)) {
    const ordered_json& regions = data[REGION_ORDER_KEY];
    if (!regions.is_object()) errors.push_back(quoted(REGION_ORDER_KEY) + " key isn't an object");
    // The loop is also entered when the value isn't an object. That has been reported just above,
    // and the is_object test inside keeps further errors from being added.
    for (const auto& [region, details] : regions.items()) {
      // Details that aren't an object are no error; the constructor then treats the region as
      // having no implied language.
      if (regions.is_object() && details.is_object() && details.contains("impliedLanguage") &&
          !details["impliedLanguage"].is_string())
        errors.push_back(quoted("impliedLanguage") + " of the region \"" + region + "\" isn't a text");
    }
  }
  expect(VIDEO_ORDER_KEY, is_text_list, "a list of texts");
  for (const std::string* key : {&CLONE_LISTS_KEY, &METADATA_KEY, &MIAS_KEY, &RA_KEY}) {
    // Null when the key is absent or isn't an object. Neither is reported, since local_dir falls
    // back to the conventional folder name in both cases.
    const ordered_json* folder = data.contains(*key) && data[*key].is_object() ? &data[*key] : nullptr;
    if (folder != nullptr && folder->contains("localDir") && !(*folder)["localDir"].is_string())
      errors.push_back(quoted("localDir") + " of " + quoted(*key) + " key isn't a text");
  }
  return errors;
}

// at and get throw on a wrong shape, so the list must have passed is_tag_rule_list before it comes
// here.
std::vector<TagRule> tag_rules(const ordered_json& list) {
  std::vector<TagRule> rules;
  for (const ordered_json& pair : list) {
    rules.push_back(TagRule{pair.at(0).get<std::string>(), pair.at(1).get<std::string>()});
  }
  return rules;
}

// The fallback covers an absent key, a value that isn't an object and an absent `localDir`. A
// `localDir` that is present must be a text, or get throws; the type check has settled that
// beforehand.
std::string local_dir(const ordered_json& data, const std::string& key, const std::string& fallback) {
  if (data.contains(key) && data[key].is_object() && data[key].contains("localDir")) {
    return data[key]["localDir"].get<std::string>();
  }
  return fallback;
}

// Names are compared exactly, and null means an unknown name. The pointer leads into `languages`,
// so it holds only while that list stays unchanged.
const std::string* find_code(const OrderedPairs& languages, const std::string& name) {
  for (const auto& [language, code] : languages) {
    if (language == name) return &code;
  }
  return nullptr;
}

// Inserts "United Kingdom" right after the first "UK".
void insert_united_kingdom(std::vector<std::string>& regions) {
  // For example, USA, UK, Japan becomes USA, UK, United Kingdom, Japan. A list without "UK" is
  // left as it is.
  auto uk = std::find(regions.begin(), regions.end(), "UK");
  if (uk != regions.end()) regions.insert(uk + 1, "United Kingdom");
}

// The keys whose absence makes clone matching less accurate, in the order they are warned about.
const std::vector<const std::string*>& warned_keys() {
  static const std::vector<const std::string*> KEYS = {
      &LANGUAGES_KEY,      &REGION_ORDER_KEY,    &DAT_FILE_TAGS_KEY,    &IGNORE_TAGS_KEY,     &DISC_RENAME_KEY,
      &VERSION_IGNORE_KEY, &BUDGET_EDITIONS_KEY, &PROMOTE_EDITIONS_KEY, &DEMOTE_EDITIONS_KEY, &MODERN_EDITIONS_KEY};
  return KEYS;
}

// The pairs keep the order of the file, and the language patterns are built in that order. Values
// that aren't texts make get throw, so the object must have passed is_text_object.
OrderedPairs text_pairs(const ordered_json& object) {
  OrderedPairs pairs;
  for (const auto& [name, value] : object.items()) pairs.emplace_back(name, value.get<std::string>());
  return pairs;
}

}  // namespace

namespace {

// Builds an ordered_json as the library's own parser does (a name given twice in one object
// keeps its first place and takes its last value), but finds the names of a large object through
// a table: ordered_json's own insertion searches every name before it, so an object of n names
// costs n * n / 2 comparisons (80,000 names: seconds).
class OrderedJsonBuilder : public nlohmann::json_sax<ordered_json> {
 public:
  // Values are written straight into `root`, which must outlive the builder and may hold a
  // half-built tree after a failed parse.
  explicit OrderedJsonBuilder(ordered_json& root) : root_(root) {}

  std::string error;  // the parser's message without its code, when the text is no JSON

  // put returns the address of the value it has placed, so the handlers for single values answer
  // true and the parser goes on.
  bool null() override { return put(nullptr) != nullptr; }
  bool boolean(bool value) override { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return put(value) != nullptr; }
  bool string(string_t& value) override { return put(std::move(value)) != nullptr; }
  // JSON text holds no binary values; only the binary formats give them.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    // put runs before the new level is added, so the object lands in its parent, and its address
    // becomes the level for the names that follow. The address stays valid because the parent
    // takes no further element until this level is closed.
    levels_.push_back({put(ordered_json::object()), {}});
    return true;
  }
  bool key(string_t& name) override {
    Level& level = levels_.back();
    // ordered_json stores an object as a vector of name and value pairs. The cast to that base
    // class reaches emplace_back without the library's own search for an equal name, so this
    // method must keep the names unique itself.
    auto& entries = static_cast<ordered_json::object_t::Container&>(*level.value->get_ptr<ordered_json::object_t*>());
    // The current size stands for "not found": it is the place a new name will get.
    std::size_t place = entries.size();
    if (!level.index.empty() || entries.size() >= INDEXED_FROM) {
      if (level.index.empty()) {
        // The table is filled once, when the 17th name arrives: the 16 names before it get the
        // places 0 to 15. From then on it is not empty, so later names go straight to the lookup
        // below.
        for (std::size_t n = 0; n < entries.size(); ++n) level.index.emplace(entries[n].first, n);
      }
      // try_emplace leaves a known name alone and gives its old place. A new name is entered with
      // the current size, so the 17th gets 16, exactly where emplace_back puts it below.
      place = level.index.try_emplace(name, entries.size()).first->second;
    } else {
      // A small object is searched as the library searches it.
      for (std::size_t n = 0; n < entries.size() && place == entries.size(); ++n)
        if (entries[n].first == name) place = n;
    }
    // `name` is moved from only here, after the table has made its own copy. The null holds the
    // place until put writes the value.
    if (place == entries.size()) entries.emplace_back(std::move(name), nullptr);
    // The pointer is good only until the next name is added, as the vector may then move its
    // elements. put uses it before that, since in JSON a value follows directly after its name.
    next_ = &entries[place].second;
    return true;
  }
  bool end_object() override {
    // The level's table goes with it. `next_` may still point into the closed object, but the
    // parent continues either with another name, which sets it again, or with a list element,
    // which doesn't use it.
    levels_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    // As with objects, the list is placed in its parent first and then becomes the innermost
    // level; its table stays unused.
    levels_.push_back({put(ordered_json::array()), {}});
    return true;
  }
  bool end_array() override {
    levels_.pop_back();
    return true;
  }
  // Returning false ends the parse, and sax_parse then returns false to parse_json_bytes, which
  // reads `error`.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without its code.
    error = problem.what();
    if (error.starts_with("[json.exception.")) error.erase(0, error.find("] ") + 2);
    return false;
  }

 private:
  // Objects up to this many names are searched, larger ones get a table.
  static constexpr std::size_t INDEXED_FROM = 16;

  // An object or a list being built, and for a large object the places of its names.
  struct Level {
    // Points into the tree under construction and doesn't own it.
    ordered_json* value;
    std::unordered_map<std::string, std::size_t> index;
  };

  // Puts `value` where the next value goes (the root, the end of the list being built, or the
  // value of the name just read) and returns where it went.
  template <class Value>
  ordered_json* put(Value&& value) {
    // With no level open the value is the whole document, which may be a single number or text as
    // well as an object or list.
    if (levels_.empty()) {
      root_ = std::forward<Value>(value);
      return &root_;
    }
    ordered_json& container = *levels_.back().value;
    // The kind of the innermost level decides: a list gets a new last element, while an object
    // takes the value at the name just read. A repeated name therefore has its earlier value
    // replaced.
    if (container.is_array()) {
      auto& items = *container.get_ptr<ordered_json::array_t*>();
      items.emplace_back(std::forward<Value>(value));
      return &items.back();
    }
    *next_ = std::forward<Value>(value);
    return next_;
  }

  ordered_json& root_;
  // One entry for each object or list still open, the innermost last.
  std::vector<Level> levels_;
  ordered_json* next_ = nullptr;  // the value of the name read last
};

}  // namespace

std::string parse_json_bytes(const std::string& bytes, ordered_json& data) {
  if (bytes.empty()) return "the file is empty";
  // Parsing into a local object leaves `data` untouched when the text turns out to be invalid.
  ordered_json parsed;
  OrderedJsonBuilder builder(parsed);
  if (!ordered_json::sax_parse(bytes, &builder)) return "it isn't valid JSON (" + builder.error + ")";
  data = std::move(parsed);
  return "";
}

ProgramDataCheck check_program_data(const ordered_json& data) {
  ProgramDataCheck check;
  // Anything but an object ends here with this single error, an empty list of missing keys and no
  // pattern table.
  if (!data.is_object()) {
    check.errors.push_back("it isn't a JSON object");
    return check;
  }
  check.errors = program_data_type_errors(data);
  for (const std::string* key : warned_keys()) {
    // Recorded before the early return below, so the missing keys are known even when there are
    // type errors.
    if (!data.contains(*key)) check.missing_keys.push_back(*key);
  }
  // The steps below convert values with get, which throws on a wrong type outside their try blocks
  // too, so they must not run after a type error.
  if (!check.errors.empty()) return check;

  const OrderedPairs languages = data.contains(LANGUAGES_KEY) ? text_pairs(data[LANGUAGES_KEY]) : OrderedPairs{};
  try {
    // Building the table is both the test and the result, since the constructor takes this object
    // over instead of compiling the patterns again. Without languages, the alternation consists of
    // the fixed last part alone.
    check.regex = std::make_shared<Regex>(Config::language_alternation(languages));
  } catch (const std::exception& error) {
    check.errors.push_back("the language codes of " + quoted(LANGUAGES_KEY) +
                           " key don't make a valid expression: " + error.what());
  }
  std::vector<std::string> regions;
  if (data.contains(REGION_ORDER_KEY)) {
    for (const auto& [region, details] : data[REGION_ORDER_KEY].items()) regions.push_back(region);
  }
  try {
    // Compiled only to see whether it throws, then dropped. The constructor builds the pattern
    // anew after adding "United Kingdom", which contributes just letters and a space and so cannot
    // break a valid expression.
    Pattern region_pattern(Config::region_pattern_text(regions));
  } catch (const std::exception& error) {
    check.errors.push_back("the region names of " + quoted(REGION_ORDER_KEY) +
                           " key don't make a valid expression: " + error.what());
  }
  if (data.contains(DAT_FILE_TAGS_KEY)) {
    try {
      Pattern tag_pattern(Config::dat_file_tag_pattern_text(data[DAT_FILE_TAGS_KEY].get<std::vector<std::string>>()));
    } catch (const std::exception& error) {
      check.errors.push_back(quoted(DAT_FILE_TAGS_KEY) + " key doesn't make a valid expression: " + error.what());
    }
  }
  // A later error must not leave a table from a rejected file behind. After this line `regex` is
  // set exactly when there are no errors, and the constructor relies on that when it uses the
  // pointer without a test.
  if (!check.errors.empty()) check.regex.reset();
  return check;
}

// Works on bytes in memory and returns the first kind of trouble found: a parse error, then the
// check errors, then missing keys. The empty text means the data is complete and usable.
std::string program_data_error(const std::string& bytes) {
  ordered_json data;
  const std::string parse_error = parse_json_bytes(bytes, data);
  if (!parse_error.empty()) return parse_error;
  const ProgramDataCheck check = check_program_data(data);
  if (!check.errors.empty()) return Text::join(check.errors, "; ");
  if (check.missing_keys.empty()) return "";
  std::vector<std::string> keys;
  for (const std::string& key : check.missing_keys) keys.push_back("\"" + key + "\"");
  // With the keys a and b missing, the text reads: the "a", "b" keys are missing. With a alone it
  // reads: the "a" key is missing.
  return "the " + Text::join(keys, ", ") + (keys.size() == 1 ? " key is" : " keys are") + " missing";
}

// For the codes En and Fr the result is En|Fr|En\+En|En\+Fr|Fr\+En|Fr\+Fr|En\+En\+En, that is each
// code, every ordered pair and one fixed triple. The triple closes the text without a bar, so no
// empty alternative arises at the end, even for an empty list.
std::string Config::language_alternation(const OrderedPairs& languages) {
  // Written straight into one text: the pairs are thousands, and a text each would cost
  // thousands of allocations at every start.
  std::size_t codes_size = 0;
  for (const auto& [name, code] : languages) codes_size += code.size() + 1;
  const std::size_t pair_count = languages.size() * languages.size();
  std::string result;
  // Each code appears once alone and 2 * n times in the pairs, and each pair adds three characters
  // for the escaped plus and the bar. For En and Fr this reserves 6 + 24 + 12 + 16 = 58 characters
  // for a text of 44, so the text never has to grow.
  result.reserve(codes_size + 2 * languages.size() * codes_size + pair_count * 3 + 16);
  for (const auto& [name, code] : languages) {
    result += code;
    result += '|';
  }
  for (const auto& [first_name, first] : languages) {
    for (const auto& [second_name, second] : languages) {
      result += first;
      result += "\\+";
      result += second;
      result += '|';
    }
  }
  result += "En\\+En\\+En";
  return result;
}

// The tags Alpha and Beta give the expression " \((Alpha|Beta)\)", including the leading space.
// Tags go in unescaped, so special characters in them act as part of the expression; that is why
// check_program_data compiles the result first.
std::string Config::dat_file_tag_pattern_text(const std::vector<std::string>& dat_file_tags) {
  return " \\((" + Text::join(dat_file_tags, "|") + ")\\)";
}

// For USA and Europe the middle group becomes (?:USA|Europe|Export), so "(USA)" matches, and so
// does "(Japan, USA)", because other comma-separated words may stand on either side. The fixed
// last name needs no bar after it, which keeps the group free of an empty alternative even without
// regions.
std::string Config::region_pattern_text(const std::vector<std::string>& region_order) {
  std::string text = "\\((?:\\w*,\\s)*(?:";
  for (const std::string& region : region_order) text += region + "|";
  text += "Export)(?:,\\s\\w*)*\\)";
  return text;
}

// Keeps the literal start of a code that may go on as an expression: "Pt(?:-BR)?" gives "Pt",
// while "En-GB" stays whole. A code that starts with a special character gives the empty text.
std::string Config::cut_language_code(const std::string& code_pattern) {
  std::size_t end = 0;
  while (end < code_pattern.size()) {
    auto c = static_cast<unsigned char>(code_pattern[end]);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters, so such a
    // character is never cut in half. The unsigned cast is needed because isalnum is undefined for
    // negative values.
    bool word = std::isalnum(c) || c == '_' || c == '-' || c >= 0x80;
    if (!word) break;
    ++end;
  }
  return code_pattern.substr(0, end);
}

// Later steps read the fields that earlier ones set, so they can't be reordered freely. `input` is
// read along the way and handed over only at the end.
Config::Config(UserInput input, const fs::path& program_folder, bool first_run_gui,
               const std::string& download_location) {
  // 1. The environment.
  pellix_location = resolved_folder(program_folder);
  // isatty returns 0 when standard output is a pipe or a file.
  stdout_redirected = ::isatty(STDOUT_FILENO) == 0;
  stats = Stats{};

  // 2. The program-data file, offered for download when it is missing or cannot be used.
  ProgramDataFile program_data = load_program_data(pellix_location, download_location, input.gui_run);
  config_file = pellix_location / CONFIG_FILE;
  // These are starting values that the program data may replace further down. The download of the
  // program data itself has already used `download_location`, since nothing else was known by
  // then.
  clone_list_metadata_download_location = download_location;
  program_download_location = PROGRAM_DOWNLOAD_LOCATION;
  cpu_count = static_cast<int>(InterruptiblePool::processor_count());

  // 3. The program data, whose every key read here has passed check_program_data.
  const ordered_json& data = program_data.data;
  if (data.contains(LANGUAGES_KEY)) languages = text_pairs(data[LANGUAGES_KEY]);
  if (data.contains(DISC_RENAME_KEY)) tags_disc_rename = text_pairs(data[DISC_RENAME_KEY]);
  if (data.contains(VERSION_IGNORE_KEY)) version_ignore = data[VERSION_IGNORE_KEY].get<std::vector<std::string>>();
  if (data.contains(DAT_FILE_TAGS_KEY)) dat_file_tags = data[DAT_FILE_TAGS_KEY].get<std::vector<std::string>>();
  if (data.contains(IGNORE_TAGS_KEY)) tags_ignore = tag_rules(data[IGNORE_TAGS_KEY]);
  // The pairs hold the addresses of the members, so writing through `field` fills the member
  // itself although the pair is a copy.
  for (auto [key, field] : {std::pair{&BUDGET_EDITIONS_KEY, &tags_budget_editions},
                            std::pair{&PROMOTE_EDITIONS_KEY, &tags_promote_editions},
                            std::pair{&DEMOTE_EDITIONS_KEY, &tags_demote_editions},
                            std::pair{&MODERN_EDITIONS_KEY, &tags_modern_editions}}) {
    if (!data.contains(*key)) continue;
    *field = tag_rules(data[*key]);
    // Every edition rule also counts as an ignored tag. The rules are appended after those of the
    // ignore key, so that list has to be assigned before this loop; an assignment afterwards would
    // wipe them out.
    tags_ignore.insert(tags_ignore.end(), field->begin(), field->end());
  }
  // Without "userConfig" the conventional place is used; the pipeline cannot run without one.
  std::string user_config_name = "config/user-config.yaml";
  if (data.contains(USER_CONFIG_KEY)) user_config_name = data[USER_CONFIG_KEY].get<std::string>();
  if (data.contains("description") && data["description"].is_object() &&
      data["description"].contains("minimumVersion")) {
    minimum_version = data["description"]["minimumVersion"].get<std::string>();
  }
  if (data.contains(CLONE_LIST_METADATA_DOWNLOAD_LOCATION_KEY)) {
    clone_list_metadata_download_location = data[CLONE_LIST_METADATA_DOWNLOAD_LOCATION_KEY].get<std::string>();
  }
  if (data.contains(PROGRAM_DOWNLOAD_LOCATION_KEY)) {
    program_download_location = data[PROGRAM_DOWNLOAD_LOCATION_KEY].get<std::string>();
  }
  if (data.contains(REGION_ORDER_KEY)) {
    for (const auto& [region, details] : data[REGION_ORDER_KEY].items()) {
      region_order_default.push_back(region);
      std::string implied;
      if (details.is_object() && details.contains("impliedLanguage")) {
        implied = details["impliedLanguage"].get<std::string>();
      }
      // The region names its language by name, and the code comes from `languages`, which must be
      // filled by now. No implied language and an unknown name both give null.
      const std::string* code = implied.empty() ? nullptr : find_code(languages, implied);
      if (code != nullptr) {
        languages_filter[region] = {*code};
        // The two maps differ: the filter keeps the whole code expression, while this one holds
        // only its literal start, for example "Pt" from "Pt(?:-BR)?".
        languages_implied[region] = {cut_language_code(*code)};
      } else {
        // The region still gets an entry, an empty one, so every default region can be found in
        // `languages_filter`. `languages_implied` has no entry for it.
        languages_filter[region] = {};
      }
    }
  }
  if (data.contains(VIDEO_ORDER_KEY)) video_order_default = data[VIDEO_ORDER_KEY].get<std::vector<std::string>>();
  // Without a "localDir" the conventional folder names are used.
  path_clone_list = pellix_location / local_dir(data, CLONE_LISTS_KEY, "clonelists");
  // Joining with an absolute path drops the left side, so a "localDir" may also name a folder
  // outside the program folder.
  path_metadata = pellix_location / local_dir(data, METADATA_KEY, "metadata");
  path_mia = pellix_location / local_dir(data, MIAS_KEY, "mias");
  path_ra = pellix_location / local_dir(data, RA_KEY, "retroachievements");
  path_quick_import.clear();

  // 4. Missing keys make clone matching less accurate.
  for (const std::string& key : program_data.check.missing_keys) {
    eprint("• The " + Font::b + key + Font::be + " key is missing from " + Font::b + CONFIG_FILE + Font::be +
               ". Clone matching won't be accurate.",
           "warning");
  }

  // 5. The pattern table, which the check has built from the same languages.
  regex = std::move(program_data.check.regex);

  // 6. Where the settings files are.
  fs::path user_config = input.user_config.empty() ? fs::path(user_config_name) : fs::path(input.user_config);
  // A relative path is taken from the program folder, not from the current directory; an absolute
  // one replaces it entirely.
  user_config_file = pellix_location / user_config;
  system_settings_path = (pellix_location / SYSTEM_SETTINGS_PATH).string();

  // 7. A first run creates the user settings file and the system settings folder.
  std::vector<std::string> language_names;
  for (const auto& [name, code] : languages) language_names.push_back(name);
  // Has to run before read_config, which reads the same file. The regions passed here don't have
  // the extra "United Kingdom" yet, as step 12 adds it later.
  generate_config(ConfigFileContents{.config_path = user_config_file,
                                     .languages = language_names,
                                     .regions = region_order_default,
                                     .video_standards = video_order_default,
                                     .system_config_path = system_settings_path,
                                     .first_run_gui = first_run_gui,
                                     .gui_run = input.gui_run});

  // 8.-9. The user settings.
  const SettingsDocument user = read_config(SettingsSchema::user, user_config_file, *this);
  // These are language names as the user wrote them; step 11 turns them into codes.
  std::vector<std::string> language_names_user = user.texts(USER_LANGUAGE_ORDER_KEY);
  region_order_user = user.texts(USER_REGION_ORDER_KEY);
  std::vector<std::string> localization_names_user = user.texts(USER_LOCALIZATION_ORDER_KEY);
  video_order_user = user.texts(USER_VIDEO_ORDER_KEY);
  // The prefix is read as a list of texts and joined without a separator, so several pieces form
  // one prefix.
  user_prefix = Text::join(user.texts(USER_LIST_PREFIX_KEY), "");
  user_suffix = Text::join(user.texts(USER_LIST_SUFFIX_KEY), "");
  user_gui_settings = user.entries(USER_GUI_SETTINGS_KEY);

  // 10. The languages implied by the user's regions.
  for (const std::string& region : region_order_user) {
    // A region that the program data doesn't know adds no language, and neither does one whose
    // filter entry is empty.
    auto filter = languages_filter.find(region);
    if (filter == languages_filter.end()) continue;
    region_order_languages_user.insert(region_order_languages_user.end(), filter->second.begin(), filter->second.end());
  }
  // Two regions that imply the same language have each added its code, so the repeats are removed.
  region_order_languages_user = without_repeats(region_order_languages_user);

  // 11. The language and localization orders as code patterns.
  if (language_names_user.empty()) {
    // Without languages of their own, users get those implied by their regions. The flag lets
    // later code tell this case from an order the user wrote.
    language_order_user = region_order_languages_user;
    languages_user_found = false;
  } else {
    languages_user_found = true;
    for (const std::string& name : language_names_user) {
      // A name that isn't in `languages` has no code and is left out of the order.
      if (const std::string* code = find_code(languages, name)) language_order_user.push_back(*code);
    }
  }
  // Unlike the languages, the localization order has no fallback to the regions: without names it
  // gains no codes.
  for (const std::string& name : localization_names_user) {
    if (const std::string* code = find_code(languages, name)) localization_order_user.push_back(*code);
  }

  // 12. "United Kingdom" stands beside "UK".
  insert_united_kingdom(region_order_user);
  if (std::find(region_order_default.begin(), region_order_default.end(), "UK") != region_order_default.end()) {
    // The added region needs the same map entries as "UK", or lookups under its name would find no
    // languages. The implied entry is copied only if "UK" has one, so no empty entry appears
    // there. All of this must precede step 13, whose pattern lists the default regions.
    insert_united_kingdom(region_order_default);
    languages_filter["United Kingdom"] = languages_filter["UK"];
    auto implied = languages_implied.find("UK");
    if (implied != languages_implied.end()) languages_implied["United Kingdom"] = implied->second;
  }

  // 13. The region-tag pattern.
  regex->region_order_default = std::make_shared<const Pattern>(region_pattern_text(region_order_default));

  // 14. Overrides, filters, the empty system fields and the run options.
  global_exclude = user.texts(USER_OVERRIDE_EXCLUDE_KEY);
  global_include = user.texts(USER_OVERRIDE_INCLUDE_KEY);
  global_filter = user.texts(USER_FILTER_KEY);
  sanitized_characters = SANITIZED_CHARACTERS;
  reserved_filenames = RESERVED_FILENAMES;
  // Moved last, because steps 2, 6 and 7 still read `input`, whose contents can't be relied on
  // after the move.
  user_input = std::move(input);
}

// ---------------------------------------------------------------------------------------------
// Debugging view

namespace {

std::string single_quoted(const std::string& text) { return "'" + text + "'"; }

// A plain entry and a map entry appear together as ['a', {'k': 'v'}]. An empty list gives the same
// text as an absent value.
std::string entries_text(const SettingsEntries& entries) {
  if (entries.empty()) return none_text();
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ", ";
    out += entries[i].is_map ? "{" + single_quoted(entries[i].key) + ": " + single_quoted(entries[i].value) + "}"
                             : single_quoted(entries[i].value);
  }
  return out + "]";
}

// An insertion-ordered list of pairs shown as the map it stands for.
std::string pairs_text(const OrderedPairs& pairs) {
  if (pairs.empty()) return none_text();
  std::string out = "{";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ", ";
    out += single_quoted(pairs[i].first) + ": " + single_quoted(pairs[i].second);
  }
  return out + "}";
}

// Turned into pairs so that format_value can print the rules as it prints other lists.
std::string rules_text(const std::vector<TagRule>& rules) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const TagRule& rule : rules) pairs.emplace_back(rule.text, rule.kind);
  return format_value(pairs);
}

std::string stats_text(const Stats& stats) {
  return "Stats(original_count=" + std::to_string(stats.original_count) +
         ", final_count=" + std::to_string(stats.final_count) + ", ...)";
}

std::string user_input_text(const UserInput& input) {
  std::vector<std::pair<std::string, std::string>> fields;
// #name turns the member's name into its label, so the two can't drift apart. A new member of
// UserInput shows up in the view only if it gets its own line here.
#define PELLIX_FIELD(name) fields.emplace_back(#name, format_detail::element_text(input.name))
  PELLIX_FIELD(input_file_name);
  PELLIX_FIELD(update);
  PELLIX_FIELD(no_1g1r);
  PELLIX_FIELD(filter_languages);
  PELLIX_FIELD(oldest);
  PELLIX_FIELD(retroachievements);
  PELLIX_FIELD(local_names);
  PELLIX_FIELD(region_bias);
  PELLIX_FIELD(legacy);
  PELLIX_FIELD(demote_unl);
  PELLIX_FIELD(modern);
  PELLIX_FIELD(compilations);
  PELLIX_FIELD(no_applications);
  PELLIX_FIELD(no_audio);
  PELLIX_FIELD(no_bad_dumps);
  PELLIX_FIELD(no_bios);
  PELLIX_FIELD(no_coverdiscs);
  PELLIX_FIELD(no_demos);
  PELLIX_FIELD(no_add_ons);
  PELLIX_FIELD(no_educational);
  PELLIX_FIELD(no_aftermarket);
  PELLIX_FIELD(no_games);
  PELLIX_FIELD(no_mia);
  PELLIX_FIELD(no_manuals);
  PELLIX_FIELD(no_multimedia);
  PELLIX_FIELD(no_bonus_discs);
  PELLIX_FIELD(no_pirate);
  PELLIX_FIELD(no_preproduction);
  PELLIX_FIELD(no_promotional);
  PELLIX_FIELD(no_unlicensed);
  PELLIX_FIELD(no_video);
  PELLIX_FIELD(clone_list);
  PELLIX_FIELD(user_config);
  PELLIX_FIELD(metadata);
  PELLIX_FIELD(mia);
  PELLIX_FIELD(ra);
  PELLIX_FIELD(no_overrides);
  PELLIX_FIELD(list_names);
  PELLIX_FIELD(report);
  PELLIX_FIELD(machine_not_game);
  PELLIX_FIELD(label_mia);
  PELLIX_FIELD(label_retro);
  PELLIX_FIELD(original_header);
  PELLIX_FIELD(output_folder_name);
  PELLIX_FIELD(user_output_folder);
  PELLIX_FIELD(output_region_split);
  PELLIX_FIELD(output_remove_dat);
  PELLIX_FIELD(replace);
  PELLIX_FIELD(reprocess_dat);
  PELLIX_FIELD(verbose);
  PELLIX_FIELD(warningpause);
  PELLIX_FIELD(single_cpu);
  PELLIX_FIELD(trace);
  PELLIX_FIELD(excludes);
  PELLIX_FIELD(dev_mode);
  PELLIX_FIELD(user_options);
  PELLIX_FIELD(user_clone_list_location);
  PELLIX_FIELD(user_clone_list_metadata_download_location);
  PELLIX_FIELD(user_metadata_location);
  PELLIX_FIELD(user_mia_location);
  PELLIX_FIELD(user_ra_location);
  PELLIX_FIELD(test);
  PELLIX_FIELD(gui_run);
  PELLIX_FIELD(offer_missing_data);
#undef PELLIX_FIELD
  std::string out = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += single_quoted(fields[i].first) + ": " + fields[i].second;
  }
  return out + "}";
}

// Shows each named pattern by its expression. An entry holds either one pattern, which may be null
// and then prints as None, or a tuple of patterns, whose members are used without a null test and
// so must be set.
std::string regex_text(const Regex* regex) {
  if (regex == nullptr) return none_text();
  std::string out = "{";
  bool first = true;
  for (const auto& [name, entry] : regex->fields()) {
    if (!first) out += ", ";
    first = false;
    out += single_quoted(name) + ": ";
    if (const PatternPtr* pattern = std::get_if<PatternPtr>(&entry)) {
      out += *pattern ? single_quoted((*pattern)->expression()) : std::string("None");
    } else if (const PatternTuple* const* tuple = std::get_if<const PatternTuple*>(&entry)) {
      std::vector<std::string> expressions;
      for (const PatternPtr& member : **tuple) expressions.push_back(member->expression());
      out += format_detail::element_text(expressions);
    }
  }
  // The region pattern is added by hand after the loop over fields(). `first` is still true if
  // that loop printed nothing, and then no comma may come before it.
  out += std::string(first ? "" : ", ") + "'region_order_default': " +
         (regex->region_order_default ? single_quoted(regex->region_order_default->expression()) : std::string("None"));
  return out + "}";
}

struct ViewRow {
  std::string name;
  std::string value;  // format_value text
  std::string type;   // the type name shown for long values
  std::string expanded;
};

// A new Config field appears in the view only when it gets a row here. The order of the rows in
// the code is free, as they are sorted by name at the end.
std::vector<ViewRow> view_rows(const Config& c) {
  auto row = [](std::string name, std::string value, std::string type, std::string expanded = {}) {
    // The full text defaults to the short one. The copy must be made before `value` is moved from
    // in the next statement.
    if (expanded.empty()) expanded = value;
    return ViewRow{std::move(name), std::move(value), std::move(type), std::move(expanded)};
  };
  auto path = [](const fs::path& p) { return format_value(p.string()); };
  std::vector<ViewRow> rows = {
      row("clone_list_metadata_download_location", format_value(c.clone_list_metadata_download_location), "str"),
      row("config_file", path(c.config_file), "path"),
      row("cpu_count", format_value(c.cpu_count), "int"),
      row("dat_file_tags", format_value(c.dat_file_tags), "list"),
      row("global_exclude", format_value(c.global_exclude), "list"),
      row("global_filter", format_value(c.global_filter), "list"),
      row("global_include", format_value(c.global_include), "list"),
      row("language_order_user", format_value(c.language_order_user), "list"),
      row("languages", pairs_text(c.languages), "dict"),
      row("languages_filter", format_value(c.languages_filter), "dict"),
      row("languages_implied", format_value(c.languages_implied), "dict"),
      row("languages_user_found", format_value(c.languages_user_found), "bool"),
      row("localization_order_user", format_value(c.localization_order_user), "list"),
      row("minimum_version", format_value(c.minimum_version), "str"),
      row("path_clone_list", path(c.path_clone_list), "path"),
      row("path_metadata", path(c.path_metadata), "path"),
      row("path_mia", path(c.path_mia), "path"),
      row("path_quick_import", path(c.path_quick_import), "path"),
      row("path_ra", path(c.path_ra), "path"),
      row("pellix_location", path(c.pellix_location), "path"),
      row("program_download_location", format_value(c.program_download_location), "str"),
      row("region_order_default", format_value(c.region_order_default), "list"),
      row("region_order_languages_user", format_value(c.region_order_languages_user), "list"),
      row("region_order_user", format_value(c.region_order_user), "list"),
      row("regex", c.regex ? std::string("Regex") : none_text(), "Regex", regex_text(c.regex.get())),
      row("reserved_filenames", format_value(c.reserved_filenames), "list"),
      row("sanitized_characters", format_value(c.sanitized_characters), "list"),
      row("stats", stats_text(c.stats), "Stats"),
      row("stdout_redirected", format_value(c.stdout_redirected), "bool"),
      row("system_clone_list", format_value(c.system_clone_list), "str"),
      row("system_exclude", entries_text(c.system_exclude), "list"),
      row("system_exclusions_options", entries_text(c.system_exclusions_options), "list"),
      row("system_filter", entries_text(c.system_filter), "list"),
      row("system_include", entries_text(c.system_include), "list"),
      row("system_language_order_user", entries_text(c.system_language_order_user), "list"),
      row("system_languages_user_found", format_value(c.system_languages_user_found), "bool"),
      row("system_localization_order_user", entries_text(c.system_localization_order_user), "list"),
      row("system_metadata_file", format_value(c.system_metadata_file), "str"),
      row("system_mia_file", format_value(c.system_mia_file), "str"),
      row("system_name", format_value(c.system_name), "str"),
      row("system_output", format_value(c.system_output), "str"),
      row("system_ra_file", format_value(c.system_ra_file), "str"),
      row("system_region_order_user", entries_text(c.system_region_order_user), "list"),
      row("system_settings_path", format_value(c.system_settings_path), "str"),
      row("system_user_path_settings", entries_text(c.system_user_path_settings), "list"),
      row("system_user_prefix", format_value(c.system_user_prefix), "str"),
      row("system_user_suffix", format_value(c.system_user_suffix), "str"),
      row("system_video_order_user", entries_text(c.system_video_order_user), "list"),
      row("tags_budget_editions", rules_text(c.tags_budget_editions), "list"),
      row("tags_demote_editions", rules_text(c.tags_demote_editions), "list"),
      row("tags_disc_rename", pairs_text(c.tags_disc_rename), "dict"),
      row("tags_ignore", rules_text(c.tags_ignore), "list"),
      row("tags_modern_editions", rules_text(c.tags_modern_editions), "list"),
      row("tags_promote_editions", rules_text(c.tags_promote_editions), "list"),
      row("user_config_file", path(c.user_config_file), "path"),
      row("user_gui_settings", entries_text(c.user_gui_settings), "list"),
      row("user_input", "UserInput", "UserInput", user_input_text(c.user_input)),
      row("user_prefix", format_value(c.user_prefix), "str"),
      row("user_suffix", format_value(c.user_suffix), "str"),
      row("version_ignore", format_value(c.version_ignore), "list"),
      row("video_order_default", format_value(c.video_order_default), "list"),
      row("video_order_user", format_value(c.video_order_user), "list"),
  };
  std::sort(rows.begin(), rows.end(), [](const ViewRow& a, const ViewRow& b) { return a.name < b.name; });
  return rows;
}

// The sizes count bytes. The two branch signs take three bytes each in UTF-8, so the last row
// still lines up with the others.
std::string view_table(const std::vector<ViewRow>& rows) {
  std::vector<std::pair<std::string, std::string>> cells;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string first = std::string(i + 1 == rows.size() ? "  └ ." : "  ├ .") + rows[i].name + ":";
    // A value of more than 80 bytes is replaced by its type name, for example "(...) " followed by
    // the text for list; its full text stays available through `expanded`.
    std::string second = rows[i].value.size() > 80 ? "(...) " + format_value(rows[i].type) : rows[i].value;
    longest = std::max({longest, first.size(), second.size()});
    cells.emplace_back(std::move(first), std::move(second));
  }
  // The test keeps the unsigned subtraction from wrapping around: a longest cell of 80 bytes gives
  // a width of 60, and one of 15 gives 0 instead of a huge number.
  const std::size_t width = longest > 20 ? longest - 20 : 0;
  std::string out = "\n  ○ Config object\n";
  for (const auto& [first, second] : cells) {
    std::string line = first;
    if (line.size() < width) line.append(width - line.size(), ' ');
    line += second;
    out += line + "\n";
  }
  return out;
}

}  // namespace

// Rows and table are made once, so the whole session shows the settings as they were at the call.
// Reading from `in` lets the caller choose where the answers come from. The result is the empty
// text however the loop ends.
std::string Config::debug_view(std::istream& in) const {
  const std::vector<ViewRow> rows = view_rows(*this);
  const std::string table = view_table(rows);
  eprint(table, PrintOptions{.wrap = false});
  std::string line;
  while (true) {
    eprint("\nEnter a dictionary key to expand (e.g. tags_disc_rename), q to continue, or hit enter to list: ",
           PrintOptions{.indent = 0, .end = "", .flush = true});
    // The end of the input counts like "q"; without that test a closed stream would make the loop
    // ask forever.
    if (!std::getline(in, line) || line == "q") break;
    if (line.empty()) {
      eprint(table, PrintOptions{.wrap = false});
      continue;
    }
    // The answer must be the exact field name, in the same case and without the dot and colon that
    // the table prints around it.
    auto found = std::find_if(rows.begin(), rows.end(), [&](const ViewRow& row) { return row.name == line; });
    if (found == rows.end()) {
      eprint("\nUnknown key \"" + line + "\".", PrintOptions{.wrap = false});
    } else {
      eprint("\n" + found->expanded, PrintOptions{.wrap = false});
    }
  }
  return "";
}
