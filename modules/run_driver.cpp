#include "modules/run_driver.hpp"

#include <fnmatch.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/shared_threads.hpp"
#include "modules/clone_lists/mias.hpp"
#include "modules/clone_lists/retroachievements.hpp"
#include "modules/clone_lists/update_clone_list_metadata.hpp"
#include "modules/clone_lists/variants_orchestrator.hpp"
#include "modules/config/config.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/constants.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/dat/removes.hpp"
#include "modules/data_files.hpp"
#include "modules/input.hpp"
#include "modules/loading/process_dat.hpp"
#include "modules/number_texts.hpp"
#include "modules/output.hpp"
#include "modules/output_names.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/stats.hpp"
#include "modules/title_selection/choose_1g1r_orchestrator.hpp"
#include "modules/title_selection/excludes.hpp"
#include "modules/title_selection/filter_languages.hpp"
#include "modules/title_selection/filter_regions.hpp"
#include "modules/title_selection/includes.hpp"
#include "modules/title_selection/overrides_post_filters.hpp"

namespace fs = std::filesystem;

namespace {

void print_banner() {
  const std::string banner = "Pellix " + std::string(PROGRAM_VERSION);
  eprint("\n\n" + Font::b + banner + Font::be, PrintOptions{.wrap = false});
  std::string rule;
  for (std::size_t i = 0; i < banner.size(); ++i) rule += "─";
  eprint(rule, PrintOptions{.wrap = false});
}

// The entries of `folder` accepted by `keep`, in the file system's listing order.
template <class Keep>
std::vector<fs::path> list_folder(const fs::path& folder, Keep keep) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return files;
  for (const fs::directory_entry& entry : it) {
    if (keep(entry.path().filename().string())) files.push_back(entry.path());
  }
  return files;
}

// Asks about the missing clone list or metadata folder and downloads them on "y".
void offer_missing_data(const Config& config, const UserInput* gui_input) {
  std::error_code error;
  if (fs::is_directory(config.path_clone_list, error) && fs::is_directory(config.path_metadata, error)) return;
  // The question is byte for byte the one users and scripts know, "missing,Pellix" included.
  bool download = ask_yes_no(Font::b + "Warning:" + Font::be +
                                 " Clone lists or metadata files are missing,Pellix is more accurate with them. Do "
                                 "you want to download them? (y/n) >",
                             PrintOptions{.level = "warning", .indent = 0});
  if (download) update_clonelists_metadata(config, gui_input, true);
}

std::size_t title_count(const TitleGroups& processed_titles) {
  std::size_t count = 0;
  for (const auto& [group_name, titles] : processed_titles) count += titles.size();
  return count;
}

// What one DAT's run leaves behind: its records and the indexes and lists that share them.
struct FinishedDat {
  DatLoadResult loaded;
  QuickLookup quick_lookup;
  TitleGroups processed_titles;
  Removes removed_titles;
  ReportData report;
};

// Keeps the last DAT of a command-line run until the process ends, which follows at once: the
// system takes the memory back in one go, where releasing hundreds of thousands of small records
// one by one costs a good share of the run. The holder stays reachable, so leak checkers do not
// count it as lost; a later run in the same process releases the earlier one first.
void keep_until_exit(FinishedDat finished) {
  static FinishedDat* kept = nullptr;
  delete kept;
  kept = new FinishedDat(std::move(finished));
}

// Ends one DAT's part of the run, however it ends (declared before the DAT's records, so that
// it goes after them). Every thread drops what it keeps of the DAT's values, so that the next DAT
// shares its own. A window-started run also gives the memory that the C library keeps free back
// to the system: the window lives on after its runs, and the library would hold the free space
// of the records (most of what a large DAT took) until the process ends. A command line ends
// soon after, and the system takes it all back then.
class DatEnd {
 public:
  explicit DatEnd(bool gui_run) : gui_run_(gui_run) {}
  DatEnd(const DatEnd&) = delete;
  DatEnd& operator=(const DatEnd&) = delete;
  ~DatEnd() {
    // What a DAT that ended early stopped on is said here; the others' was said after the stages.
    try {
      warn_stopped_matches();
    } catch (...) {
    }
    SharedThreads::tidy_threads();
#if defined(__GLIBC__)
    if (gui_run_) malloc_trim(0);
#endif
  }

 private:
  [[maybe_unused]] bool gui_run_;
};

