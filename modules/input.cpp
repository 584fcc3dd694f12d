/*
 * Turns the command line into a filled UserInput, and builds the usage and help texts from the
 * same option table that drives the parsing. check_input runs the stages in order: ArgumentParser
 * sorts the words into a ParsedArguments by looking them up in option_specs, check_fixed_values
 * tests values against their allowed sets, conflicting options are refused, and then the fields
 * are filled and apply_rules settles what one setting implies for another. Refusals and help
 * requests leave by throwing ExitStatus: 2 for words the parser can't accept, 1 for later
 * refusals, 0 after help. Output folder creation comes after those checks, so a refused
 * combination leaves no folder behind.
 */
#include "modules/input.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"

namespace fs = std::filesystem;

namespace {

// How many words an option takes.
enum class Arity { none, one, words };

// One row of the option table. The string_view members don't own their text, so rows must be built
// from string literals or other text that lives as long as the table. help is an owned string
// because some entries are put together at run time from console codes and title kinds.
struct OptionSpec {
  std::vector<std::string_view> names;
  // Key under which the parser stores the option and by which check_input asks for it; the two
  // spellings must match exactly, since a mismatch reads as an option that was not given.
  std::string_view dest;
  Arity arity = Arity::none;
  std::string_view group;  // "general", "exclusions", "outputs", "debug", "system"
  // When false, the option is left out of the help text but is still accepted by the parser.
  bool listed = true;
  std::string_view placeholder;
  std::string help;  // with the "R|" marker: printed with exactly its own line breaks
};

// What the command line said, as written.
struct ParsedArguments {
  // Holds the dest of each option used, including those that take words, so has() works whatever
  // the arity.
  std::set<std::string, std::less<>> flags;
  std::map<std::string, std::string, std::less<>> values;  // one-word options; the last use counts
  std::map<std::string, std::vector<std::vector<std::string>>, std::less<>> word_lists;  // one entry per use
  // First word that is no option; later ones are reported as unrecognised. It can hold an empty
  // text, which is different from holding nothing.
  std::optional<std::string> input;

