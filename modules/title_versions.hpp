#pragma once
// The versions and dates of title names as comparable values: every version-like tag of a
// name normalised by kind, and its date tag as one number.
//
// Every operation is free of state and only reads the Config's pattern table and version
// exceptions or its compiled lists, so it may run on any number of threads at once.

#include <cstdint>
#include <string_view>

#include "modules/dat/dat_node.hpp"
#include "modules/title_lists.hpp"

class TitleVersions {
 public:
  // Every version-like tag of the full name, normalised, by kind ("version", "revision",
  // "build", "beta", "alpha", "proto", "alt", "firmware", "playstation", "sega", "nec",
  // "benesse"; "preproduction" with the value "true" as a flag). Empty without such a tag.
  static NormalizedVersion get_normalized_version(std::string_view title_full_name, const Config& config);
  // The same with the Config's compiled lists.
  static NormalizedVersion get_normalized_version(std::string_view title_full_name, const CompiledTitleLists& lists);

  // The record's normalized_version, get_normalized_version of its full name as first derived
  // (full_name_original): worked out and kept on the first call when the record was built
  // without it (DatNode::version_lists is set), else the field as it stands.
  static const NormalizedVersion& normalized_version(DatNode& title);

  // The name's date tag as the number YYYYMMDDhhmmss (time 000000 unless the tag has one),
  // or 0 when the name carries no valid date.
  static std::int64_t get_date(std::string_view name, const Config& config);
};