// In a window-started run, has the C library give free memory at the top of each thread's heap
// back at once, as a threshold it does not raise: the library raises it after large blocks go
// (up to 32 MB per heap), and free memory below it stays with the window until the process ends.
void keep_little_free_memory() {
#if defined(__GLIBC__)
  [[maybe_unused]] static const bool set = mallopt(M_TRIM_THRESHOLD, 128 * 1024) != 0;
#endif
}

// The stages of one DAT, each under its condition; returns the title groups.
TitleGroups run_stages(TitleGroups processed_titles, const QuickLookup& quick_lookup, Config& config,
                       DatLoadResult& loaded, Removes& removed_titles) {
  const UserInput& options = config.user_input;
  if (options.label_mia) mias(quick_lookup, config, loaded.clone_list);
  if (options.label_retro) retroachievements(quick_lookup, config, loaded.clone_list);
  if (!options.no_1g1r) {
    processed_titles = clone_list_variants_orchestrator(std::move(processed_titles), quick_lookup, config,
                                                        loaded.clone_list, removed_titles, false);
  }
  processed_titles = excludes(std::move(processed_titles), config, removed_titles);
  if (config.user_input.filter_languages) {
    processed_titles = filter_languages(std::move(processed_titles), config, removed_titles);
  }
  processed_titles = filter_regions(std::move(processed_titles), config, removed_titles);
  if (!config.user_input.no_1g1r) {
    processed_titles = choose_1g1r_orchestrator(std::move(processed_titles), quick_lookup, config, loaded.dat.numbered);
  }
  if (!config.user_input.no_overrides && (!config.global_include.empty() || !config.system_include.empty())) {
    processed_titles = includes(std::move(processed_titles), quick_lookup, config, removed_titles);
  }
  if (!config.global_filter.empty() || !config.system_filter.empty()) {
    processed_titles = post_filters(std::move(processed_titles), config, removed_titles);
  }
  return processed_titles;
}

}  // namespace

QuickLookupParts quick_lookup_parts(const Config& config, const CloneList& clone_list) {
  const UserInput& options = config.user_input;
  QuickLookupParts parts;
  parts.names = (!options.no_1g1r && !clone_list.variants.empty()) ||
                (!options.no_overrides && (!config.global_include.empty() || !config.system_include.empty()));
  parts.digests =
      (options.label_mia && !clone_list.mias.empty()) || (options.label_retro && !clone_list.retroachievements.empty());
  return parts;
}

ExpandedInput expand_input(const std::string& input) {
  ExpandedInput expanded;
  std::error_code error;
  if (fs::is_directory(input, error)) {
    expanded.type = InputType::folder;
    expanded.dat_files = list_folder(input, [](const std::string& name) { return name.ends_with(".dat"); });
    return expanded;
  }
  if (input.find('*') != std::string::npos) {
    expanded.type = InputType::wildcard;
    fs::path pattern(input);
    std::string last = pattern.filename().string();
    expanded.dat_files = list_folder(pattern.parent_path(), [&last](const std::string& name) {
      return fnmatch(last.c_str(), name.c_str(), FNM_PERIOD) == 0;
    });
    return expanded;
  }
  expanded.type = InputType::file;
  expanded.dat_files.push_back(fs::absolute(input, error));
  return expanded;
}

std::string failure_kind(const std::exception& failure) {
  // Most particular kinds first: a FileError is a system error, a DAT file error a runtime one.
  if (dynamic_cast<const DatFileError*>(&failure)) return "DAT file error";
  if (dynamic_cast<const SettingsFileError*>(&failure)) return "Settings file error";
  if (dynamic_cast<const RegexError*>(&failure)) return "Regular expression error";
  if (dynamic_cast<const FileError*>(&failure)) return "File error";
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) return "File system error";
  if (dynamic_cast<const std::system_error*>(&failure)) return "System error";
  if (dynamic_cast<const nlohmann::json::exception*>(&failure)) return "JSON data error";
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return "Out of memory";
  if (dynamic_cast<const std::logic_error*>(&failure)) return "Internal error";
  if (dynamic_cast<const std::runtime_error*>(&failure)) return "Error";
  return "Unexpected failure";
}

std::string failure_reason(const std::exception& failure) {
  std::string message = failure.what();
  // The library's own text ("filesystem error: cannot create directories: ...") names its type
  // and operation; the system's message and the path say what the user can act on.
  if (const auto* file_system = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    message = file_system->code().message();
    if (!file_system->path1().empty()) message += ": '" + file_system->path1().string() + "'";
  }
  return failure_kind(failure) + ": " + message;
}