  bool has(std::string_view dest) const { return flags.contains(dest); }
  // Gives the same empty text for an option left out and for one given as "--name=". Use given()
  // where that difference matters, as check_fixed_values does for --output.
  std::string value(std::string_view dest) const { return given(dest).value_or(""); }
  // The value of a one-word option, or nothing when the option was not given.
  std::optional<std::string> given(std::string_view dest) const {
    const auto found = values.find(dest);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  // Null when the option was never used. Otherwise there is at least one use with at least one
  // word, because take_option refuses an empty list before storing it, so callers read
  // front().front() without a size check. The pointer is good as long as this object lives and is
  // not changed.
  const std::vector<std::vector<std::string>>* words(std::string_view dest) const {
    const auto found = word_lists.find(dest);
    return found == word_lists.end() ? nullptr : &found->second;
  }
};

// Builds one line per title kind, with the letter, a tab and the label, from the same list that
// check_fixed_values prints as choices, so help and error message agree.
std::string exclude_help() {
  std::string help =
      "R|Add the following single letter filters after the\n"
      "exclude option to exclude different title types:\n"
      "\n";
  for (const TitleKind& kind : title_kinds_by_letter()) {
    help += kind.letter;
    help += '\t';
    help += kind.label;
    help += '\n';
  }
  // Drops the line break after the last kind, as help_text ends the lines itself.
  help.pop_back();
  return help;
}

// Every option in help order. Built on first use, after the console codes are filled.
const std::vector<OptionSpec>& option_specs() {
  // A function-local static is built once, so the console codes are copied into the help strings
  // at the first call; changing the Font values later doesn't alter this text. Row addresses stay
  // fixed from then on, which lets find_option hand out pointers.
  static const std::vector<OptionSpec> option_specs_table = [] {
    const std::string& b = Font::b;
    const std::string& be = Font::be;
    // Row order is help order within a group. A new row needs a group that help_text has a section
    // for, or it is parsed but not printed: "system" has none. Blank lines between entries come
    // from the "\n\n" that ends most help texts.
    std::vector<OptionSpec> list = {
        {{"-h", "--help", "-?"}, "help", Arity::none, "general", false, "", ""},
        {{"-c"}, "c", Arity::none, "general", true, "", "R|Prefer titles with RetroAchievements.\n\n"},
        {{"-d"},
         "d",
         Arity::none,
         "general",
         true,
         "",
         "R|Disable 1G1R filtering. Clone lists are ignored, and each\n"
         "title is treated as unique. User settings and excludes are\n"
         "still respected. Useful if you want to keep everything\n"
         "from a specific set of regions and/or languages. Not\n"
         "compatible with -x.\n\n"},
        {{"-l"},
         "l",
         Arity::none,
         "general",
         true,
         "",
         "R|Filter by languages using a list. If a title doesn't\n"
         "support any of the languages on the list, it's removed\n"
         "(see " +
             b + "config/user-config.yaml" + be + ").\n\n"},
        {{"-n"},
         "n",
         Arity::none,
         "general",
         true,
         "",
         "R|Use local names for titles if available. For example,\n"
         "シャイニング·フォースⅡ 『古の封印』 instead of\n"
         "Shining Force II - Inishie no Fuuin\n"
         "(see " +
             b + "config/user-config.yaml" + be + ").\n\n"},
        {{"-o"},
         "o",
         Arity::none,
         "general",
         true,
         "",
         "R|Prefer oldest production versions instead of newest.\n"
         "Useful for speedrunners and those concerned about censorship,\n"
         "who often want unpatched versions of games.\n\n"},
        {{"-r"},
         "r",
         Arity::none,
         "general",
         true,
         "",
         "R|Prefer regions over languages. By default, if a title\n"
         "from a higher priority region doesn't support your\n"
         "preferred languages but a lower priority region does,\n"
         "Pellix selects the latter. This option disables this\n"
         "behavior, forcing strict adherence to region priority\n"
         "regardless of language support. This option also\n"
         "overrides similar behavior in superset selection, which\n"
         "means you might get a title that was released in your\n"
         "preferred region that has less content, instead of one\n"
         "that was released in another region that contains more\n"
         "content and supports your preferred languages.\n\n"},
        {{"-y"},
         "y",
         Arity::none,
         "general",
         true,
         "",
         "R|Prefer licensed versions over unlicensed, aftermarket,\n"
         "or pirate titles. This might select titles with lower\n"
         "priority regions or languages, or with less features.\n\n"},
        {{"-z"},
         "z",
         Arity::none,
         "general",
         true,
         "",
         "R|Prefer titles ripped from modern rereleases over original\n"
         "system releases, such as those found in Virtual Console\n"
         "(ripped titles might not work in emulators).\n\n"},
        {{"--compilations"},
         "compilations",
         Arity::one,
         "general",
         true,
         "",
         "R|How compilations should be handled. By default, Pellix chooses\n"
         "individual titles most of the time. It only chooses compilations\n"
         "when they have a higher region, language, or clone list priority,\n"
         "or contain unique titles. When choosing a compilation for unique\n"
         "titles, if other titles in the compilation have individual\n"
         "equivalents, the individual titles are also included, leading to\n"
         "some title duplication.\n"
         "\n"
         "To change this behavior, use this flag and add one of the\n"
         "following single letters afterwards to select a mode:\n"
         "\n"
         "i\tAlways prefer individual titles. Choose individual titles\n"
         " \tregardless of region, language, and clone list priorities,\n"
         " \tand discard compilations unless they contain unique games.\n"
         " \tYou're likely to prefer this mode if you use ROM hacks or\n"
         " \tRetroAchievements. When choosing a compilation for unique\n"
         " \ttitles, if other titles in the compilation have individual\n"
         " \tequivalents, the individual titles are also included, leading\n"
         " \tto some title duplication.\n"
         "\n"
         "k\tKeep individual titles and compilations. Ignores the\n"
         " \trelationship between individual titles and compilations, meaning\n"
         " \tindividual titles are only compared against other individual\n"
         " \ttitles, and compilations against other compilations. This option\n"
         " \thas the most title duplication.\n"
         "\n"
         "o\t" +
             b + "(Beta)" + be +
             " Optimize for the least possible title duplication. Not\n"
             " \trecommended. While this mode can save disk space, it can be hard\n"
             " \tto tell what compilations contain based on their filename. This\n"
             " \tmode might not choose the optimal solution when supersets or\n"
             " \tclone list priorities are involved.\n\n"},
        {{"--nooverrides"},
         "nooverrides",
         Arity::none,
         "general",
         true,
         "",
         "R|Don't load global and system overrides."},
        {{"-q"}, "q", Arity::none, "general", false, "", ""},
        {{"--test"}, "test", Arity::none, "general", false, "", ""},
        {{"--exclude"}, "exclude", Arity::words, "exclusions", true, "", exclude_help()},
        {{"--labelmia"},
         "labelmia",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Mark files as MIA with an mia=\"yes\" attribute. Don't use this if you're \n"
         "a DATVault subscriber.\n\n"},
        {{"--labelretro"},
         "labelretro",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Mark titles with a retroachievements=\"yes\" attribute.\n\n"},
        {{"--listnames"},
         "listnames",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Also output a TXT file of just the kept title names. See\n" + b + "config/user-config.yaml" + be +
             " to add a prefix and/or suffix\n"
             "to each line.\n\n"},
        {{"--machine"},
         "machine",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Export each title node to the output DAT file using the MAME\n"
         "standard of <machine> instead of <game>.\n\n"},
        {{"--originalheader"},
         "originalheader",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Use the original input DAT headers in output DAT files.\n"
         "Useful if you want to load Pellix DATs as an update\n"
         "to original Redump and No-Intro DATs already in CLRMAMEPro.\n\n"},
        {{"--output"},
         "output",
         Arity::one,
         "outputs",
         true,
         "<folder>",
         "R|Set an output folder where the new 1G1R DAT/s will be\n"
         "created.\n"
         "\n"
         "Not compatible with --replace.\n\n"},
        {{"--regionsplit"},
         "regionsplit",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Split the result into multiple DATs based on region. Use \n"
         "with -d to only split by region with no 1G1R processing.\n"
         "\n"
         "Not compatible with --legacy.\n\n"},
        {{"--removesdat"},
         "removesdat",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Also output DAT files containing titles that were\n"
         "removed from 1G1R DAT files.\n\n"},
        {{"--replace"},
         "replace",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Replace input DAT files with Pellix versions. Only use this if\n"
         "you can recover the original DAT files from elsewhere. Useful\n"
         "for RomVault or DatVault users operating directly on their\n"
         "DatRoot files.\n"
         "\n"
         "Not compatible with --output.\n\n"},
        {{"--report"},
         "report",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Also output a report of the titles that have been kept,\n"
         "removed, and set as clones.\n\n"},
        {{"--reprocess"},
         "reprocess",
         Arity::none,
         "outputs",
         true,
         "",
         "R|Let DAT files be processed even if Pellix has already\n"
         "processed them."},
        {{"--config"},
         "config",
         Arity::one,
         "debug",
         true,
         "<file>",
         "R|Set a custom user config file to use instead of the\n"
         "default.\n\n"},
        {{"--clonelist"},
         "clonelist",
         Arity::one,
         "debug",
         true,
         "<file>",
         "R|Set a custom clone list to use instead of the default.\n"
         "Useful if you want to use your own, or if Redump or\n"
         "No-Intro renames their DAT, and the clone list isn't\n"
         "automatically detected anymore. Often used together with\n"
         "--metadata, --mia, and --ra.\n\n"},
        {{"--legacy"},
         "legacy",
         Arity::none,
         "debug",
         true,
         "",
         "R|Output DAT files in legacy parent/clone format.\n"
         "\n"
         "Not compatible with -d.\n\n"},
        {{"--metadata"},
         "metadata",
         Arity::one,
         "debug",
         true,
         "<file>",
         "R|Set a custom metadata file to use instead of the default.\n"
         "Useful if you want to use your own, or if Redump or\n"
         "No-Intro renames their DAT, and the metadata file isn't\n"
         "automatically detected anymore. Often used together with\n"
         "--clonelist, --mia, and --ra.\n\n"},
        {{"--mia"},
         "mia",
         Arity::one,
         "debug",
         true,
         "<file>",
         "R|Set a custom MIA file to use instead of the default.\n"
         "Useful if you want to use your own, or if Redump or\n"
         "No-Intro renames their DAT, and the MIA file isn't\n"
         "automatically detected anymore. Often used together with\n"
         "--clonelist, --metadata, and --ra.\n\n"},
        {{"--ra"},
         "ra",
         Arity::one,
         "debug",
         true,
         "<file>",
         "R|Set a custom RetroAchievements file to use instead of the\n"
         "default. Useful if you want to use your own, or if Redump or\n"
         "No-Intro renames their DAT, and the RetroAchievements file\n"
         " isn't automatically detected anymore. Often used together\n"
         "with --clonelist, --metadata, and --mia.\n\n"},
        {{"--singlecpu"}, "singlecpu", Arity::none, "debug", true, "", "R|Disable multiprocessor usage.\n\n"},
        {{"--trace"},
         "trace",
         Arity::words,
         "debug",
         true,
         "",
         "R|Trace a title through the Pellix process for debugging.\n"
         "To function properly, this disables using multiple\n"
         "processors during parent selection.\n"
         "\n"
         "Usage: --trace \"regex of titles to trace\"\n\n"},
        {{"--warnings"},
         "warnings",
         Arity::none,
         "debug",
         true,
         "",
         "R|Report clone list warnings during processing.\n\n"},
        {{"--warningpause"},
         "warningpause",
         Arity::none,
         "debug",
         true,
         "",
         "R|Pause when a clone list warning is found. Useful when\n"
         "batch processing DATS.\n\n"},
        {{"--update"}, "update", Arity::none, "system", false, "", ""},
    };
    return list;
  }();
  return option_specs_table;
}

// The input path has no option name, so it has no row in the table and help_text prints it
// separately. These strings are filled at program start, so they must stay free of console codes,
// which are filled later.
const std::string INPUT_PLACEHOLDER = "<input DAT/folder>";
const std::string INPUT_HELP =
    "R|The path to the DAT file, or folder of DAT files you\n"
    "want to process.";

// Matches the full name exactly: "--out" doesn't find --output, and "--output=x" must be cut at
// the equals sign by the caller first. Alternative names such as -h and --help lead to the same
// row. Returns null for an unknown name.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& option_spec : option_specs()) {
    if (std::find(option_spec.names.begin(), option_spec.names.end(), name) != option_spec.names.end())
      return &option_spec;
  }
  return nullptr;
}

