#pragma once
// The user match strings that exclude overrides, include overrides and post filters share, and
// the post-filter stage.
//
// A match string is one of: "/" followed by a regular expression (searched anywhere in the name,
// ignoring case); "|" followed by a whole name (equal ignoring case); any other text (found
// anywhere in the name, ignoring case). In overrides a string between "<" and ">" is matched
// without the brackets, and a match also sets the title's `exclude_include_related`, so that
// its whole group follows it. Lists are compiled once (MatchList) and then tested against any
// number of titles.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/regex_table.hpp"

// A name to be matched, with its lower-case form worked out on first use, so that several lists
// can test one name while lower-casing it only once. Holds a view: the name must outlive it.
class MatchName {
 public:
  explicit MatchName(std::string_view name) : name_(name) {}

  // The name as it is.
  std::string_view text() const { return name_; }
  // The name in lower case (full Unicode lower-casing), computed once.
  const std::string& lower() const;

 private:
  std::string_view name_;
  mutable std::optional<std::string> lower_;
};

// One compiled match string.
struct MatchString {
  enum class Kind { expression, whole_name, substring };

  Kind kind = Kind::substring;
  // The text after the marker, lower-cased for whole_name and substring; as written for
  // expression.
  std::string text;
  // The case-insensitive expression (kind expression); null when it does not compile, and such
  // a string matches nothing.
  PatternPtr pattern;
  // The override form "<...>": a match takes the title's whole group.
  bool takes_group = false;

  // Compiles one match string in one of the three forms (the bracket form is not recognised
  // here). Never throws for an invalid expression.
  static MatchString compile(std::string_view match_string);
  // True when this string matches `name`.
  bool matches(const MatchName& name) const;
};

// A list of match strings, compiled once, tried in list order.
class MatchList {
 public:
  // The empty list: matches nothing.
  MatchList() = default;
  // Compiles `match_strings`; with `is_post_filter` the "<...>" form is plain text.
  MatchList(const std::vector<std::string>& match_strings, bool is_post_filter);
  // Compiles the plain text entries of a settings section (override markers left out).
  static MatchList from_entries(const SettingsEntries& entries, bool is_post_filter);

  // True when the list holds no string (it then matches nothing).
  bool empty() const { return strings_.empty(); }
  // The number of strings.
  std::size_t size() const { return strings_.size(); }
  // True when the list was compiled as a post-filter list (no bracket form).
  bool is_post_filter() const { return is_post_filter_; }

  // The first string in list order that matches `name`, or null. With `as_written`, bracketed
  // strings are read as plain text, brackets included (as in post filters).
  const MatchString* first_match(const MatchName& name, bool as_written = false) const;

 private:
  std::vector<MatchString> strings_;
  // The same strings read as in post filters; built only when some string is bracketed.
  std::vector<MatchString> strings_as_written_;
  bool is_post_filter_ = false;
};

// True when the match string `match_string` (one of the three forms, no brackets) matches
// `title_name`. Compiles the string on every call: in loops use MatchString or MatchList.
bool match_title_name(std::string_view match_string, std::string_view title_name);
// True when the compiled `match_string` matches `title_name`.
bool match_title_name(const MatchString& match_string, const MatchName& title_name);

// True when `filter_list` matches `title`: its full name, or with `cloneof_check` its parent's
// name (`cloneof`; a title without a parent matches nothing, and brackets are plain text). A
// match by a bracketed string of an override list sets the title's `exclude_include_related`.
bool user_override_post_filter_match(DatNode& title, const MatchList& filter_list, bool cloneof_check = false);
// The same test of the full name, given as `full_name` (the title's full name), so that several
// lists share one lower-casing.
bool user_override_post_filter_match(DatNode& title, const MatchName& full_name, const MatchList& filter_list);

// Keeps only the titles that the applying post filters name (a clone through its parent's
// name): the system list when its override marker is "true", else the global list when the
// system list is empty or its marker is "false". Every other title is taken out of its group
// and added to system_filter_removes or global_filter_removes; groups left empty stay. Returns
// the groups.
TitleGroups post_filters(TitleGroups processed_titles, Config& config, Removes& removed_titles);
