#pragma once
// The names by which titles are grouped and compared: the group and short names, file-name-safe
// characters and disc labels of one form; title equivalence for the tie-breaks; and the virtual
// titles that stand for the games of a compilation.
//
// Every operation is free of state and only reads the Config (its pattern table, which must be
// set, and program-data lists) or its compiled lists, so it may run on any number of threads at
// once.

#include <string>
#include <string_view>
#include <vector>

#include "modules/dat/dat_node.hpp"
#include "modules/title_tags.hpp"

class TitleNames {
 public:
  // The name with characters that file names may not hold replaced: ": " becomes " - ", other
  // ":" and "<>|?*" become "-", '"' becomes "'"; "\" and "/" become "-" only in a header detail.
  // A title name (not a header detail) that starts with "." gets a full-width full stop.
  static std::string replace_invalid_characters(std::string_view name, const Config& config, bool is_header_detail);

  // Every disc-label variant of the program data's disc renames replaced by its standard form,
  // entry by entry in file order.
  static std::string normalize_discs(std::string_view name, const Config& config);
  // The same with the Config's compiled lists, which tell the names that hold no variant at once.
  static std::string normalize_discs(std::string_view name, const CompiledTitleLists& lists);

  // The short name, lower case: discs normalised, tags removed, region and language tags removed.
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags, const Config& config);
  // The same with the Config's compiled lists, and with `name`'s tag_matches when at hand (made
  // with `lists`), which spare the tag removal a look at the name's tags.
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                    const CompiledTitleLists& lists, const TagMatches* matches = nullptr);

  // The group name, lower case: the name before its first " (", without version and
  // video-standard forms written outside parentheses (a version-ignore name keeps its
  // long-version forms).
  static std::string get_group_name(std::string_view name, const Config& config);
  // The same with the Config's compiled lists.
  static std::string get_group_name(std::string_view name, const CompiledTitleLists& lists);

  // True when both titles have the same short name and demo flag, neither is a BIOS, and, when
  // `title_set` is not empty, both are members of it (by identity).
  static bool check_title_equivalence(const DatNode& title_1, const DatNode& title_2, const TitleSet& title_set = {});

  // Adds to compare_groups[title_group] one virtual title (a deep copy standing for one game)
  // for each compilation of `title_set` holding a game whose lower-cased name is `title_group`,
  // unless a title of that full name is there already. The compilations are not changed.
  static TitleGroups& convert_to_virtual_titles(const TitleSet& title_set, TitleGroups& compare_groups,
                                                const std::string& title_group, const Config& config);
};