// Expects a word that starts with a dash; the first character is dropped without being looked at,
// and an empty word would make substr throw. One dot is allowed and at least one digit is needed,
// so "-1.2.3" and "-." are not numbers.
bool is_negative_number(std::string_view arg) {
  // "-5" or "-.5" or "-1.5": read as values, as no option of this program looks like a number.
  std::string_view rest = arg.substr(1);
  if (rest.empty()) return false;
  bool digits = false, dot = false;
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Whether a word stands for an option (known or not) rather than a value.
bool looks_like_option(std::string_view arg) {
  // An empty word and a lone dash count as values. The bare "--" gets through all the tests below
  // and returns true, which is how parse comes to see it as the end-of-options mark.
  if (arg.size() < 2 || arg[0] != '-') return false;
  if (find_option(arg) != nullptr) return true;
  // Must come before the test for spaces: "--output=My Folder" contains one, yet is an option
  // because the part before the equals sign is a known name.
  if (arg.starts_with("--")) {
    const std::size_t equals = arg.find('=');
    if (equals != std::string_view::npos && find_option(arg.substr(0, equals)) != nullptr) return true;
  }
  if (is_negative_number(arg)) return false;
  // A word with a dash and a space that matched no known option is taken as a value, so a file
  // called "-my file.dat" can be given as input. Without the space, "-myfile.dat" counts as an
  // option.
  if (arg.find(' ') != std::string_view::npos) return false;
  return true;
}

// Refusals of the parser itself: usage and message on standard error, status 2.
[[noreturn]] void parser_error(std::string_view program, std::string_view message) {
  // usage_text ends with a line break, so the error message starts on a line of its own.
  write_text(2, usage_text(program) + std::string(program) + ": error: " + std::string(message) + "\n");
  throw ExitStatus{2};
}

// Reached from the middle of parsing, so words after the help option are not looked at. If the
// text can't be written, for example to a closed pipe, the status is 1 instead of 0.
[[noreturn]] void print_help(std::string_view program) {
  try {
    write_standard_output(help_text(program));
  } catch (const std::system_error& error) {
    eprint(error_line(error.what()) + "\n", "error");
    throw ExitStatus{1};
  }
  throw ExitStatus{0};
}

// Joins the names in table order, giving "-h/--help/-?" for help. Both the error messages and the
// help entries use this form.
std::string display_name(const OptionSpec& option_spec) {
  std::string name;
  for (std::string_view option : option_spec.names) {
    if (!name.empty()) name += "/";
    name += option;
  }
  return name;
}

// Walks the words once from left to right. parse moves the result out and leaves position_ at the
// end, so an object serves for one call. The words passed in must not include the program name, or
// it would be taken as the input path.
class ArgumentParser {
 public:
  ArgumentParser(std::string program, std::vector<std::string> args)
      : program_(std::move(program)), args_(std::move(args)) {}

  ParsedArguments parse() {
    // Unknown words are collected and reported together after the loop, while a missing or
    // unwanted value stops parsing at once. A help option later on the line therefore still prints
    // help, even after an unknown word.
    std::vector<std::string> unrecognised;
    bool only_values = false;
    while (position_ < args_.size()) {
      const std::string arg = args_[position_++];
      // Once "--" has been seen, words are no longer tested, so a path that starts with a dash can
      // follow it. A second "--" is then an ordinary word.
      if (only_values || !looks_like_option(arg)) {
        add_positional(arg, unrecognised);
        continue;
      }
      if (arg == "--") {
        only_values = true;
        continue;
      }
      // The whole word is tried first. What is left after this is either "--name=value", an
      // unknown long name, or a group of short flags.
      if (const OptionSpec* option_spec = find_option(arg)) {
        take_option(*option_spec, std::nullopt);
        continue;
      }
      if (arg.starts_with("--")) {
        // Splits at the first equals sign, so "--output=a=b" gives the value "a=b". "--output="
        // attaches an empty value, which take_option treats as given.
        const std::size_t equals = arg.find('=');
        const OptionSpec* option_spec = equals == std::string::npos ? nullptr : find_option(arg.substr(0, equals));
        if (option_spec != nullptr) {
          take_option(*option_spec, arg.substr(equals + 1));
        } else {
          unrecognised.push_back(arg);
        }
        continue;
      }
      // Here the word has one dash and at least one more character, because shorter words and
      // those with two dashes were dealt with above.
      take_short_flags(arg, unrecognised);
    }
    if (!unrecognised.empty()) parser_error(program_, "unrecognized arguments: " + Text::join(unrecognised, " "));
    return std::move(parsed_);
  }

 private:
  void add_positional(const std::string& arg, std::vector<std::string>& unrecognised) {
    // Tests whether an input is present, not whether it has text: after an empty first word, a
    // second one is still unrecognised.
    if (parsed_.input) {
      unrecognised.push_back(arg);
    } else {
      parsed_.input = arg;
    }
  }

  // Single-letter flags written together behind one dash, such as -dy.
  void take_short_flags(const std::string& arg, std::vector<std::string>& unrecognised) {
    // Flags are gathered first and applied after the whole word has been checked. In "-dh"
    // followed by a bad letter, the error is reported and help is not printed.
    std::vector<const OptionSpec*> flags;
    for (std::size_t n = 1; n < arg.size(); ++n) {
      const OptionSpec* option_spec = find_option(std::string{'-', arg[n]});
      if (option_spec == nullptr || option_spec->arity != Arity::none) {
        // A bad first letter makes the whole word unknown. A bad later letter is read as a value
        // attached to the first flag: "-dyx" stops at n = 3 and reports that -d ignored the
        // explicit argument 'x'. flags can't be empty in that case, since the letter at n = 1 was
        // accepted.
        if (n == 1) {
          unrecognised.push_back(arg);
        } else {
          parser_error(program_, "argument " + display_name(*flags.front()) + ": ignored explicit argument '" +
                                     arg.substr(n) + "'");
        }
        return;
      }
      flags.push_back(option_spec);
    }
    for (const OptionSpec* option_spec : flags) take_option(*option_spec, std::nullopt);
  }

  // attached is the text after an equals sign. No value means the option was written without one,
  // and an empty string means "--name=", so the two must be kept apart.
  void take_option(const OptionSpec& option_spec, const std::optional<std::string>& attached) {
    const std::string name = display_name(option_spec);
    switch (option_spec.arity) {
      case Arity::none:
        if (attached) parser_error(program_, "argument " + name + ": ignored explicit argument '" + *attached + "'");
        // Help acts here and does not return, so nothing is stored for it.
        if (option_spec.dest == "help") print_help(program_);
        parsed_.flags.insert(std::string(option_spec.dest));
        return;
      case Arity::one: {
        std::string value;
        if (attached) {
          // An attached value is taken as it stands, even if it begins with a dash. A separate
          // next word is refused when it looks like an option, so "--output --replace" reports a
          // missing value instead of using "--replace" as the folder.
          value = *attached;
        } else if (position_ < args_.size() && !looks_like_option(args_[position_])) {
          value = args_[position_++];
        } else {
          parser_error(program_, "argument " + name + ": expected one argument");
        }
        parsed_.flags.insert(std::string(option_spec.dest));
        // The mode is kept as a word list, which changes what a repeat means. With "--compilations
        // i --compilations k" check_input reads the first use and gets i, while "--output a
        // --output b" overwrites the earlier value and gives b.
        if (option_spec.dest == "compilations") {
          parsed_.word_lists[std::string(option_spec.dest)].push_back({value});
        } else {
          parsed_.values[std::string(option_spec.dest)] = value;
        }
        return;
      }
      case Arity::words: {
        std::vector<std::string> words;
        // With an equals sign the option takes that one value and nothing more, so in "--exclude=a
        // in.dat" the second word remains free to be the input.
        if (attached) {
          words.push_back(*attached);
        } else {
          // Every following word up to the next option, so a path after --trace becomes a word.
          while (position_ < args_.size() && args_[position_] != "--" && !looks_like_option(args_[position_])) {
            words.push_back(args_[position_++]);
          }
        }
        // This check is what lets readers of word_lists take the first word without testing for
        // it. A word that is itself empty still counts as one.
        if (words.empty()) parser_error(program_, "argument " + name + ": expected at least one argument");
        parsed_.flags.insert(std::string(option_spec.dest));
        parsed_.word_lists[std::string(option_spec.dest)].push_back(std::move(words));
        return;
      }
    }
  }

  std::string program_;
  std::vector<std::string> args_;
  // Index of the next unread word. parse and take_option both move it on, so a word used as a
  // value is not seen again as an option or input.
  std::size_t position_ = 0;
  ParsedArguments parsed_;
};

std::string quoted_bold(std::string_view path) { return "\"" + Font::b + std::string(path) + Font::be + "\""; }

// Takes its own copy, so the caller's list keeps its order. The result doesn't depend on the order
// in which the letters were typed.
std::string sorted_joined(std::vector<std::string> pieces) {
  std::sort(pieces.begin(), pieces.end(),
            [](const std::string& left, const std::string& right) { return letter_order(left, right); });
  // unique removes equal neighbours, so it relies on the sort having brought repeats together.
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return Text::join(pieces, "");
}

std::string runtime_version() {
  // Clang has to be tested before GCC because it defines __GNUC__ as well. The standard library is
  // found separately, since Clang can be used with either of the two named below.
  std::string version;
#if defined(__clang__)
  version = "Clang " __clang_version__;
#elif defined(__GNUC__)
  version = "GCC " __VERSION__;
#elif defined(_MSC_VER)
  version = "MSVC " + std::to_string(_MSC_VER);
#endif
#if defined(__GLIBCXX__)
  version += ", libstdc++ " + std::to_string(__GLIBCXX__);
#elif defined(_LIBCPP_VERSION)
  version += ", libc++ " + std::to_string(_LIBCPP_VERSION);
#endif
  version += ", C++ " + std::to_string(__cplusplus);
  return version;
}

// Refuses, as the parser refuses an unknown option, the values that count of the options with a
// fixed set of values: exclusion letters that name no title kind (they would exclude nothing and
// still enter the output file names) and a compilations mode the selection stages don't know
// (which would run the default mode). Only the first character names the mode: "keep" is k.
// Refuses an empty output folder too.
void check_fixed_values(std::string_view program, const ParsedArguments& parsed) {
  // An empty folder would be no --output at all, and the DATs would go where none was asked for.
  if (const std::optional<std::string> output = parsed.given("output"); output && output->empty()) {
    parser_error(program, "argument --output: expected a folder, not an empty text");
  }
  // Looks at the first word of the first use, the same one that check_input later reads; the two
  // places must change together.
  if (const auto* uses = parsed.words("exclude")) {
    std::vector<std::string> unknown;
    // Works on whole code points, so a letter outside ASCII is reported as one character and not
    // as separate bytes.
    for (const char32_t character : unknown_title_letters(uses->front().front()))
      unknown.push_back("'" + Text::printable(Text::encode(std::u32string(1, character))) + "'");
    if (!unknown.empty()) {
      std::string known;
      for (const TitleKind& kind : title_kinds_by_letter()) {
        if (!known.empty()) known += ", ";
        known += kind.letter;
      }
      parser_error(program, "argument --exclude: unknown " + std::string(unknown.size() == 1 ? "letter " : "letters ") +
                                Text::join(unknown, ", ") + " (choose from " + known + ")");
    }
  }
  if (const auto* uses = parsed.words("compilations")) {
    const std::string& word = uses->front().front();
    // An empty mode passes, and check_input then leaves the compilations setting at its initial
    // value.
    const std::u32string mode = Text::decode(word).substr(0, 1);
    if (!mode.empty() && !is_compilations_mode(Text::encode(mode))) {
      parser_error(program,
                   "argument --compilations: unknown mode '" + Text::printable(word) + "' (choose from i, k, o)");
    }
  }
}

// Ends the run for options that are valid alone but can't be combined. It prints no usage text and
// uses status 1, where parser_error uses 2.
[[noreturn]] void refuse(std::string_view message) {
  eprint(message, "warning");
  throw ExitStatus{1};
}

}  // namespace

