#include "modules/title_names.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/name_edits.hpp"
#include "modules/title_regions.hpp"

namespace {

// False when no byte of `text` is the first byte of any of `texts`, so that `text` holds none of
// them. One pass over `text`, for a name that is searched for each of a list of characters.
bool holds_first_byte_of_any(std::string_view text, const std::vector<std::string>& texts) {
  std::array<bool, 256> first{};
  for (const std::string& entry : texts) {
    if (entry.empty()) continue;
    first[static_cast<unsigned char>(entry.front())] = true;
  }
  return std::any_of(text.begin(), text.end(), [&first](char c) { return first[static_cast<unsigned char>(c)]; });
}

// Every variant of `renames` replaced by its standard form, entry by entry in order.
std::string rename_discs(std::string_view name, const OrderedPairs& renames) {
  std::string result(name);
  for (const auto& [variant, standard] : renames) {
    if (!variant.empty()) NameEdits::replace_in_place(result, variant, standard);
  }
  return result;
}

}  // namespace

std::string TitleNames::replace_invalid_characters(std::string_view name, const Config& config, bool is_header_detail) {
  static const Pattern COLON_BEFORE_SPACE(R"((\S):\s)");
  std::string result(name);
  // Most names hold none of the characters, which one pass over the name tells.
  if (holds_first_byte_of_any(name, config.sanitized_characters)) {
    for (const std::string& character : config.sanitized_characters) {
      if (character.empty() || !NameEdits::contains_text(result, character)) continue;
      if (character == ":") {
        if (COLON_BEFORE_SPACE.contains(result)) result = COLON_BEFORE_SPACE.sub(result, R"(\1 - )");
        NameEdits::replace_in_place(result, ":", "-");
      } else if (character == "\"") {
        result = Text::replace_all(result, character, "'");
      } else if (character == "\\" || character == "/") {
        if (is_header_detail) result = Text::replace_all(result, character, "-");
      } else {
        result = Text::replace_all(result, character, "-");
      }
    }
  }
  if (!is_header_detail && result.starts_with('.')) result.replace(0, 1, "\xEF\xBC\x8E");
  return result;
}

std::string TitleNames::normalize_discs(std::string_view name, const Config& config) {
  return rename_discs(name, config.tags_disc_rename);
}

std::string TitleNames::normalize_discs(std::string_view name, const CompiledTitleLists& lists) {
  if (!lists.may_hold_disc_variant(name)) return std::string(name);
  return rename_discs(name, lists.disc_renames);
}

std::string TitleNames::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const Config& config) {
  return get_short_name(name, tags, *TitleLists::compiled_lists(config));
}

std::string TitleNames::get_short_name(std::string_view name, const std::vector<std::string>& tags,
                                       const CompiledTitleLists& lists, const TagMatches* matches) {
  std::string result = normalize_discs(name, lists);
  // The matches are those of `name`: of any use only while the discs left it as it was.
  result = TitleTags::remove_tags(result, lists, result == name ? matches : nullptr);
  result = TitleRegions::get_region_free_name(result, tags, *lists.regex);
  return Text::lower(Text::strip(result));
}

std::string TitleNames::get_group_name(std::string_view name, const Config& config) {
  return get_group_name(name, *TitleLists::compiled_lists(config));
}

