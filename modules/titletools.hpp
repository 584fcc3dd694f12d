#pragma once
// Title-name analysis: the group, short and region-free names by which titles are grouped and
// compared, region and language tags, file-name-safe characters, title equivalence for the
// tie-breaks, virtual titles of compilations, and version and date normalisation.
//
// Every operation is free of state and only reads the Config (its pattern table, which must be
// set, and program-data lists), so it may run on any number of threads at once. Expressions that depend on the
// program data are compiled once per list contents and kept in Config::title_pattern_cache.
// Each thread remembers which rules every tag it has met matches; that memo only saves work.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "modules/dat/dat_node.hpp"

struct Config;
// The compiled program-data expressions (ignored tags, version exceptions) of one Config.
struct CompiledTitleLists;

// Which patterns of the table can be found in one name, as far as its tags and characters tell:
// a pattern of which every match is one whole piece of the name, a "(" and the first ")" after
// it (or one white-space character and such a piece), is ruled out when none of the name's
// pieces matches it, and any pattern whose required characters the name lacks. Valid while the
// lists it was made from live.
class TagMatches {
 public:
  // False only when `pattern` cannot be found in the name.
  bool may_contain(const PatternPtr& pattern) const { return may_contain(pattern.get()); }
  bool may_contain(const Pattern* pattern) const;

 private:
  friend class TitleTools;
  const CompiledTitleLists* lists_ = nullptr;
  std::vector<std::uint64_t> mask_;
  CharMask characters_;  // of the whole name, which rules out patterns whose characters it lacks
};

class TitleTools {
 public:
  // The compiled program-data expressions for the Config's current lists (compiled at most once
  // per list contents). A caller that analyses one name in several ways fetches them once and
  // passes them to the overloads below, which then skip the check that the lists are current.
  static std::shared_ptr<const CompiledTitleLists> compiled_lists(const Config& config);

  // Which of the table's patterns the tags of `name` leave possible (see TagMatches).
  static TagMatches tag_matches(std::string_view name, const CompiledTitleLists& lists);

  // The name with characters that file names may not hold replaced: ": " becomes " - ", other
  // ":" and "<>|?*" become "-", '"' becomes "'"; "\" and "/" become "-" only in a header detail.
  // A title name (not a header detail) that starts with "." gets a full-width full stop.
  static std::string replace_invalid_characters(std::string_view name, const Config& config, bool is_header_detail);

  // Every disc-label variant of the program data's disc renames replaced by its standard form,
  // entry by entry in file order.
  static std::string normalize_discs(std::string_view name, const Config& config);
  // The same with the Config's compiled lists, which tell the names that hold no variant at once.
  static std::string normalize_discs(std::string_view name, const Config& config, const CompiledTitleLists& lists);

  // The patterns of the modern editions for the production and retail check: a "string" entry
  // with its brackets escaped, found as its own tag or as an item of a comma list (tag_holds); a
  // "regex" entry as it is; other kinds give none. Made once per list contents.
  static PatternTuple modern_edition_patterns(const Config& config);
  // The same patterns, of lists already fetched.
  static const PatternTuple& modern_edition_patterns(const CompiledTitleLists& lists);

  // True when `tag` is the tag `entry` itself, or a comma list that holds the text of `entry` as
  // one of its items: "(Evercade, GOG)" holds "(Evercade)", "(Evercade Mini)" does not.
  static bool tag_holds(std::string_view tag, std::string_view entry);
  // Adds to `held` every entry that one of `tags` holds (tag_holds): each tag, and each item of a
  // comma list as a tag of its own. An entry is held by some tag exactly when it is in `held`.
  static void add_held_texts(const std::vector<std::string>& tags, std::unordered_set<std::string>& held);