// Expects trace and gui_run to be set already. It reads nothing but fields of the object, so it
// doesn't matter how they were filled, and running it twice gives the same settings.
void UserInput::apply_rules() {
  if (no_mia) label_mia = true;
  if (retroachievements) label_retro = true;
  if (!trace.empty()) {
    // The check works on a local list, so the trace field keeps the text the user wrote.
    std::vector<std::string> expressions = {trace};
    regex_test(expressions, "", "trace", gui_run);
    // Tracing forces one processor. asks_for_one_thread reaches the same answer from the raw
    // words, so a change to this rule belongs in both places.
    single_cpu = true;
  }
}

// An option not given returns an empty text in silence. A given path that is no regular file
// returns the same empty text after a warning, so a mistyped name doesn't stop the run. Callers
// can't tell the two cases apart from the result.
std::string validate_user_file(const std::optional<std::string>& path, std::string_view kind) {
  if (!path) return "";
  std::error_code error;
  // The error_code form returns false for a path that can't be examined, so it takes the warning
  // path below instead of throwing.
  if (!path->empty() && fs::is_regular_file(*path, error)) {
    eprint("• Custom " + std::string(kind) + " found: " + quoted_bold(*path) + ".");
    return *path;
  }
  eprint("• Can't find the specified " + std::string(kind) + ": " + quoted_bold(*path) + ". Ignoring...", "warning");
  return "";
}

