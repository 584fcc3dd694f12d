/*
 * Each entry of the MIA list is looked up by its CRC, and the ROMs with that CRC are marked in
 * place together with the titles that hold them. Entries that find no title are gathered by name
 * and listed once at the end in verbose mode.
 */
#include "modules/clone_lists/mias.hpp"

#include <set>
#include <string>

#include "modules/base/console.hpp"
#include "modules/trace_tools.hpp"

namespace {

const std::string PROGRESS = "• Applying MIA attributes... ";

// The titles that carry a ROM with this CRC; an empty or missing CRC finds nothing, since the
// index holds every title without a CRC under the empty text.
const TitleSet* titles_with_crc(const QuickLookup& quick_lookup, const CloneListJson& entry) {
  const std::optional<std::string> crc = CloneListData::text(entry, "crc");
  if (!crc || crc->empty()) return nullptr;
  auto found = quick_lookup.crc_index.find(*crc);
  // An unknown CRC and an empty set both become null, so a non-null result has at least one title
  // and proves that the entry's "crc" is text.
  return found == quick_lookup.crc_index.end() || found->second.empty() ? nullptr : &found->second;
}

// The CRC alone decides what is marked: two ROMs of one title that share it are both marked,
// whatever their names. The entry's name only selects which trace is printed.
void mark_roms(const TitleSet& titles, const std::string& crc, const std::optional<std::string>& name,
               bool report_on_match) {
  for (const DatNodePtr& title : titles) {
    for (FileDetails& rom : title->roms) {
      // A title is found through any one of its ROMs, so its other ROMs must be passed over here.
      if (rom.crc() != crc) continue;
      rom.set(FileDetails::MIA, "yes");
      title->is_mia = true;
      if (!report_on_match) continue;
      if (name && rom.name() == *name) {
        TraceTools::trace_title("REF0135", {title->full_name, std::string(rom.crc()), std::string(rom.name())});
      } else {
        TraceTools::trace_title("REF0134", {title->full_name, std::string(rom.crc())});
      }
      eprint("• " + std::string(rom.name()), PrintOptions{.wrap = false});
    }
  }
}

}  // namespace

void mias(const QuickLookup& quick_lookup, Config& config, const CloneList& clone_list) {
  if (clone_list.mias.empty()) return;
  const UserInput& options = config.user_input;
  const ProgressLine progress(PROGRESS);

  bool report_on_match = false;
  // The set sorts the names and drops duplicates, so a name repeated across entries is listed
  // once.
  std::set<std::string> missing_names;
  for (const CloneListJson& entry : clone_list.mias) {
    if (!entry.is_object()) {
      if (options.verbose) {
        eprint("• The following MIA file isn't in a dictionary and will be skipped:", "warning");
        eprint("  " + CloneListData::value_text(entry),
               PrintOptions{.level = "warning", .pause = options.warningpause});
      }
      continue;
    }
    const std::optional<std::string> name = CloneListData::text(entry, "name");
    const TitleSet* titles = titles_with_crc(quick_lookup, entry);
    if (titles == nullptr) {
      // An entry without a text name has nothing to show in the list, so it is passed over without
      // a message.
      if (name) missing_names.insert(*name);
      continue;
    }
    if (!options.trace.empty()) report_on_match = TraceTools::trace_enable(*titles, options.trace);
    // Reading "crc" directly relies on the null check above: the const [] needs the key to exist,
    // and get throws if the value is not text.
    mark_roms(*titles, entry["crc"].get<std::string>(), name, report_on_match);
  }

  const bool list_missing = options.verbose && !missing_names.empty();
  if (list_missing) {
    eprint("\n• The following MIA files can't be found in the input DAT file and won't be marked:\n", "warning");
    for (const std::string& name : missing_names)
      eprint("  •  " + name, PrintOptions{.wrap = false, .level = "warning"});
    // The pause comes after the whole list, so the user is stopped once and not for each name.
    if (options.warningpause) eprint("", PrintOptions{.pause = true});
  }
  progress.done(PROGRESS + "done");
}