  // The name without ignored and edition tags and without date, video-standard, preproduction,
  // unlicensed, version, magazine, OEM, rerelease and review tags. A name matching a
  // version-ignore expression keeps its long-version forms, which are part of its name. A
  // "string" rule also takes a comma list of listed tags that holds it ("(Evercade, GOG)").
  static std::string remove_tags(std::string_view name, const Config& config);
  static std::string remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists);
  // The same for a caller that has `name`'s tag_matches already (made with `lists`): its mask
  // is not worked out again.
  static std::string remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists,
                                 const TagMatches& matches);

  // With `method` "get": the contents of the name's region tag, "Export" read as "World"; with
  // "remove": the name without its region tag. Empty text when the name has no region tag (or
  // for any other method).
  static std::string regions(std::string_view name, const Config& config, std::string_view method);

  // With `method` "get": the contents of the first language tag; with "remove": the name
  // without its language tags. `tags` are the name's tags in name order; when empty the whole
  // name is searched. Empty text when there is nothing to return.
  static std::string languages(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                               std::string_view method);

  // The name without its region and language tags; the name as given if that leaves nothing.
  static std::string get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                          const Config& config);

  // The short name, lower case: discs normalised, tags removed, region and language tags removed.
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags, const Config& config);
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                                    const CompiledTitleLists& lists);
  // The same with `name`'s tag_matches (made with `lists`) at hand.
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                                    const CompiledTitleLists& lists, const TagMatches& matches);

  // The group name, lower case: the name before its first " (", without version and
  // video-standard forms written outside parentheses (a version-ignore name keeps its
  // long-version forms).
  static std::string get_group_name(std::string_view name, const Config& config);
  static std::string get_group_name(std::string_view name, const Config& config, const CompiledTitleLists& lists);

  // True when both titles have the same short name and demo flag, neither is a BIOS, and, when
  // `title_set` is not empty, both are members of it (by identity).
  static bool check_title_equivalence(const DatNode& title_1, const DatNode& title_2, const TitleSet& title_set = {});

  // Adds to compare_groups[title_group] one virtual title (a deep copy standing for one game)
  // for each compilation of `title_set` holding a game whose lower-cased name is `title_group`,
  // unless a title of that full name is there already. The compilations are not changed.
  static TitleGroups& convert_to_virtual_titles(const TitleSet& title_set, TitleGroups& compare_groups,
                                                const std::string& title_group, const Config& config);

  // Every version-like tag of the full name, normalised, by kind ("version", "revision",
  // "build", "beta", "alpha", "proto", "alt", "firmware", "playstation", "sega", "nec",
  // "benesse"; "preproduction" with the value "true" as a flag). Empty without such a tag.
  static NormalizedVersion get_normalized_version(std::string_view title_full_name, const Config& config);
  static NormalizedVersion get_normalized_version(std::string_view title_full_name, const Config& config,
                                                  const CompiledTitleLists& lists);
  // The same with the pattern table the lists were compiled from.
  static NormalizedVersion get_normalized_version(std::string_view title_full_name, const CompiledTitleLists& lists);

  // A handle that keeps `lists` (made by compiled_lists, as every compiled lists object is) alive.
  static std::shared_ptr<const CompiledTitleLists> held_lists(const CompiledTitleLists& lists);

  // The record's normalized_version, get_normalized_version of its full name as first derived
  // (full_name_original): worked out and kept on the first call when the record was built
  // without it (DatNode::version_lists is set), else the field as it stands.
  static const NormalizedVersion& normalized_version(DatNode& title);

  // The name's date tag as the number YYYYMMDDhhmmss (time 000000 unless the tag has one),
  // or 0 when the name carries no valid date.
  static std::int64_t get_date(std::string_view name, const Config& config);

 private:
  // get_short_name with `name`'s tag matches when at hand (null: not).
  static std::string get_short_name(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                                    const CompiledTitleLists& lists, const TagMatches* matches);
  // remove_tags with the tag mask of `name` when known (null: not known).
  static std::string remove_tags(std::string_view name, const Config& config, const CompiledTitleLists& lists,
                                 const std::vector<std::uint64_t>* known_mask);
};