// Falls back to a fixed name when the program name is null or empty, or when the path ends in a
// separator and so has no file name. "bin/pellix" gives "pellix", and an extension is kept.
std::string program_name(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "pellix";
  const std::string name = fs::path(argv0).filename().string();
  return name.empty() ? std::string("pellix") : name;
}

std::string description_text() {
  return "Filters DAT files from Redump (" + Font::u + "http://redump.org" + Font::ue + ") and No-Intro (" + Font::u +
         "https://no-intro.org" + Font::ue +
         ") to remove titles you don't want. A new DAT file is automatically generated, the originalfile isn't "
         "altered.";
}

std::string bare_usage_text(std::string_view program_name) {
  const std::string program(program_name);
  return "\nUsage: " + program + " <input DAT/folder> <options>\n\nOR to download updated clone lists:\n\n" + program +
         " --update\n\nType " + Font::b + program + " -h" + Font::be + " for all options\n";
}

void print_bare_usage(std::string_view program_name) {
  eprint(description_text(), PrintOptions{.indent = 0});
  // The text brings its own line breaks, so wrapping is switched off to keep them.
  eprint(bare_usage_text(program_name), PrintOptions{.wrap = false});
}

// Holds no console codes, unlike bare_usage_text, since parser_error and help_text put it into
// text that they write out directly.
std::string usage_text(std::string_view program_name) {
  const std::string program(program_name);
  return "usage:\n\n" + program + " <input DAT/folder> <options>\n\nOR to download updated clone lists:\n\n" + program +
         " --update\n";
}