std::string summary_text(const SummaryFacts& facts) {
  const std::string time = fmt::format("{:.2f}", std::round(facts.seconds * 100) / 100);
  const bool written = facts.written_count > 0;
  std::string folder_details;
  if (!written) {
    folder_details = " No DAT file has been created.";
  } else if (!facts.to_stdout) {
    folder_details = " Any DATs that have been created are in the " + Font::b + "\"" + facts.output_folder + "\"" +
                     Font::be + " folder.";
  }
  if (facts.dat_count == 1 && facts.region_split_or_removes && written) {
    // "in " follows the closing quote without a space: the summary line is kept as users know it.
    std::string text =
        "• Finished processing " + Font::b + "\"" + facts.input_path + "\"" + Font::be + "in " + time + "s.";
    if (!facts.to_stdout) {
      text += " DATs have been created in the " + Font::b + "\"" + facts.output_folder + "\"" + Font::be + " folder.";
    }
    return text;
  }
  if (facts.dat_count == 1 && facts.final_count != 0) {
    std::string text = "• Finished adding " + thousands_text(facts.final_count) + " titles";
    if (!facts.to_stdout) text += " to " + Font::b + facts.output_filename + "\"" + Font::be;
    return text + " in " + time + "s.";
  }
  if (facts.dat_count == 1 && facts.type == InputType::folder) {
    return "• Finished processing 1 file in the " + Font::b + "\"" + facts.input_path + "\"" + Font::be +
           " folder in " + time + "s." + folder_details;
  }
  if (facts.dat_count > 1 && facts.type != InputType::file) {
    std::string folder =
        facts.type == InputType::wildcard ? fs::path(facts.input_path).parent_path().string() : facts.input_path;
    return "• Finished processing " + std::to_string(facts.dat_count) + " files in the " + Font::b + "\"" + folder +
           "\"" + Font::be + " folder in " + time + "s." + folder_details;
  }
  return "";
}

std::string_view summary_level(const SummaryFacts& facts) {
  if (facts.failed_count > 0) return "error";
  return facts.written_count > 0 ? "success" : "warning";
}

std::string failure_text(const SummaryFacts& facts) {
  if (facts.failed_count == 0) return "";
  if (facts.dat_count == 1) return "• The DAT file failed; see the message above.";
  return "• " + std::to_string(facts.failed_count) + " of the " + std::to_string(facts.dat_count) +
         " DAT files failed; see the messages above.";
}

void pellix_main(int argc, const char* const* argv, const UserInput* gui_input) {
  pellix_main(argc, argv, gui_input, {});
}

namespace {

void run_program(int argc, const char* const* argv, const UserInput* gui_input, const fs::path& program_folder);

}  // namespace

void pellix_main(int argc, const char* const* argv, const UserInput* gui_input, const fs::path& program_folder) {
  if (gui_input == nullptr) {
    run_program(argc, argv, gui_input, program_folder);
    return;
  }
  try {
    run_program(argc, argv, gui_input, program_folder);
  } catch (const SettingsFileError& failure) {
    // The reader has told it on the console already; the window gets it once more, in its box.
    exit_run(1, true, failure_reason(failure));
  }
}

