/*
 * Compiles the user's match strings into lists, tests titles against them, and runs the stage that
 * keeps just the titles a post filter names. MatchList builds its strings through MatchString, and
 * MatchName carries the name under test with its cached lower-case form. post_filters works in two
 * phases: it walks the groups and notes what to drop, then takes the noted titles out of their
 * groups and out of the compilation keys.
 */
#include "modules/title_selection/overrides_post_filters.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/trace_tools.hpp"

namespace {

constexpr std::string_view COMPILATION_WINNERS = "pellix_compilations_winners";
constexpr std::string_view COMPILATION_DISCARDS = "pellix_compilations_discards";

bool is_bracketed(std::string_view match_string) {
  return match_string.size() >= 2 && match_string.front() == '<' && match_string.back() == '>';
}

// One post-filter list as it applies in this run.
struct PostFilter {
  MatchList list;
  std::string_view reason;
  // Points into the Removes of the caller, which outlives the stage call.
  TitleSet* removes = nullptr;
  std::string_view kept_trace;
};

// The titles that the post filters filtered: the (group key, title) pairs to take out, and the
// records and full names marked as filtered.
struct FilteredTitles {
  // Keeps the map key the title was found under, which is what the later erase looks up, rather
  // than relying on the title's own group_name.
  std::vector<std::pair<std::string, DatNodePtr>> recorded;
  std::unordered_set<std::string> recorded_names;
  TitleSet marked;
  std::unordered_set<std::string> marked_names;
};

// Tests one title against one post-filter list; records and marks it when the list does not
// match.
void apply_post_filter(const std::string& group_key, const DatNodePtr& title, const PostFilter& filter, bool trace_flag,
                       FilteredTitles& filtered) {
  // A clone is judged by its parent's name, so it stays or goes with what the list says of the
  // parent, whatever its own name is.
  const bool has_parent = !title->cloneof.empty();
  if (user_override_post_filter_match(*title, filter.list, has_parent)) {
    if (!has_parent && trace_flag) TraceTools::trace_title(filter.kept_trace, {}, TitleSet{title});
    return;
  }
  filtered.recorded.emplace_back(group_key, title);
  filtered.recorded_names.insert(title->full_name);
  // Another record with an already marked name still leaves its group, since it was recorded
  // above, but it gets no reason and enters no removes set: each full name is reported once.
  if (filtered.marked_names.contains(title->full_name)) return;
  title->exclude_reason = std::string(filter.reason);
  filter.removes->insert(title);
  filtered.marked.insert(title);
  filtered.marked_names.insert(title->full_name);
}

// Takes every title under either compilation key whose full name is that of a filtered title
// out of both keys, when both keys exist.
void remove_filtered_compilations(TitleGroups& processed_titles, const std::unordered_set<std::string>& names) {
  // Names are compared instead of records, so a different record of a filtered title goes as well.
  auto winners = processed_titles.find(COMPILATION_WINNERS);
  auto discards = processed_titles.find(COMPILATION_DISCARDS);
  if (winners == processed_titles.end() || discards == processed_titles.end()) return;
  for (TitleSet* set : {&winners->second, &discards->second}) {
    std::erase_if(*set, [&](const DatNodePtr& title) { return names.contains(title->full_name); });
  }
}

}  // namespace

// Fills the mutable cache, so the returned reference stays valid as long as this MatchName does.
const std::string& MatchName::lower() const {
  if (!lower_) lower_ = Text::lower(name_);
  return *lower_;
}

MatchString MatchString::compile(std::string_view match_string) {
  MatchString compiled;
  if (match_string.starts_with('/')) {
    compiled.kind = Kind::expression;
    // Not lower-cased, because that would change the meaning of escapes: \S would become \s. Case
    // is ignored through the flag given to Pattern instead.
    compiled.text = std::string(match_string.substr(1));
    try {
      compiled.pattern = std::make_shared<const Pattern>(compiled.text, true);
    } catch (const RegexError&) {
      // Lists are checked when a DAT is loaded; an expression that still fails matches nothing
      // rather than ending the run.
    }
  } else if (match_string.starts_with('|')) {
    compiled.kind = Kind::whole_name;
    compiled.text = Text::lower(match_string.substr(1));
  } else {
    compiled.text = Text::lower(match_string);
  }
  return compiled;
}

// Expressions test the name as it is, so a list made up of them never triggers the lower-casing.
// The other two kinds compare text that compile has already lower-cased.
bool MatchString::matches(const MatchName& name) const {
  switch (kind) {
    case Kind::expression: return pattern && pattern->contains(name.text());
    case Kind::whole_name: return name.lower() == text;
    case Kind::substring: break;
  }
  return name.lower().find(text) != std::string::npos;
}