// Lays out two columns: names from the third character, help from column 24. The text is put
// together with generous blank lines, and the surplus is removed in one pass at the end.
std::string help_text(std::string_view program_name) {
  constexpr std::size_t HELP_COLUMN = 24;
  constexpr std::size_t HELP_WIDTH = 70;
  const auto entry = [&](const std::string& invocation, std::string_view help) {
    std::string out = "  " + invocation;
    const std::vector<std::string> lines = SmartFormatter::split_lines(help, HELP_WIDTH);
    bool first = true;
    if (out.size() + 2 > HELP_COLUMN) {
      out += "\n";
      first = false;
    }
    for (const std::string& line : lines) {
      if (first) {
        out += std::string(HELP_COLUMN - out.size(), ' ') + line + "\n";
        first = false;
      } else if (line.empty()) {
        // Empty lines get no indent. The final pass recognises blank lines by line breaks that
        // directly follow each other, so spaces here would hide them.
        out += "\n";
      } else {
        out += std::string(HELP_COLUMN, ' ') + line + "\n";
      }
    }
    // Reached when there were no help lines, to end the line that holds the names.
    if (first) out += "\n";
    return out;
  };

  std::string text = usage_text(program_name) + "\n";
  text += "positional arguments:\n" + entry(INPUT_PLACEHOLDER, INPUT_HELP) + "\n";
  // Pairs the group key in the table with the heading to print. The order here is the order of the
  // sections.
  const std::vector<std::pair<std::string_view, std::string_view>> sections = {
      {"general", "options"}, {"exclusions", "exclusions"}, {"outputs", "outputs"}, {"debug", "debug"}};
  for (const auto& [group, title] : sections) {
    std::string body;
    for (const OptionSpec& option_spec : option_specs()) {
      if (option_spec.group != group || !option_spec.listed) continue;
      std::string invocation = display_name(option_spec);
      if (!option_spec.placeholder.empty()) invocation += " " + std::string(option_spec.placeholder);
      body += entry(invocation, option_spec.help);
    }
    // A group with nothing listed gets no heading.
    if (body.empty()) continue;
    text += std::string(title) + ":\n" + body + "\n";
  }
  // One empty line between entries and sections, none at the end.
  std::string collapsed;
  // Drops a line break when two already stand at the end, so "a\n\n\n\nb" becomes "a\n\nb".
  for (char c : text) {
    if (c == '\n' && collapsed.size() >= 2 && collapsed.ends_with("\n\n")) continue;
    collapsed += c;
  }
  while (collapsed.ends_with("\n\n")) collapsed.pop_back();
  return collapsed;
}

