/*
 * Removes the titles whose languages match none of the wanted language codes. filter_languages
 * settles one effective order, turns it into patterns and tests the titles group by group,
 * recording the losers in removed_titles and deleting groups left empty. Here the order only says
 * which codes are wanted; the filter does not rank titles by it.
 */
#include "modules/title_selection/filter_languages.hpp"

#include <algorithm>
#include <iterator>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/regex_cache.hpp"
#include "modules/trace_tools.hpp"

namespace {

void append_missing(std::vector<std::string>& order, const std::string& code) {
  if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
}

// The order's code patterns (program-data expressions); one that does not compile finds no
// language.
std::vector<const Pattern*> order_patterns(const std::vector<std::string>& order) {
  std::vector<const Pattern*> patterns;
  patterns.reserve(order.size());
  for (const std::string& code : order)
    if (const Pattern* pattern = RegexCache::program_data().get(code)) patterns.push_back(pattern);
  return patterns;
}

bool has_wanted_language(const DatNode& title, const std::vector<const Pattern*>& patterns) {
  // A title that lists no language is kept. With no usable pattern the test below fails, so a
  // title that does list one is removed.
  if (title.languages.empty()) return true;
  return std::any_of(patterns.begin(), patterns.end(), [&](const Pattern* pattern) {
    return std::any_of(title.languages.begin(), title.languages.end(),
                       [&](const std::string& code) { return pattern->contains(code); });
  });
}

}  // namespace

std::vector<std::string> effective_language_order(const Config& config) {
  if (!has_override_marker(config.system_language_order_user)) return config.language_order_user;
  std::vector<std::string> order = entry_texts(config.system_language_order_user);
  // The system order comes first; unless system languages were found, the general order and then
  // the configured codes follow it without duplicates. A system order of "De" with a general order
  // of "En", "De" becomes "De", "En", then the remaining codes.
  if (!config.system_languages_user_found) {
    for (const std::string& code : config.language_order_user) append_missing(order, code);
    for (const auto& [name, code] : config.languages) append_missing(order, code);
  }
  return order;
}

TitleGroups filter_languages(TitleGroups processed_titles, Config& config, Removes& removed_titles) {
  const ProgressLine progress("• Removing titles without specified languages... ");
  const std::string& trace = config.user_input.trace;
  if (!trace.empty()) {
    const bool any_traced = std::any_of(processed_titles.begin(), processed_titles.end(), [&](const auto& group) {
      return TraceTools::trace_enable(group.second, trace);
    });
    if (any_traced) eprint("\n\nStage: Filter languages", "warning");
  }

  const std::vector<std::string> order = effective_language_order(config);
  const std::vector<const Pattern*> patterns = order_patterns(order);

  for (auto group = processed_titles.begin(); group != processed_titles.end();) {
    TitleSet& titles = group->second;
    const bool trace_flag = !trace.empty() && TraceTools::trace_enable(titles, trace);
    TitleSet removed;
    for (const DatNodePtr& title : titles) {
      if (!has_wanted_language(*title, patterns)) removed.insert(title);
    }
    if (trace_flag && !removed.empty()) TraceTools::trace_title("REF0049", {Text::join(order, ", ")}, removed);
    // Works from the separate set because erasing from titles while looping over it would
    // invalidate the loop's iterator.
    for (const DatNodePtr& title : removed) {
      title->exclude_reason = "Language remove";
      removed_titles.language_removes.insert(title);
      titles.erase(title);
    }
    // Erasing returns the following group, so the loop goes on without using the dead iterator; a
    // group that was already empty on entry goes too.
    group = titles.empty() ? processed_titles.erase(group) : std::next(group);
  }

  progress.done("• Removing titles without specified languages... done.");
  return processed_titles;
}
