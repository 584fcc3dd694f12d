#include "modules/loading/process_dat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/dat/dat_source.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/data_files.hpp"
#include "modules/loading/title_intake.hpp"
#include "modules/progress_bar.hpp"
#include "modules/titletools.hpp"

namespace fs = std::filesystem;

namespace {

// How loading stops for a DAT: the exit status of a single-file command-line run.
enum class Stop { not_compatible = 1, already_processed = 0, no_titles = 1, unreadable = 1 };

// Says that the DAT can't be read to its end, and why; `skipping` ends the message.
void print_unreadable(const fs::path& dat_file, const DatReadError& error, const std::string& skipping) {
  const std::string path = Font::b + "\"" + dat_file.string() + "\"" + Font::be;
  eprint(error_line(path + ". The DAT file can't be read to its end: " + error.what() + ".") + skipping, "error");
}

// Ends the run for a single input file, with `reason` for the window; for a folder or wildcard,
// gives the skipped result.
DatLoadResult stop_loading(Stop stop, InputType input_type, const UserInput* gui_input, std::string reason = {}) {
  if (input_type == InputType::file) exit_run(static_cast<int>(stop), gui_input != nullptr, std::move(reason));
  DatLoadResult skipped;
  skipped.dat.end = true;
  skipped.failed = static_cast<int>(stop) != 0;
  return skipped;
}

// Tests the text entries of a system list; its single-entry maps stay where they are.
void test_system_list(SettingsEntries& entries, std::string_view origin) {
  std::vector<std::string> texts;
  for (const SettingsEntry& entry : entries)
    if (!entry.is_map) texts.push_back(entry.value);
  const std::size_t before = texts.size();
  regex_test(texts, origin, "user filter");
  if (texts.size() == before) return;
  // The survivors keep their order, so they are a subsequence of the original texts.
  SettingsEntries kept;
  std::size_t next = 0;
  for (SettingsEntry& entry : entries) {
    if (entry.is_map) {
      kept.push_back(std::move(entry));
    } else if (next < texts.size() && texts[next] == entry.value) {
      kept.push_back(std::move(entry));
      ++next;
    }
  }
  entries = std::move(kept);
}

}  // namespace