// Gives a quick answer from the raw words without parsing, so it neither prints nor refuses. It
// doesn't check whether a word is really an option: "--trace" after "--", or standing where a
// value belongs, also gives true. Errors on the command line are left for check_input to report.
bool asks_for_one_thread(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i] != nullptr ? argv[i] : "";
    // Cuts "--trace=Foo" down to "--trace" so that the table finds it. Without an equals sign find
    // returns npos, and substr then keeps the whole word. Grouped short flags need no handling,
    // since the two options looked for have long names alone.
    if (word.starts_with("--")) word = word.substr(0, word.find('='));
    const OptionSpec* option_spec = find_option(word);
    if (option_spec != nullptr && (option_spec->dest == "singlecpu" || option_spec->dest == "trace")) return true;
  }
  return false;
}

UserInput check_input(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Null entries become empty words instead of being skipped, so the positions stay as they were
  // and the program name remains first.
  for (int n = 0; n < argc; ++n) args.emplace_back(argv[n] == nullptr ? "" : argv[n]);
  return check_input(args);
}

// Expects the program name as the first word; an empty list is accepted and gives the default
// name. Throws ExitStatus when the run must end here.
UserInput check_input(const std::vector<std::string>& args) {
  const std::string program = program_name(args.empty() ? nullptr : args[0].c_str());
  const ParsedArguments parsed =
      ArgumentParser(program, std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end())).parse();

  check_fixed_values(program, parsed);

  const std::string output = parsed.value("output");
  // check_fixed_values has already refused an empty --output, so an empty text here means the
  // option was not given.
  const bool output_given = !output.empty();

  // Refusals, judged on the options as written.
  if (parsed.has("legacy") && parsed.has("d")) refuse("• -d and --legacy modes can't be used together. Exiting...");
  if (parsed.has("legacy") && parsed.has("regionsplit")) {
    refuse("• --regionsplit and --legacy modes can't be used together. Exiting...");
  }
  if (parsed.has("replace") && output_given) refuse("• --replace and --output can't be used together. Exiting...");
  // An empty input names no DAT; read as a path, it would be the working folder.
  if ((!parsed.input || parsed.input->empty()) && !parsed.has("update")) {
    eprint("• Unless you're updating clone lists, you must specify an input DAT or folder.", "warning");
    eprint("\nUsage: " + program + " <input DAT/folder> <options>\n\nType " + Font::b + program + " -h" + Font::be +
               " for all options\n",
           PrintOptions{.wrap = false});
    throw ExitStatus{1};
  }

  UserInput input;
  // Every option that the settings files keep as a word is also the command line's option.
  for (const RunOption& run_option : RUN_OPTIONS) input.*run_option.field = parsed.has(run_option.word);
  input.filter_languages = parsed.has("l");
  input.local_names = parsed.has("n");
  input.test = parsed.has("test");

  std::error_code error;
  // The file is looked for in the working folder, so the mode depends on where the program is
  // started. -q turns it off even when the file is there.
  input.dev_mode = fs::is_regular_file(".dev", error) && !parsed.has("q");
  if (input.dev_mode) {
    // Test mode takes precedence: with both active, verbose output and pausing on warnings are not
    // forced on.
    if (!input.test) {
      input.verbose = true;
      input.warningpause = true;
      eprint("• " + Font::b + "Operating in dev mode" + Font::be, "warning");
    }
    eprint();
  }
  if (input.test) {
    eprint("• " + Font::b + "Operating in test mode" + Font::be, "warning");
    eprint("  " + Font::b + "Runtime: " + runtime_version() + Font::be, "warning");
  }
  // Must come after the loop over RUN_OPTIONS, which sets fields from the command line, and before
  // the option letters are collected. With "--test -q" legacy stays as the user gave it.
  if (input.dev_mode || (input.test && !parsed.has("q"))) input.legacy = true;

  std::string input_path = parsed.input.value_or("");
