/*
 * Marks the titles whose digest appears in a RetroAchievements list. Each object entry goes
 * through titles_with_digest, which picks one lookup index and returns a pointer to the matching
 * set inside it, or null. The loop then sets the flag through that set's pointers, so the indexes
 * must be filled beforehand. Names of unmatched entries are gathered and listed after the loop in
 * verbose runs.
 */
#include "modules/clone_lists/retroachievements.hpp"

#include <set>
#include <string>

#include "modules/base/console.hpp"
#include "modules/trace_tools.hpp"

namespace {

const std::string PROGRESS = "• Applying RetroAchievements attributes... ";

// The titles that the entry's first digest key names: sha256, else sha1, else md5, else crc.
// Only that key is looked up. An empty or non-text digest finds nothing, since the indexes hold
// every title that lacks a digest under the empty text.
const TitleSet* titles_with_digest(const QuickLookup& quick_lookup, const CloneListJson& entry) {
  const std::pair<const char*, const QuickLookup::Index*> keys[] = {{"sha256", &quick_lookup.sha256_index},
                                                                    {"sha1", &quick_lookup.sha1_index},
                                                                    {"md5", &quick_lookup.md5_index},
                                                                    {"crc", &quick_lookup.crc_index}};
  for (const auto& [key, index] : keys) {
    if (!CloneListData::has(entry, key)) continue;
    const std::optional<std::string> digest = CloneListData::text(entry, key);
    if (!digest || digest->empty()) return nullptr;
    auto found = index->find(*digest);
    // An empty set counts as no match, so the caller reports the entry as missing instead of
    // looping over nothing.
    return found == index->end() || found->second.empty() ? nullptr : &found->second;
  }
  return nullptr;
}

}  // namespace

void retroachievements(const QuickLookup& quick_lookup, Config& config, const CloneList& clone_list) {
  if (clone_list.retroachievements.empty()) return;
  const UserInput& options = config.user_input;
  const ProgressLine progress(PROGRESS);

  bool report_on_match = false;
  // The set sorts the names and drops repeats: two unmatched entries with the same name give one
  // line in the warning.
  std::set<std::string> missing_names;
  for (const CloneListJson& entry : clone_list.retroachievements) {
    if (!entry.is_object()) {
      if (options.verbose) {
        eprint("• The RetroAchievements file isn't in a dictionary and will be skipped. ",
               PrintOptions{.level = "warning", .pause = options.warningpause});
      }
      continue;
    }
    const TitleSet* titles = titles_with_digest(quick_lookup, entry);
    if (titles == nullptr) {
      // An unmatched entry without a text name is passed over silently, as there is nothing to
      // list.
      if (std::optional<std::string> name = CloneListData::text(entry, "name")) missing_names.insert(*name);
      continue;
    }
    // Worked out again for each matched entry, so one entry's trace result doesn't carry over to
    // the next.
    if (!options.trace.empty()) report_on_match = TraceTools::trace_enable(*titles, options.trace);
    for (const DatNodePtr& title : *titles) {
      title->is_retroachievement = true;
      if (report_on_match) TraceTools::trace_title("REF0136", {title->full_name});
    }
  }

  const bool list_missing = options.verbose && !missing_names.empty();
  if (list_missing) {
    eprint("\n• The following RetroAchievements titles can't be found in the input DAT file and won't be marked:\n",
           "warning");
    for (const std::string& name : missing_names)
      eprint("  •  " + name, PrintOptions{.wrap = false, .level = "warning"});
    // Only this last message carries the pause, so a long list of names stops the run at most
    // once.
    eprint("\n• These might be reported because Pellix is searching for both CHD and ISO/BIN digests for these titles",
           PrintOptions{.level = "warning", .pause = options.warningpause});
  }
  progress.done(PROGRESS + "done");
}
