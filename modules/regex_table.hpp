#pragma once
// The table of compiled title-name patterns: version and revision forms, serials and mastering
// codes, preproduction markers, video standards, dates, categories, editions and languages.
//
// Built once per Config and read-only afterwards (Config adds `region_order_default` right after
// construction). Every pattern is one shared object, compiled on its first use (the language
// pattern, which the program data makes, at construction); a tuple holds the very same
// objects as the named fields, so a caller walking a tuple can tell which member it is looking
// at by comparing pointers (`member == regex.beta`). Copies of a table share the compiled
// objects, and a Pattern may be used from any number of threads at once.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "modules/base/regex_engine.hpp"

using PatternPtr = std::shared_ptr<const Pattern>;
using PatternTuple = std::vector<PatternPtr>;

// What a lookup by name finds: nothing (unknown name), one pattern, or a tuple (pointing into
// the table it was looked up in).
using RegexEntry = std::variant<std::monostate, PatternPtr, const PatternTuple*>;

class Regex {
 public:
  // Makes every pattern, compiling the language pattern; `languages` is the language alternation
  // (code patterns, their "\+"-joined pairs and "En\+En\+En", joined by "|"). Raises RegexError
  // when the alternation makes the language pattern invalid.
  explicit Regex(const std::string& languages);

  // The field called `name` ("beta", "versions", "pal_60hz", ...), or monostate.
  RegexEntry get(std::string_view name) const;
  // The pattern field called `name`, or null when there is no such pattern field.
  PatternPtr pattern(std::string_view name) const;
  // The tuple field called `name`, or null when there is no such tuple field.
  const PatternTuple* tuple(std::string_view name) const;
  // The patterns under `name`: a tuple's members, a pattern alone, or nothing.
  PatternTuple patterns(std::string_view name) const;
  // Every field name with its entry, patterns first then tuples, in table order.
  std::vector<std::pair<std::string, RegexEntry>> fields() const;

  // Preproduction and development markers.
  PatternPtr alpha, beta, proto, preprod, dev;

  // Versions, revisions, serials and mastering codes.
  PatternPtr version, long_version, revision, build, famicom_disk_system_version, fmtowns_version, dreamcast_version,
      hyperscan_version, nec_mastering_code, nintendo_mastering_code, nintendo_3ds_product_code, ps_firmware, ps1_2_id,
      ps3_id, ps3_digital_id, ps4_id, ps5_id, psp_id, ps_vita_id, sega_panasonic_ring_code, sega_ringedge_serial,
      benesse_id, benesse_id_singular;

  // Video standards.
  PatternPtr mpal_1, ntsc_1, ntsc_2, ntsc_pal, pal_1, pal_2, pal_60, secam_1, secam_2;

  // Categories, editions and other markers.
  PatternPtr audio, aftermarket, alt, bad, bios, covermount, edc, fmtowns_marty, madein, manuals, multimedia,
      not_for_resale, oem, pirate, programs, promotional, rerelease, review, sega32x, unlicensed;

  // A parenthesised, comma-separated list of language codes.
  PatternPtr languages;

  // Tuples, each in its fixed order.
  PatternTuple addons, dates, demos, video, mpal, ntsc, pal, pal_60hz, secam, preproduction, unl_group, versions;

  // The region-tag pattern built from the default region order; set by Config after
  // construction (null until then).
  PatternPtr region_order_default;
};