MatchList::MatchList(const std::vector<std::string>& match_strings, bool is_post_filter)
    : is_post_filter_(is_post_filter) {
  strings_.reserve(match_strings.size());
  bool any_bracketed = false;
  for (const std::string& match_string : match_strings) {
    if (!is_post_filter && is_bracketed(match_string)) {
      // The brackets come off before compiling, so the inner string may take any of the three
      // forms: "<|Foo>" becomes the whole name "foo" with takes_group set.
      MatchString compiled = MatchString::compile(std::string_view(match_string).substr(1, match_string.size() - 2));
      compiled.takes_group = true;
      strings_.push_back(std::move(compiled));
      any_bracketed = true;
    } else {
      strings_.push_back(MatchString::compile(match_string));
    }
  }
  // The second reading has the same order and length, but here "<|Foo>" is the substring "<|foo>".
  // Without brackets both readings are equal, and first_match falls back to strings_.
  if (any_bracketed) {
    strings_as_written_.reserve(match_strings.size());
    for (const std::string& match_string : match_strings)
      strings_as_written_.push_back(MatchString::compile(match_string));
  }
}

MatchList MatchList::from_entries(const SettingsEntries& entries, bool is_post_filter) {
  return MatchList(entry_texts(entries), is_post_filter);
}

// The result points into this list, so it must not be used after the list is gone or changed.
const MatchString* MatchList::first_match(const MatchName& name, bool as_written) const {
  const std::vector<MatchString>& strings = as_written && !strings_as_written_.empty() ? strings_as_written_ : strings_;
  for (const MatchString& match_string : strings) {
    if (match_string.matches(name)) return &match_string;
  }
  return nullptr;
}

bool match_title_name(std::string_view match_string, std::string_view title_name) {
  return MatchString::compile(match_string).matches(MatchName(title_name));
}

bool match_title_name(const MatchString& match_string, const MatchName& title_name) {
  return match_string.matches(title_name);
}

bool user_override_post_filter_match(DatNode& title, const MatchList& filter_list, bool cloneof_check) {
  if (filter_list.empty()) return false;
  if (cloneof_check) {
    if (title.cloneof.empty()) return false;
    // The as-written reading never has takes_group, so a match through the parent flags nothing.
    return filter_list.first_match(MatchName(title.cloneof), true) != nullptr;
  }
  return user_override_post_filter_match(title, MatchName(title.full_name), filter_list);
}

bool user_override_post_filter_match(DatNode& title, const MatchName& full_name, const MatchList& filter_list) {
  const MatchString* found = filter_list.first_match(full_name);
  if (!found) return false;
  // Only the first match decides: with the list "Foo", "<Foo (USA)>" the title "Foo (USA)" is
  // matched by "Foo" and not flagged. The flag is only ever set here, so one set by an earlier
  // list remains.
  if (found->takes_group) title.exclude_include_related = true;
  return true;
}

TitleGroups post_filters(TitleGroups processed_titles, Config& config, Removes& removed_titles) {
  const bool system_applies = has_override_marker(config.system_filter);
  const bool global_applies = !config.global_filter.empty() &&
                              (config.system_filter.empty() || has_marker_value(config.system_filter, "false"));
  if (!system_applies && !global_applies) return processed_titles;

  const ProgressLine progress("• Applying post filters... ");
  const std::string& trace = config.user_input.trace;
  if (!trace.empty()) {
    const bool any_traced = std::any_of(processed_titles.begin(), processed_titles.end(), [&](const auto& group) {
      return TraceTools::trace_enable(group.second, trace);
    });
    if (any_traced) eprint("Stage: Post filters", "heading");
  }

  std::vector<PostFilter> filters;
  if (system_applies) {
    filters.push_back({MatchList::from_entries(config.system_filter, true), "System post filter exclude",
                       &removed_titles.system_filter_removes, "REF0099"});
  }
  if (global_applies) {
    filters.push_back({MatchList(config.global_filter, true), "Global post filter exclude",
                       &removed_titles.global_filter_removes, "REF0100"});
  }

  // Titles are noted during the walk and erased after it, since erasing from a set while iterating
  // over it would invalidate the loop's iterator.
  FilteredTitles filtered;
  for (const auto& [group_key, titles] : processed_titles) {
    const bool trace_flag = !trace.empty() && TraceTools::trace_enable(titles, trace);
    for (const DatNodePtr& title : titles) {
      for (const PostFilter& filter : filters) {
        // A marked record is never tested again, not even where it stands in a second group.
        if (filtered.marked.contains(title)) break;
        // An empty list matches nothing, so testing against it would filter out every title; it is
        // skipped and filters nothing.
        if (!filter.list.empty()) apply_post_filter(group_key, title, filter, trace_flag, filtered);
      }
    }
  }

  for (const auto& [group_key, title] : filtered.recorded) {
    auto group = processed_titles.find(group_key);
    if (group != processed_titles.end()) group->second.erase(title);
  }
  remove_filtered_compilations(processed_titles, filtered.recorded_names);

  progress.done("• Applying post filters... done.");
  return processed_titles;
}