void check_user_expressions(Config& config) {
  if (!config.user_input.no_overrides) {
    regex_test(config.global_exclude, "global exclude", "user filter");
    regex_test(config.global_include, "global include", "user filter");
    test_system_list(config.system_exclude, "system exclude");
    test_system_list(config.system_include, "system include");
  }
  if (!config.global_filter.empty()) regex_test(config.global_filter, "global post filter", "user filter");
  if (!config.system_filter.empty()) {
    // The override markers go first, then the entries that survived the test.
    SettingsEntries markers, others;
    for (SettingsEntry& entry : config.system_filter) {
      (is_override_entry(entry) ? markers : others).push_back(std::move(entry));
    }
    test_system_list(others, "system post filter");
    markers.insert(markers.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    config.system_filter = std::move(markers);
  }
}

namespace {

// The header's texts come from outside: their control characters are shown, not obeyed.
void print_dat_details(const Dat& dat) {
  eprint();
  eprint(Font::b + "DAT DETAILS" + Font::be, PrintOptions{.section = true});
  eprint("Description:  " + Text::printable(dat.description), PrintOptions{.wrap = false, .section = true});
  eprint("Author/s:     " + Text::printable(dat.author), PrintOptions{.indent = 14, .section = true});
  eprint("URL:          " + Text::printable(dat.url), PrintOptions{.section = true});
  eprint("Version:      " + Text::printable(dat.version) + "\n", PrintOptions{.section = true});
}

void print_dupe_warning(const DupeRenames& renames) {
  if (renames.empty()) return;
  eprint(
      "• The following titles with identical names were found in the input DAT file, and will be renamed. They "
      "won't be processed as clones:\n",
      "warning");
  for (const auto& [old_name, new_name] : renames) {
    eprint("  •  " + Font::warning_bold + Text::printable(old_name) + Font::warning + " -> " + Font::warning_bold +
               Text::printable(new_name) + Font::warning,
           PrintOptions{.wrap = false, .level = "warning"});
  }
  eprint(Font::end, PrintOptions{.wrap = false});
}

}  // namespace

int windows_pool_size(std::size_t title_count, int cpu_count) {
  int processes = static_cast<int>(std::floor(std::sqrt(static_cast<double>(title_count) * 0.001)));
  if (processes <= 0) processes = 1;
  if (processes > 1) processes += 6;
  return std::max(1, std::min(processes, cpu_count));
}

TitleGrouper::TitleGrouper(std::size_t expected, std::int64_t& duplicate_titles_count, DupeRenames& renames)
    : walks_(std::make_unique<DupeWalks>(expected)), duplicates_(duplicate_titles_count), renames_(renames) {
  groups_.reserve(expected);
}

TitleGrouper::~TitleGrouper() = default;

bool TitleGrouper::add(DatNodePtr record) {
  TitleSet& group = groups_.try_emplace(record->group_name).first->second;
  const DupeWalks::Placed placed = walks_->place(*record, &group, renames_);
  // A record with the same texts meets the same group record of the same full name first, and
  // no later record changes which one that is: names are never taken from a record.
  const bool repeat_is_duplicate = placed == DupeWalks::Placed::own_name || placed == DupeWalks::Placed::duplicate;
  if (placed == DupeWalks::Placed::duplicate || placed == DupeWalks::Placed::walked_to_same) {
    ++duplicates_;
    return repeat_is_duplicate;
  }
  // Records come in creation order, so each one goes at the end of its group.
  group.insert(group.end(), std::move(record));
  return repeat_is_duplicate;
}

void TitleGrouper::add_duplicate() { ++duplicates_; }

TitleGroups TitleGrouper::finish() {
  walks_.reset();
  return std::move(groups_);
}

TitleGroups group_titles(std::vector<DatNodePtr> records, std::int64_t& duplicate_titles_count, DupeRenames& renames) {
  TitleGrouper grouper(records.size(), duplicate_titles_count, renames);
  for (DatNodePtr& record : records) grouper.add(std::move(record));
  return grouper.finish();
}

DatLoadResult process_dat(const fs::path& dat_file, InputType input_type, const UserInput* gui_input, Config& config) {
  const std::string skipping = input_type == InputType::file ? "" : " Skipping file...";
  std::error_code ignored;
  const fs::path absolute = fs::absolute(dat_file, ignored);
  eprint("• Reading DAT file: " + Font::b + "\"" + absolute.string() + "\"" + Font::be);
  eprint("• Checking DAT file format... ");

  if (is_special_file(dat_file)) {
    eprint(error_line(Font::b + "\"" + dat_file.string() + "\"" + Font::be +
                      " isn't a regular file, so it can't be read as a DAT file.") +
               skipping,
           "error");
    return stop_loading(Stop::not_compatible, input_type, gui_input, "it isn't a regular file");
  }

  DatLoadResult result;
  // The file is opened once: its header and its titles are read from the one source.
  std::optional<DatSource> source;
  std::string refusal;
  try {
    source.emplace(dat_file);
    DatHeaderReading header = read_dat_header(*source, Dat{}, config, gui_input);
    result.dat = std::move(header.dat);
    refusal = std::move(header.refusal);
  } catch (const DatFileError& error) {
    eprint(error_line(error.what()) + "." + skipping, "error");
    // Told once: the window's run ends quietly with the reason; the command line's passes it on.
    if (input_type == InputType::file && gui_input) exit_run(1, true, error.what());
    if (input_type == InputType::file) throw;
    return stop_loading(Stop::not_compatible, input_type, gui_input);
  } catch (const std::system_error& error) {
    eprint(error_line(error.what()) + "." + skipping, "error");
    if (input_type == InputType::file && gui_input) exit_run(1, true, error.what());
    if (input_type == InputType::file) throw;
    return stop_loading(Stop::not_compatible, input_type, gui_input);
  } catch (const DatReadError& error) {
    // A header line too long to read, or an encoding the file can't be read in.
    print_unreadable(dat_file, error, skipping);
    return stop_loading(Stop::unreadable, input_type, gui_input, error.what());
  }
  Dat& dat = result.dat;
  if (dat.end) {
    const std::string why = refusal.empty() ? "" : ": " + refusal;
    eprint("• " + Font::b + "\"" + dat_file.string() + "\"" + Font::be + " isn't a compatible DAT file" + why + "." +
               skipping,
           "error");
    return stop_loading(Stop::not_compatible, input_type, gui_input, "it isn't a compatible DAT file" + why);
  }

  import_system_settings(config, dat.search_name);

  if (!dat.pellix.empty() && !config.user_input.reprocess_dat) {
    eprint("• Skipping file as it's already been processed by Pellix. You can allow this with the " + Font::b +
           "--reprocess" + Font::be + " flag, or in the Pellix GUI go to " + Font::b + "Options > Output options" +
           Font::be + " and enable " + Font::b + "Allow processing of already processed files" + Font::be + ".");
    return stop_loading(Stop::already_processed, input_type, gui_input,
                        "Pellix has processed it already. To process it again, check \"Allow processing of already "
                        "processed files\" under Options > Output options");
  }

  print_dat_details(dat);

  // Warnings about cleaned or dropped titles may come before the done line.
  const ProgressLine reading("• Reading DAT file...");
  TitleIntake intake(config, dat);
  try {
    if (!intake.read_in_pieces(*source)) {
      const TitleSink take = [&intake](TitleData&& title) { intake.add(std::move(title)); };
      if (dat.is_clrmamepro) {
        read_clrmamepro_titles(*source, dat, take);
      } else {
        read_logiqx_titles(*source, logiqx_title_tags(), take);
      }
    }
  } catch (const DatReadError& error) {
    // A DAT read only in part would lose every title after the place where reading stopped.
    print_unreadable(dat_file, error, skipping);
    return stop_loading(Stop::unreadable, input_type, gui_input, error.what());
  }
#ifdef _WIN32
  config.cpu_count = windows_pool_size(intake.count(), config.cpu_count);
  if (config.cpu_count == 1) config.user_input.single_cpu = true;
#endif
  reading.done("• Reading DAT file... done.");

  if (may_be_numbered(dat)) {
    dat.numbered = intake.all_numbered();
    eprint("• Numbered dat detected: " + std::string(dat.numbered ? "Yes" : "No"), PrintOptions{.indent = 3});
  }
  if (intake.count() == 0) {
    eprint(
        error_line(Font::b + "\"" + dat_file.string() + "\"" + Font::be +
                   ". No valid titles in input DAT file. Titles must have at least a size or one digest." + skipping),
        "error");
    return stop_loading(Stop::no_titles, input_type, gui_input, "it has no valid titles");
  }

  check_user_expressions(config);

  result.clone_list = import_clone_list_mia_ra(dat, gui_input, config);
  MetadataMap metadata = import_metadata(dat, config);

  DupeRenames renames;
  result.processed_titles = intake.groups(dat, std::move(metadata), config.stats.duplicate_titles_count, renames);
  print_dupe_warning(renames);

  eprint(std::string(PROCESSING_TITLE) + "... done.", PrintOptions{.overwrite = true});
  return result;
}
