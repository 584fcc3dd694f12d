#pragma once
// Loading one DAT: header, system settings, data files, title records and their groups.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modules/clone_lists/clone_list.hpp"
#include "modules/config/config.hpp"
#include "modules/dat/dat.hpp"
#include "modules/dat/dat_node.hpp"
#include "modules/dat/dupe_walks.hpp"
#include "modules/dat/title_data.hpp"

// What loading one DAT gives: its header, its system's clone list data and the title groups.
// `dat.end` set means the DAT is to be skipped; `failed` then tells a DAT that was refused (one
// that would end a single-file run with status 1) from one skipped as a normal outcome (already
// processed).
struct DatLoadResult {
  Dat dat;
  CloneList clone_list;
  TitleGroups processed_titles;
  bool failed = false;
};

// How the run's input named its DAT files: one DAT file, every DAT of a folder, or a wildcard
// pattern.
enum class InputType { file, folder, wildcard };

// Loads `dat_file`, named by an input of `input_type`, into title groups. An unusable DAT ends
// the run for a single file and is skipped otherwise; `gui_input`, when not null, makes every
// stop raise ExitPellix. A file that cannot be read raises for a single file.
DatLoadResult process_dat(const std::filesystem::path& dat_file, InputType input_type, const UserInput* gui_input,
                          Config& config);

// Drops the invalid regular expressions ("/" entries) of the user's exclude and include
// overrides (unless overrides are off) and of the global and system post filters, with a warning
// each; the system post filter's override markers move to its front.
void check_user_expressions(Config& config);

// Groups `records` (in their order, which is document order) by group name. A record whose full
// name and files equal an earlier record's of its group is dropped and counted in
// `duplicate_titles_count`; one whose name equals an earlier record's but whose files differ
// gets " (Dupe <n>)" on its full name, description, short name and region-free name, and the
// rename is added to `renames`. Takes about n log² n steps for n records, however many share a
// name.
TitleGroups group_titles(std::vector<DatNodePtr> records, std::int64_t& duplicate_titles_count, DupeRenames& renames);

// group_titles one record at a time: add() takes the records in document order, finish() gives
// the groups. Adding a record just built, while it is still in the processor's caches, costs a
// fraction of a pass over all records afterwards.
class TitleGrouper {
 public:
  // `expected`: about how many records will come (room is made for them).
  TitleGrouper(std::size_t expected, std::int64_t& duplicate_titles_count, DupeRenames& renames);
  ~TitleGrouper();
  TitleGrouper(const TitleGrouper&) = delete;
  TitleGrouper& operator=(const TitleGrouper&) = delete;

  // Groups the next record, or drops it as a duplicate, as group_titles does. Returns true when
  // a later record built of the same raw title is sure to be a duplicate of this one, whatever
  // comes between: this one kept the full name it came with, or was dropped as the duplicate of
  // the group's record of that name.
  bool add(DatNodePtr record);
  // Counts a record that was not built as a duplicate: see add().
  void add_duplicate();
  // The groups of the records added. Call once.
  TitleGroups finish();

 private:
  std::unique_ptr<DupeWalks> walks_;
  TitleGroups groups_;
  std::int64_t& duplicates_;
  DupeRenames& renames_;
};

// The pool size for a DAT of `title_count` titles on Windows: the integer part of
// sqrt(title_count / 1000), 0 counting as 1, any value above 1 raised by 6, then capped at
// `cpu_count`. So fewer than 4,000 titles give 1.
int windows_pool_size(std::size_t title_count, int cpu_count);