namespace {

void run_program(int argc, const char* const* argv, const UserInput* gui_input, const fs::path& program_folder) {
  const auto start = std::chrono::steady_clock::now();
  const bool gui_run = gui_input != nullptr;
  if (gui_run) keep_little_free_memory();
  print_banner();

  if (!gui_run && argc <= 1) {
    print_bare_usage(program_name(argc > 0 ? argv[0] : nullptr));
    throw ExitStatus{0};
  }

  UserInput user_input = gui_run ? *gui_input : check_input(argc, argv);
  Config config(std::move(user_input), program_folder);

  if (!config.minimum_version.empty()) minimum_version(config.minimum_version, CONFIG_FILE, gui_input);
  if (config.user_input.update) update_clonelists_metadata(config, gui_input);
  if (config.user_input.offer_missing_data) offer_missing_data(config, gui_input);

  const std::string input = config.user_input.input_file_name;
  ExpandedInput expanded = expand_input(input);
  std::error_code error;
  if (expanded.type == InputType::folder) eprint("• Processing folder...");
  if (expanded.type != InputType::wildcard && !fs::exists(input, error)) {
    eprint("Can't find the specified input DAT or folder " + Font::b + "\"" + input + "\"." + Font::be,
           PrintOptions{.level = "warning", .indent = 0});
    exit_run(1, gui_run, "the file can't be found");
  }
  if (expanded.dat_files.empty()) {
    eprint("No DAT files found. Exiting...", "warning");
    return;
  }

  const std::size_t count = expanded.dat_files.size();
  long long final_count = 0;
  std::string output_filename;
  std::size_t written_count = 0;
  std::size_t failed_count = 0;
  // In a folder or wildcard run a DAT that fails is counted and the others go on; a single DAT's
  // failure ends the run where it happens.
  const bool single = expanded.type == InputType::file;
  for (std::size_t i = 0; i < count; ++i) {
    const DatEnd dat_end(gui_run);
    const fs::path& dat_file = expanded.dat_files[i];
    if (i > 0) config.stats = Stats{};
    if (count > 1) {
      eprint("\n" + Font::u + "Processing file " + std::to_string(i + 1) + "/" + std::to_string(count) + Font::ue +
             "\n");
    }
    Removes removed_titles;
    final_count = 0;
    DatLoadResult loaded;
    try {
      loaded = process_dat(dat_file, expanded.type, gui_input, config);
    } catch (const SettingsFileError&) {
      // The DAT's system settings file can't be used (the reader has said why): it stops only
      // the DATs of that system.
      if (single) throw;
      eprint("• The DAT file can't be processed without its system settings. Skipping file...", "error");
      ++failed_count;
      continue;
    }
    if (loaded.dat.end) {
      if (loaded.failed) ++failed_count;
      continue;
    }

    TitleGroups processed_titles = std::move(loaded.processed_titles);
    QuickLookup quick_lookup = build_quick_lookup(processed_titles, quick_lookup_parts(config, loaded.clone_list));
    config.stats.original_count =
        static_cast<std::int64_t>(title_count(processed_titles)) + config.stats.duplicate_titles_count;

    processed_titles = run_stages(std::move(processed_titles), quick_lookup, config, loaded, removed_titles);
    warn_stopped_matches();

    if (!config.user_input.trace.empty()) {
      eprint("• Trace complete.");
      continue;
    }
    ReportData report;
    if (config.user_input.report) report = get_report_data(processed_titles, config, loaded.dat);
    if (title_count(processed_titles) > 0) {
      bool all_written_to_files = false;
      try {
        all_written_to_files =
            WriteFiles::output(processed_titles, quick_lookup, report, config, loaded.dat, removed_titles, dat_file);
      } catch (const std::system_error& error) {
        // The writer has printed its file errors: the window's run ends quietly with the reason.
        if (single && gui_run && dynamic_cast<const FileError*>(&error)) exit_run(1, true, failure_reason(error));
        if (single) throw;
        // The writer prints its file errors; a folder that can't be made reaches here unsaid.
        if (dynamic_cast<const FileError*>(&error) == nullptr) eprint(error_line(error.what()), "error");
        eprint("• The output of this DAT file couldn't be written. Skipping file...", "error");
        ++failed_count;
        continue;
      }
      ++written_count;
      // The input goes only once every region DAT is safely in a file of its own.
      if (config.user_input.replace && config.user_input.output_region_split && all_written_to_files) {
        fs::remove(dat_file, error);
      }
      final_count = config.stats.final_count;
      output_filename = loaded.dat.output_filename;
      report_stats(removed_titles, config);
    } else {
      eprint("• No titles in the input DAT match your preferences. No DAT file has been created.", "error");
      if (expanded.type == InputType::file) exit_run(0, gui_run);
    }
    if (!gui_run && i + 1 == count) {
      keep_until_exit(FinishedDat{std::move(loaded), std::move(quick_lookup), std::move(processed_titles),
                                  std::move(removed_titles), std::move(report)});
    }
  }

  SummaryFacts facts;
  facts.dat_count = count;
  facts.type = expanded.type;
  facts.input_path = input;
  facts.output_folder = config.user_input.output_folder_name;
  if (config.user_input.test) facts.output_folder = OutputNames::test_folder(facts.output_folder).string();
  facts.output_filename = output_filename;
  facts.final_count = final_count;
  facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  facts.region_split_or_removes = config.user_input.output_region_split || config.user_input.output_remove_dat;
  facts.to_stdout = OutputNames::to_standard_output(config);
  facts.written_count = written_count;
  facts.failed_count = failed_count;
  if (config.user_input.trace.empty()) {
    const std::string text = summary_text(facts);
    if (!text.empty()) eprint("\n" + text, summary_level(facts));
  }
  if (failed_count > 0) {
    eprint(failure_text(facts), "error");
    exit_run(1, gui_run);
  }
}

}  // namespace
