/*
 * Walks the clone list's variants groups in order and applies each one to the title groups. A
 * group first passes a shape check, then each of its arrays in turn takes over the group-level
 * keys and goes to clone_list_variants. Those calls share one session, one list of missing titles
 * and one list of deleted titles. The deleted records are taken out only after the last group, and
 * the missing titles are reported after that. The session's `printed` flag is set by the warnings
 * here and helps decide at the end whether the progress line may be overwritten.
 */
#include "modules/clone_lists/variants_orchestrator.hpp"

#include <array>
#include <string>
#include <string_view>

#include "modules/base/console.hpp"
#include "modules/clone_lists/variants.hpp"

namespace {

const std::string PROGRESS = "• Processing clone list variants... ";

// The arrays of a variants group, in the order they are applied, with their variant types.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> VARIANT_ARRAYS{{
    {"titles", "title"},
    {"compilations", "compilation"},
    {"supersets", "superset"},
}};

std::string bold(std::string_view text) { return Font::b + std::string(text) + Font::be; }

// A verbose-mode warning about a whole variants group, which follows on its own line.
void warn_group(const std::string& text, const CloneListJson& group, const Config& config, bool& warned) {
  // Outside verbose mode `warned` keeps its value, so a silent skip does not stop the progress
  // line from being overwritten.
  if (!config.user_input.verbose) return;
  eprint(text, "warning");
  eprint("\n  " + CloneListData::value_text(group),
         PrintOptions{.level = "warning", .pause = config.user_input.warningpause});
  warned = true;
}

// One of the three keys is enough, so a group with only `supersets` passes. Whether the value is
// really an array is tested later, key by key, in the orchestrator.
bool is_valid_group(const CloneListJson& group) {
  if (!CloneListData::text(group, "group")) return false;
  for (const auto& [key, type] : VARIANT_ARRAYS)
    if (CloneListData::has(group, key)) return true;
  return false;
}

// The group-level ignore and categories hold for every entry of `array` that lacks its own.
void spread_group_keys(CloneListJson& group, CloneListJson* array, const Config& config, bool& warned) {
  // The array may be absent or of another kind. The `categories` key is still checked then, so
  // this flag guards only the spreading.
  const bool has_array = array != nullptr && array->is_array();
  if (has_array && CloneListData::has(group, "ignore")) {
    // An entry gets a plain true, not a copy of the group's value. Entries that aren't objects are
    // left alone, as a key can't be set on them.
    for (CloneListJson& entry : *array)
      if (entry.is_object() && !CloneListData::has(entry, "ignore")) entry["ignore"] = true;
  }
  const CloneListJson* categories = CloneListData::member(group, "categories");
  if (categories == nullptr) return;
  if (!categories->is_array()) {
    warn_group("* The following variant title's \"categories\" key isn't an array, so no category has been assigned:",
               group, config, warned);
    return;
  }
  if (!has_array) return;
  for (CloneListJson& entry : *array)
    if (entry.is_object() && !CloneListData::has(entry, "categories")) entry["categories"] = *categories;
}

// Takes the found records out of the groups they stood in; a group left empty goes too.
void remove_found_titles(TitleGroups& processed_titles, const DeletedTitles& deleted_titles) {
  for (const DeletedTitle& deleted : deleted_titles) {
    auto group = processed_titles.find(deleted.group_key);
    // The group may have gone with an earlier record, or the title may be listed twice, so each
    // record is looked up afresh and a miss is passed over.
    if (group == processed_titles.end() || !group->second.contains(deleted.title)) continue;
    group->second.erase(deleted.title);
    if (group->second.empty()) processed_titles.erase(group);
  }
}

void list_missing_titles(const MissingTitles& missing_titles, const Config& config) {
  eprint("\n• The following variants titles in the clone list can't be found in the input DAT and will be skipped:\n",
         "warning");
  for (const std::string& term : missing_titles)
    eprint("  •  " + term, PrintOptions{.wrap = false, .level = "warning"});
  eprint("", PrintOptions{.pause = config.user_input.warningpause});
}

}  // namespace

TitleGroups clone_list_variants_orchestrator(TitleGroups processed_titles, const QuickLookup& quick_lookup,
                                             Config& config, CloneList& clone_list, Removes& removed_titles,
                                             bool is_includes) {
  if (clone_list.variants.empty()) return processed_titles;
  eprint(PROGRESS);

  VariantsSession session(quick_lookup);
  MissingTitles missing_titles;
  DeletedTitles deleted_titles;
  for (CloneListJson& group : clone_list.variants) {
    if (!group.is_object()) {
      warn_group("* The following variants entry isn't an object and will be skipped:", group, config, session.printed);
      continue;
    }
    if (!is_valid_group(group)) {
      warn_group("* The following variants entry is invalid, as it's missing a " + bold("group") +
                     " key and one of the following keys: " + bold("titles") + ", " + bold("compilations") + ", or " +
                     bold("supersets"),
                 group, config, session.printed);
      continue;
    }
    for (const auto& [key, type] : VARIANT_ARRAYS) {
      CloneListJson* array = CloneListData::member(group, key);
      // This has to come before clone_list_variants, which is handed the same array and so finds
      // the spread keys in its entries. It also runs for a null array, so that bad categories are
      // still reported.
      spread_group_keys(group, array, config, session.printed);
      if (array == nullptr) continue;
      if (!array->is_array()) {
        warn_group("* The following variants entry's " + bold(key) + " key isn't an array and will be skipped:", group,
                   config, session.printed);
        continue;
      }
      clone_list_variants(*array, type, group, processed_titles, quick_lookup, missing_titles, deleted_titles,
                          removed_titles, is_includes, config, false, session);
    }
  }

  // Runs once after the last group, because `deleted_titles` is passed to all the calls above.
  remove_found_titles(processed_titles, deleted_titles);

  const bool list_missing = config.user_input.verbose && !missing_titles.empty();
  if (list_missing) list_missing_titles(missing_titles, config);
  // Overwriting is right only when nothing was printed after the first progress line, so a warning
  // or the list of missing titles turns it off.
  eprint(PROGRESS + "done", PrintOptions{.overwrite = !(session.printed || list_missing)});
  return processed_titles;
}
