/*
 * Settles, prints and, in development mode, checks the counters of one DAT. report_stats drives
 * it: settling comes first because the printed block and the self-check both read the counters
 * that it writes into the config's Stats. The tables of title kinds and removal kinds pair
 * options, sets and counters through member pointers, so the loops here name few counters
 * directly. The self-check's sum relies on settling having left each full name in a single removal
 * set.
 */
#include "modules/stats.hpp"
#include "modules/catalogues.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/text.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/removes.hpp"
#include "modules/number_texts.hpp"

namespace {

// Every title kind counts into the counter of its category's Removes set.
static_assert(std::all_of(TITLE_KINDS.begin(), TITLE_KINDS.end(),
                          [](const TitleKind& kind) {
                            // kind_counter dereferences its lookup unchecked, so a title kind
                            // whose category has no entry in REMOVAL_KINDS has to stop the build
                            // here.
                            return category_kind_index(kind.category) < REMOVAL_KINDS.size();
                          }),
              "every title kind has a Removes set");

// The counter of a title kind, whose Removes set is named after its category.
std::int64_t Stats::*kind_counter(const TitleKind& kind) { return category_kind(kind.category)->counter; }

// Removal kinds printed only when they removed something.
const std::pair<const char*, std::int64_t Stats::*> OTHER_REMOVAL_LINES[] = {
    {"-  Titles force removed by clone list: ", &Stats::ignores_count},
    {"-  Titles removed by global override: ", &Stats::global_exclude_count},
    {"-  Titles removed by system override: ", &Stats::system_exclude_count},
    {"-  Titles removed by language filters: ", &Stats::languages_count},
    {"-  Titles removed by region filters: ", &Stats::regions_count},
    {"-  Titles removed by global post filters: ", &Stats::global_filter_count},
    {"-  Titles removed by system post filters: ", &Stats::system_filter_count},
};

void print_line(const std::string& text) { eprint(text, PrintOptions{.wrap = false}); }

void print_block(const Stats& stats, const UserInput& options) {
  print_line("\nStats:\n•  Original title count: " + thousands_text(stats.original_count));
  print_line("•  Original uncompressed titles size: " + friendly_size(stats.original_size));
  if (!options.no_1g1r) {
    // In legacy mode clones are only assigned, not removed, hence the neutral bullet; self_check
    // leaves them out of its subtraction for the same reason.
    print_line((options.legacy ? "•  Titles assigned as clones: " : "-  Clones removed: ") +
               thousands_text(stats.clones_count));
  }
  if (stats.duplicate_titles_count != 0) {
    print_line("-  Duplicate titles found in DAT file and removed: " + thousands_text(stats.duplicate_titles_count));
  }
  for (const TitleKind& kind : TITLE_KINDS) {
    // Shown when the option is on, even at 0, unlike the lines of the next loop, which depend on
    // the count.
    if (options.*kind.field) print_line(std::string(kind.stats_line) + thousands_text(stats.*kind_counter(kind)));
  }
  for (const auto& [text, count] : OTHER_REMOVAL_LINES) {
    if (stats.*count != 0) print_line(text + thousands_text(stats.*count));
  }
  if (stats.global_include_count != 0 || stats.system_include_count != 0) {
    eprint(
        "\n•  The following numbers are already taken into account in the remove stats, so don't contribute to the "
        "total:",
        PrintOptions{.indent = 3});
  }
  if (stats.global_include_count != 0) {
    eprint("   +  Titles force included by global include overrides: " + thousands_text(stats.global_include_count),
           PrintOptions{.wrap = false, .level = "disabled"});
  }
  if (stats.system_include_count != 0) {
    eprint("   +  Titles force included by system include overrides: " + thousands_text(stats.system_include_count),
           PrintOptions{.wrap = false, .level = "disabled"});
  }
  // Taken from the totals, not by adding up the lines above, so a title lost without being counted
  // still shows here.
  print_line("\n-  Total titles removed: " + thousands_text(stats.original_count - stats.final_count));
  const std::string saved = "-  Uncompressed space saved: " + friendly_size(stats.original_size - stats.final_size);
  print_line(saved);
  std::string rule;
  // Counted in code points, since a count of bytes would make the rule too long for text with
  // multi-byte characters.
  rule.append(Text::length(saved), '-');
  print_line(Font::b + rule + "\n=  Final title count: " + thousands_text(stats.final_count) +
             "\n=  Final uncompressed titles size: " + friendly_size(stats.final_size) + Font::be);
}

// Development mode: checks that every input title is either written or counted as removed.
void self_check(const Stats& stats, const UserInput& options) {
  // With 100 original titles, 30 in the removal sets, 2 duplicates and 20 clones, 48 must remain,
  // or 68 in legacy mode.
  std::int64_t delta = stats.original_count;
  for (const RemovalKind& kind : REMOVAL_KINDS) delta -= stats.*kind.counter;
  delta -= stats.duplicate_titles_count;
  if (!options.legacy) delta -= stats.clones_count;
  if (delta != stats.final_count) {
    // A positive difference means titles vanished uncounted; a negative one means more were
    // counted as removed than are gone.
    eprint("Stats mismatch delta vs final count: " + std::to_string(delta - stats.final_count) +
               ". Often this means there's a duplicate entry in the clone list or the DAT file.",
           PrintOptions{.level = "error", .indent = 0, .pause = true});
  } else {
    eprint("\nStats add up properly to match final count in output DAT.", "success");
  }
}

}  // namespace

void settle_removal_counts(Removes& removed_titles, Stats& stats) {
  // Shared by all the sets, so the order of REMOVAL_KINDS decides which kind keeps a title that
  // several removed.
  std::unordered_set<std::string> seen;
  for (const RemovalKind& kind : REMOVAL_KINDS) {
    TitleSet& titles = removed_titles.*kind.set;
    std::vector<const DatNode*> repeats;
    for (const DatNodePtr& title : titles) {
      // A name repeated within one set is dropped too. Repeats are collected first because erasing
      // inside the range loop would invalidate its iterator.
      if (!seen.insert(title->full_name).second) repeats.push_back(title.get());
    }
    for (const DatNode* repeat : repeats) titles.erase(titles.find(repeat));
    // Assigned, not added, so any earlier value is replaced: sets of 3 and 2 titles sharing one
    // name give 3 and 1.
    stats.*kind.counter = static_cast<std::int64_t>(titles.size());
  }
}

void report_stats(Removes& removed_titles, Config& config) {
  settle_removal_counts(removed_titles, config.stats);
  print_block(config.stats, config.user_input);
  if (config.user_input.dev_mode) self_check(config.stats, config.user_input);
}
