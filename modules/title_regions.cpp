#include "modules/title_regions.hpp"

#include <optional>
#include <unordered_map>
#include <utility>

#include "modules/base/bounded_cache.hpp"
#include "modules/base/per_thread.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/name_edits.hpp"
#include "modules/title_lists.hpp"

namespace {

// What one pattern finds in each tag this thread has met (the text of its first match), for
// one pattern at a time. Most names share a few dozen tags, so each is searched once.
struct TagFindMemo {
  static constexpr std::size_t LIMIT = 4096;
  PatternPtr pattern;       // held, so that no other pattern can take its address while the memo lasts
  bool tag_shaped = false;  // is_tag_shaped of the pattern, without a lazy run
  BoundedCache<std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>> found{LIMIT};

  // Starts over for `wanted` when it is not the pattern remembered.
  void use(const PatternPtr& wanted) {
    if (pattern == wanted) return;
    bool runs_on = false;
    tag_shaped = wanted != nullptr && TagPieces::is_tag_shaped(wanted->expression(), &runs_on) && !runs_on;
    pattern = wanted;
    found.clear();
  }

  // What the pattern finds in `tag`, if anything.
  const std::optional<std::string>& in_tag(std::string_view tag) {
    if (const auto* known = found.find(tag)) return known->second;
    std::optional<std::string> text;
    if (std::optional<RegexMatch> match = pattern->search(tag)) text = match->group(tag);
    return found.add(std::string(tag), std::move(text)).second;
  }

  // Forgets the pattern and what it found.
  void forget() {
    pattern.reset();
    found.clear();
  }
};

// Each lasts one DAT.
PerThread<TagFindMemo> language_memo([](TagFindMemo& memo) { memo.forget(); });
PerThread<TagFindMemo> region_memo([](TagFindMemo& memo) { memo.forget(); });

// The text of the first match of `pattern` in `name`. A pattern of which every match is one
// whole tag finds the first of the name's tags that it matches, so only the tags are searched.
std::optional<std::string> first_match(TagFindMemo& memo, const PatternPtr& pattern, std::string_view name) {
  memo.use(pattern);
  if (!memo.tag_shaped) {
    std::optional<RegexMatch> match = pattern->search(name);
    if (!match) return std::nullopt;
    return match->group(name);
  }
  std::optional<std::string> first;
  TagPieces::for_each_tag(name, [&](std::string_view tag, bool) {
    first = memo.in_tag(tag);
    return !first;
  });
  return first;
}

}  // namespace

std::string TitleRegions::regions(std::string_view name, const Config& config, std::string_view method) {
  return regions(name, *config.regex, method);
}

std::string TitleRegions::languages(std::string_view name, const std::vector<std::string>& tags, const Config& config,
                                    std::string_view method) {
  return languages(name, tags, *config.regex, method);
}

std::string TitleRegions::get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                               const Config& config) {
  return get_region_free_name(name, tags, *config.regex);
}

std::string TitleRegions::regions(std::string_view name, const Regex& regex, std::string_view method) {
  const PatternPtr& pattern = regex.region_order_default;
  if (!pattern) return {};
  const std::optional<std::string> found = first_match(region_memo.get(), pattern, name);
  if (!found) return {};
  const std::string& tag = *found;
  if (method == "remove") {
    std::string result(name);
    Text::erase_all(result, " " + tag);
    return Text::strip(result);
  }
  if (method == "get") return Text::replace_all(NameEdits::inner_text(tag), "Export", "World");
  return {};
}

std::string TitleRegions::languages(std::string_view name, const std::vector<std::string>& tags, const Regex& regex,
                                    std::string_view method) {
  const PatternPtr& pattern = regex.languages;
  std::vector<std::string> collected;
  if (!tags.empty()) {
    TagFindMemo& memo = language_memo.get();
    memo.use(pattern);
    for (const std::string& tag : tags) {
      if (const std::optional<std::string>& text = memo.in_tag(tag)) collected.push_back(*text);
    }
  } else {
    std::optional<RegexMatch> match = pattern->search(name);
    collected.push_back(match ? match->group(name) : std::string());
  }
  if (collected.empty()) return {};

  if (method == "remove") {
    std::string result(name);
    for (const std::string& text : collected) {
      Text::erase_all(result, text);
      NameEdits::collapse_in_place(result);
      NameEdits::strip_in_place(result);
    }
    return result;
  }
  if (method == "get") return NameEdits::inner_text(Text::strip(collected.front()));
  return {};
}

std::string TitleRegions::get_region_free_name(std::string_view name, const std::vector<std::string>& tags,
                                               const Regex& regex) {
  std::string result(name);
  std::string without_region = regions(result, regex, "remove");
  if (!without_region.empty()) result = std::move(without_region);
  std::string without_languages = languages(result, tags, regex, "remove");
  if (!without_languages.empty()) result = std::move(without_languages);
  if (result.empty()) return std::string(name);
  return result;
}