#ifdef _WIN32
  // A quoted folder that ends in a backslash reaches the program with a stray quote at its end.
  if (const std::size_t quote = input_path.find('"'); quote != std::string::npos) input_path.erase(quote);
#endif

  if (output_given) {
    // Checked before the existence test below, which would accept a file as an existing path.
    if (fs::is_regular_file(output, error)) {
      eprint("Can't output to " + Font::b + "\"" + output + "\"" + Font::be + ", as it's a file, not a folder.\n",
             PrintOptions{.level = "error", .indent = 0});
      throw ExitStatus{1};
    }
    if (!fs::exists(output, error)) {
      eprint("• Creating folder \"" + Font::b + output + Font::be + "\"");
      // Creates missing parent folders too. This form throws a filesystem error when it fails,
      // unlike the checks around it, which use an error code.
      fs::create_directories(output);
    }
  }

  // From here on an empty text stands for both a file not given and one not found.
  const std::string clone_list = validate_user_file(parsed.given("clonelist"), "clone list");
  const std::string metadata = validate_user_file(parsed.given("metadata"), "metadata file");
  const std::string mia = validate_user_file(parsed.given("mia"), "MIA file");
  const std::string ra = validate_user_file(parsed.given("ra"), "RetroAchievements file");

  // The legacy letter counts for a forced legacy output too.
  std::vector<std::string> option_letters;
  for (const RunOption& run_option : RUN_OPTIONS) {
    if (run_option.letter != '\0' && input.*run_option.field) option_letters.emplace_back(1, run_option.letter);
  }
  // These two fields are set outside the loop over RUN_OPTIONS, so their letters are added by
  // hand.
  if (input.filter_languages) option_letters.emplace_back("l");
  if (input.local_names) option_letters.emplace_back("n");
  // Counts when the file was really found; a wrong path leaves ra empty and adds no letters.
  if (!ra.empty()) option_letters.emplace_back("ra");
  const std::string letters = sorted_joined(option_letters);
  // The leading space and brackets are part of the value, so it can be appended directly: -n alone
  // gives " (-n)", and no letters give an empty text.
  input.user_options = letters.empty() ? std::string() : " (-" + letters + ")";

  if (const auto* uses = parsed.words("exclude")) {
    const std::u32string first_word = Text::decode(uses->front().front());
    std::vector<std::string> characters;
    for (char32_t character : first_word) {
      characters.push_back(Text::encode(std::u32string(1, character)));
      // Each title kind points to the UserInput field it controls, so a new kind needs no change
      // here. A letter typed twice sets the same field again and appears once in excludes.
      if (const TitleKind* kind = find_title_kind(character)) input.*kind->field = true;
    }
    input.excludes = sorted_joined(characters);
  }

  if (const auto* uses = parsed.words("compilations")) {
    const std::u32string first_word = Text::decode(uses->front().front());
    // Keeps one whole character, so "keep" is stored as "k". An empty word leaves the initial
    // value in place.
    if (!first_word.empty()) input.compilations = Text::encode(first_word.substr(0, 1));
  }

  if (parsed.has("config")) {
    // Made absolute before the check, so the file tested, the path stored and the path shown in
    // the warning are the same. If the file is missing, user_config keeps its initial value.
    const std::string user_config = absolute_path(parsed.value("config"));
    if (fs::is_regular_file(user_config, error)) {
      input.user_config = user_config;
    } else {
      eprint("• The user config file you specified, " + Font::b + user_config + Font::be +
                 ", doesn't exist. Using the default config/user-config.yaml.",
             "warning");
    }
  }

  if (const auto* uses = parsed.words("trace")) {
    std::vector<std::string> words;
    // Words from repeated uses run together into one expression: "--trace Foo Bar" and "--trace
    // Foo --trace Bar" both give "Foo Bar". Quotes are needed to keep more than one space between
    // words.
    for (const auto& use : *uses) words.insert(words.end(), use.begin(), use.end());
    input.trace = Text::join(words, " ");
  }

  input.input_file_name = absolute_path(input_path);
  input.update = parsed.has("update");
  input.clone_list = absolute_path(clone_list);
  input.metadata = absolute_path(metadata);
  input.mia = absolute_path(mia);
  input.ra = absolute_path(ra);
  input.output_folder_name = absolute_path(output);
  // Records whether the folder was chosen by the user, so later code needn't work that out from
  // the path.
  input.user_output_folder = output_given;
  input.gui_run = false;
  // Comes last because it reads trace and passes gui_run on to the expression check; both must
  // have their final values by now.
  input.apply_rules();
  return input;
}