std::string TitleNames::get_group_name(std::string_view name, const CompiledTitleLists& lists) {
  const Regex& regex = *lists.regex;
  std::string result = Text::rstrip(name);

  std::size_t bracket = result.find('(');
  if (bracket != std::string::npos) {
    // Cut just before the character in front of the first "(" (normally its space). With the
    // "(" at the very start there is none, and the last character goes instead.
    std::size_t cut = bracket > 0 ? NameEdits::previous_code_point(result, bracket)
                                  : NameEdits::previous_code_point(result, result.size());
    result = Text::rstrip(std::string_view(result).substr(0, cut));
  }

  const std::array<const PatternPtr*, 13> sequence = {&regex.dreamcast_version,
                                                      &regex.fmtowns_version,
                                                      &regex.long_version,
                                                      &regex.mpal_1,
                                                      &regex.ntsc_1,
                                                      &regex.ntsc_2,
                                                      &regex.ntsc_pal,
                                                      &regex.pal_60,
                                                      &regex.pal_1,
                                                      &regex.pal_2,
                                                      &regex.ntsc_pal,
                                                      &regex.secam_1,
                                                      &regex.secam_2};
  bool unchanged_since_strip = false;
  // Every step only takes characters out: the characters of the name stay a superset.
  const CharMask characters = CharMask::of(result);
  for (const PatternPtr* pattern : sequence) {
    const bool found = (*pattern)->may_occur_in(characters) && (*pattern)->contains(result);
    // As in remove_tags: only the long-version words of a version-ignore name stay.
    if (found && *pattern == regex.long_version && lists.version_ignored(result)) continue;
    const bool removed = found && (result = (*pattern)->remove(result), true);
    if (removed || !unchanged_since_strip) NameEdits::strip_in_place(result);
    unchanged_since_strip = true;
  }

  result = Text::lower(result);
  NameEdits::collapse_in_place(result);
  return Text::strip(result);
}

bool TitleNames::check_title_equivalence(const DatNode& title_1, const DatNode& title_2, const TitleSet& title_set) {
  if (title_1.short_name != title_2.short_name || title_1.is_demo != title_2.is_demo) return false;
  // A view, so that each category is told apart by its size before any text is compared.
  constexpr std::string_view BIOS = "BIOS";
  auto is_bios = [BIOS](const DatNode& title) {
    return std::find(title.categories.begin(), title.categories.end(), BIOS) != title.categories.end();
  };
  if (is_bios(title_1) || is_bios(title_2)) return false;
  if (!title_set.empty() && (!title_set.contains(&title_1) || !title_set.contains(&title_2))) return false;
  return true;
}

TitleGroups& TitleNames::convert_to_virtual_titles(const TitleSet& title_set, TitleGroups& compare_groups,
                                                   const std::string& title_group, const Config& config) {
  const Regex& regex = *config.regex;
  TitleSet& group = compare_groups[title_group];
  for (const DatNodePtr& compilation : title_set) {
    for (const auto& [game, contained] : compilation->contains_titles) {
      if (Text::lower(game) != title_group) continue;

      std::string preproduction_tag;
      for (const PatternPtr& pattern : regex.preproduction) {
        if (std::optional<RegexMatch> match = pattern->search(compilation->full_name)) {
          preproduction_tag = " " + match->group(compilation->full_name);
          break;
        }
      }

      std::string languages_text;
      const std::string& original = compilation->languages_title_orig_str;
      std::vector<std::string> parts;
      if (NameEdits::contains_text(original, "+")) parts = Text::split(original, "+");
      if (!parts.empty() && contained.position >= 1 && static_cast<std::size_t>(contained.position) <= parts.size()) {
        languages_text = " (" + parts[contained.position - 1] + ")";
      } else if (!compilation->languages.empty()) {
        // Also taken when the game's position has no part in the compilation's "+" tag.
        languages_text = " (" + Text::join(compilation->languages, ",") + ")";
      }

      std::string full_name = ":V: " + game + " (" + Text::join(compilation->regions, ", ") + ")" + languages_text +
                              preproduction_tag + " • " + compilation->full_name;
      bool present = std::any_of(group.begin(), group.end(),
                                 [&](const DatNodePtr& title) { return title->full_name == full_name; });
      if (present) continue;

      DatNodePtr virtual_title = compilation->deep_copy();
      virtual_title->full_name = std::move(full_name);
      virtual_title->short_name = Text::lower(game);
      std::string language_list = Text::strip(languages_text);
      Text::erase_all(language_list, "(");
      Text::erase_all(language_list, ")");
      virtual_title->languages = Text::split(language_list, ",");
      virtual_title->clonelist_priority = contained.priority;
      group.insert(std::move(virtual_title));
    }
  }
  return compare_groups;
}
