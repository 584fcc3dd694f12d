#pragma once
// The run driver: one run of the program, from the options to the summary line.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modules/loading/process_dat.hpp"
#include "modules/quick_lookup.hpp"
#include "modules/user_input.hpp"

struct CloneList;
struct Config;

// The DAT files of one run and how they were named.
struct ExpandedInput {
  std::vector<std::filesystem::path> dat_files;
  InputType type = InputType::file;
};

// Expands `input` into DAT files: a folder's "*.dat" entries (not recursive), the entries of
// the parent folder matching a wildcard last component, or the one file. The order is the
// file system's listing order. Does not check that a single file exists.
ExpandedInput expand_input(const std::string& input);

// The indexes of the quick lookup that the stages of one DAT read, from the run's settings and
// the DAT's clone list: the name indexes for clone list variants and user includes, the digest
// indexes for MIA and RetroAchievements labels.
QuickLookupParts quick_lookup_parts(const Config& config, const CloneList& clone_list);

// Runs the program once. `argc`/`argv` are the command line; `gui_input`, when not null, is a
// window application's run options, used unchanged, and every stopping point raises
// ExitPellix instead of ending with a status. Ends a command-line run by throwing ExitStatus.
// In a folder or wildcard run a DAT that is refused, or whose output or system settings can't be
// used, is skipped; once the others are done, the run says how many failed and ends with status 1.
void pellix_main(int argc, const char* const* argv, const UserInput* gui_input);
// The same with the program folder given (empty: the folder of the running executable), so a
// window application built on another program folder runs its tasks on that folder's settings.
void pellix_main(int argc, const char* const* argv, const UserInput* gui_input,
                 const std::filesystem::path& program_folder);

// A plain description of the kind of `failure` ("File error", "DAT file error", "Out of
// memory" ...), for the reports of failures that no stage handled, on the command line and in
// the window application alike, in place of the platform's name for its type.
std::string failure_kind(const std::exception& failure);

// The kind and message of `failure` in one line ("File system error: Not a directory: '/out'"),
// as the window's plain report and its failure box give a failure of the user's files: a file
// system error gives the system's message and the path in place of the library's own text.
std::string failure_reason(const std::exception& failure);

// The summary printed after the loop, for the values given (without the leading empty line
// and colour that eprint adds); the empty text when no summary is due.
struct SummaryFacts {
  std::size_t dat_count = 0;
  InputType type = InputType::file;
  std::string input_path;       // the input as given (folder, wildcard or file), absolute
  std::string output_folder;    // in test mode its test folder (OutputNames::test_folder)
  std::string output_filename;  // the last DAT written
  long long final_count = 0;    // of the last DAT
  double seconds = 0;
  bool region_split_or_removes = false;
  bool to_stdout = false;
  std::size_t written_count = 0;  // DATs whose output was written
  std::size_t failed_count = 0;   // DATs refused or whose output could not be written
};
std::string summary_text(const SummaryFacts& facts);
// The level of the summary: "success" only when some DAT was written and none failed; "error"
// when one failed; "warning" when nothing was written and nothing failed.
std::string_view summary_level(const SummaryFacts& facts);
// The line that follows the summary when DATs failed, saying how many; empty when none did.
std::string failure_text(const SummaryFacts& facts);
