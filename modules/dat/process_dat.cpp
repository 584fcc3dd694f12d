#include "modules/dat/process_dat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/dat/title_intake.hpp"
#include "modules/data_files.hpp"
#include "modules/progress_bar.hpp"
#include "modules/stats.hpp"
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

// The value of a Dupe tag's digits, which may be any Unicode decimal digits; a value too long to
// count in is taken as 10^18, after which the next free number follows.
std::uint64_t dupe_number_value(const std::string& digits) {
  constexpr std::uint64_t CEILING = 1'000'000'000'000'000'000ULL;
  std::uint64_t value = 0;
  for (const char32_t code_point : Text::decode(digits)) {
    value = value * 10 + static_cast<std::uint64_t>(std::max(0, Text::digit_value(code_point)));
    if (value >= CEILING) return CEILING;
  }
  return value;
}

// The Dupe tag, " (Dupe <n>)", whose digits may be of any script.
const Pattern& dupe_tag() {
  static const Pattern tag(R"( \(Dupe (\d+)\))");
  return tag;
}

// True when `name` ends in " (Dupe <n>)" with ASCII digits, as every name a Dupe number gives.
bool ends_in_dupe_number(std::string_view name) {
  if (!name.ends_with(')')) return false;
  std::size_t digits = name.size() - 1;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  return digits < name.size() - 1 && name.substr(0, digits).ends_with(" (Dupe ");
}

// A hash of every value of every file, so that records with equal files hash alike.
std::size_t files_hash(const std::vector<FileDetails>& roms) {
  const std::hash<std::string_view> hash;
  std::size_t value = roms.size();
  for (const FileDetails& rom : roms) {
    for (std::size_t key = 0; key < FileDetails::KEY_COUNT; ++key)
      value = (value ^ hash(rom.value(static_cast<FileDetails::Key>(key)))) * 0x100000001b3ULL;
  }
  return value;
}

}  // namespace

// The walks that give same-named records their Dupe numbers, by the rule group_titles states.
//
// A record meets the records of its group that were added before it and hold its current full
// name. Meeting one with other files renames it with a Dupe number, and the walk goes on under
// the new name among the records added after the one it met; meeting one with the same files
// makes it a duplicate. Names are unique within a group, so a walk is a path: from each added
// record one step leads to the record holding the name a walk leaving it takes, which was added
// later. Taken step by step, the k-th title of a name would walk past k - 1 records and be
// renamed at each. Here the name a walk leaves each record with is worked out once, a walk jumps
// along the path in powers of two (only a record with the walker's files can stop it, and those
// are looked up by their files), each step's rename is recorded once, and the record is renamed
// once. A record then costs about log² n steps, however many titles share its name.
class DupeWalks {
 public:
  // `expected`: about how many records will be added (room is made for them).
  explicit DupeWalks(std::size_t expected) { first_of_name_.reserve(expected); }
  DupeWalks(const DupeWalks&) = delete;
  DupeWalks& operator=(const DupeWalks&) = delete;

  // What place() did with a record.
  enum class Placed {
    own_name,        // added under the full name it came with
    renamed,         // added with a Dupe number
    duplicate,       // dropped: the group's record of its full name has its files
    walked_to_same,  // dropped: a Dupe walk met a record with its files
  };

  // Walks `record`, of group `group`, as group_titles says. A duplicate is not added. Otherwise
  // gives the record the Dupe number its walk ends with, if it met a record, and adds it. Each
  // rename of the walk goes into `renames`.
  Placed place(DatNode& record, const TitleSet* group, DupeRenames& renames) {
    const std::uint32_t first = find(record.full_name, group);
    if (first == NONE) {
      add(record, group);
      return Placed::own_name;
    }
    if (added_[first].record->roms == record.roms) return Placed::duplicate;
    // The first record of the path with the same files ends the walk; the others cannot.
    std::uint32_t reached = first;
    std::uint64_t steps = 0;
    std::vector<std::uint32_t> candidates;
    const auto [same, same_end] = same_files_.equal_range(files_key(group, record.roms));
    for (auto at = same; at != same_end; ++at) {
      const Added& candidate = added_[at->second];
      if (at->second > first && candidate.group == group && candidate.record->roms == record.roms)
        candidates.push_back(at->second);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const std::uint32_t candidate : candidates) {
      reached = advance(reached, candidate, steps);
      if (reached == candidate) {
        take_steps(first, reached, renames);
        return Placed::walked_to_same;
      }
    }
    reached = advance(reached, NONE, steps);
    take_steps(first, reached, renames);
    take_step(reached, renames);
    give_number(record, steps + 1, leave(reached));
    add(record, group);
    return Placed::renamed;
  }

 private:
  static constexpr std::uint32_t NONE = static_cast<std::uint32_t>(-1);

  // The name a walk takes when it leaves a record, and its Dupe number.
  struct Leave {
    std::string name;
    std::uint64_t number = 0;
  };

  // What a walk learns of a record. Most records share no name and are never walked through, so
  // a record gets one only when a walk first reaches it.
  struct Walked {
    std::optional<Leave> leave;  // worked out when a walk first needs it
    std::uint32_t next = NONE;   // the record of the group named `leave`, once found
    bool taken = false;          // the rename to `leave` is recorded
    // Valid while `epoch` is the walks' epoch:
    std::uint32_t epoch = 0;
    std::vector<std::uint32_t> jumps;  // jumps[i - 1]: the record 2^i steps on, or NONE if not known
    std::uint32_t taken_until = NONE;  // a record further on; every step before it is recorded
  };

  struct Added {
    const DatNode* record = nullptr;
    const TitleSet* group = nullptr;
    std::uint32_t same_name = NONE;     // the next added record of the same full name
    std::uint32_t last_of_name = NONE;  // in the first record of a full name: its last record
    std::uint32_t walked = NONE;        // its entry in walked_, once a walk has reached it
  };

  // The first added record of each full name, found by the name: an open-addressing table of
  // record numbers, which takes a few bytes a name where a node of a hash map takes 40.
  class FirstOfName {
   public:
    explicit FirstOfName(const std::pmr::deque<Added>& added) : added_(added) {}

    // The first record named `name`, or NONE.
    std::uint32_t find(std::string_view name) const {
      if (slots_.empty()) return NONE;
      for (std::size_t slot = home(name);; slot = (slot + 1) & (slots_.size() - 1)) {
        const std::uint32_t at = slots_[slot];
        if (at == NONE || added_[at].record->full_name == name) return at;
      }
    }

    // Makes room for `count` names.
    void reserve(std::size_t count) {
      if (2 * count > slots_.size()) grow(2 * count);
    }

    // Makes record `at` the first of its name, which no record held has.
    void insert(std::uint32_t at) {
      if (2 * (count_ + 1) > slots_.size()) grow(2 * (count_ + 1));
      place(at);
      ++count_;
    }

   private:
    std::size_t home(std::string_view name) const { return std::hash<std::string_view>{}(name) & (slots_.size() - 1); }

    void place(std::uint32_t at) {
      std::size_t slot = home(added_[at].record->full_name);
      while (slots_[slot] != NONE) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = at;
    }

    // Makes the table at least `least` slots long, the records held placed again.
    void grow(std::size_t least) {
      std::size_t size = std::max<std::size_t>(64, slots_.size());
      while (size < least) size *= 2;
      std::vector<std::uint32_t> old(size, NONE);
      old.swap(slots_);
      for (const std::uint32_t at : old)
        if (at != NONE) place(at);
    }

    const std::pmr::deque<Added>& added_;
    std::vector<std::uint32_t> slots_;  // a record number or NONE; the size is a power of two
    std::size_t count_ = 0;
  };

  static std::size_t files_key(const TitleSet* group, const std::vector<FileDetails>& roms) {
    const std::size_t group_hash = std::hash<const TitleSet*>{}(group);
    return files_hash(roms) ^ (group_hash * 0x9e3779b97f4a7c15ULL);
  }

  // The added record of `group` named `name`, or NONE.
  std::uint32_t find(std::string_view name, const TitleSet* group) const {
    for (std::uint32_t at = first_of_name_.find(name); at != NONE; at = added_[at].same_name)
      if (added_[at].group == group) return at;
    return NONE;
  }

  // True when a walk that leaves record `at` may not take `name`: a record of another group
  // holds it, or one of its own group that the walk has passed. The output keeps one title per
  // full name, so such a name would lose a title.
  bool held(const std::string& name, const TitleSet* group, std::uint32_t at) const {
    for (std::uint32_t other = first_of_name_.find(name); other != NONE; other = added_[other].same_name)
      if (added_[other].group != group || other <= at) return true;
    return false;
  }

  // The name a walk takes when it leaves record `at`: the next Dupe number after the first one
  // its name carries (every Dupe tag removed), or 1, passing over the names it may not take.
  const Leave& leave(std::uint32_t at) {
    Walked& entry = walked(at);
    if (entry.leave) return *entry.leave;
    const Added& added = added_[at];
    const std::string& name = added.record->full_name;
    std::uint64_t number = 1;
    std::string base;
    if (const auto found = dupe_tag().search(name)) {
      number = dupe_number_value(found->group(name, 1)) + 1;
      base = dupe_tag().remove(name);
    } else {
      base = name;
    }
    std::string renamed = base + " (Dupe " + std::to_string(number) + ")";
    while (held(renamed, added.group, at)) renamed = base + " (Dupe " + std::to_string(++number) + ")";
    entry.leave = Leave{std::move(renamed), number};
    leavers_.emplace(entry.leave->name, at);
    return *entry.leave;
  }

  // The record one step on from record `at`, or NONE at the end of its path.
  std::uint32_t next(std::uint32_t at) {
    if (walked(at).next != NONE) return walked(at).next;
    const std::uint32_t found = find(leave(at).name, added_[at].group);
    walked(at).next = found;
    return found;
  }

  // Drops what the record knows of later steps, when the paths changed since it learnt it.
  void refresh(Walked& entry) const {
    if (entry.epoch == epoch_) return;
    entry.epoch = epoch_;
    entry.jumps.clear();
    entry.taken_until = NONE;
  }

  // The record 2^level steps on from record `at`, or NONE when the path is shorter.
  std::uint32_t ancestor(std::uint32_t at, std::size_t level) {
    if (level == 0) return next(at);
    refresh(walked(at));
    const std::vector<std::uint32_t>& known = walked(at).jumps;
    if (known.size() >= level && known[level - 1] != NONE) return known[level - 1];
    const std::uint32_t half = ancestor(at, level - 1);
    if (half == NONE) return NONE;
    const std::uint32_t whole = ancestor(half, level - 1);
    if (whole == NONE) return NONE;
    std::vector<std::uint32_t>& jumps = walked(at).jumps;
    if (jumps.size() < level) {
      jumps.reserve(levels_);
      jumps.resize(level, NONE);
    }
    jumps[level - 1] = whole;
    return whole;
  }

  // The farthest record on the path from record `at` that was added no later than record
  // `bound`, counting the steps taken into `steps`. Records come later along a path.
  std::uint32_t advance(std::uint32_t at, std::uint32_t bound, std::uint64_t& steps) {
    for (std::size_t level = levels_; level-- > 0;) {
      const std::uint32_t further = ancestor(at, level);
      if (further != NONE && further <= bound) {
        at = further;
        steps += std::uint64_t{1} << level;
      }
    }
    return at;
  }

  // The first record on the path from record `at` whose step is not recorded, or the path's end.
  std::uint32_t first_untaken(std::uint32_t at) {
    std::uint32_t found = at;
    while (walked(found).taken) {
      Walked& entry = walked(found);
      refresh(entry);
      const std::uint32_t further = entry.taken_until != NONE ? entry.taken_until : next(found);
      if (further == NONE) break;
      found = further;
    }
    // Later searches from the records passed go straight to the one found.
    for (std::uint32_t step = at; step != found;) {
      Walked& entry = walked(step);
      const std::uint32_t further = entry.taken_until != NONE ? entry.taken_until : next(step);
      entry.taken_until = found;
      step = further;
    }
    return found;
  }

  // Records the renames of the steps from record `from` to record `to`, a later record of its path.
  void take_steps(std::uint32_t from, std::uint32_t to, DupeRenames& renames) {
    for (std::uint32_t at = first_untaken(from); at < to; at = first_untaken(next(at))) take_step(at, renames);
  }

  // Records the rename of the step at record `at` (its leave name) and marks the step taken.
  void take_step(std::uint32_t at, DupeRenames& renames) {
    renames.emplace(added_[at].record->full_name, leave(at).name);
    walked(at).taken = true;
  }

  // Gives `record` the Dupe number of `last` as `renamed` renames in a row would: the first
  // removes every Dupe tag from the four names when its full name has one, each later one
  // removes them again (a removal can join the text around a tag into a new tag), and each
  // appends its own tag.
  static void give_number(DatNode& record, std::uint64_t renamed, const Leave& last) {
    const bool tagged = dupe_tag().search(record.full_name).has_value();
    const std::string tag = " (Dupe " + std::to_string(last.number) + ")";
    for (std::string* field : {&record.description, &record.short_name, &record.region_free_name}) {
      std::string kept = tagged ? dupe_tag().remove(*field) : *field;
      for (std::uint64_t n = 1; n < renamed && dupe_tag().search(kept); ++n) kept = dupe_tag().remove(kept);
      *field = kept + tag;
    }
    record.full_name = last.name;
  }

  // What walks know of record `at`, made when none has reached it yet.
  Walked& walked(std::uint32_t at) {
    Added& entry = added_[at];
    if (entry.walked == NONE) {
      entry.walked = static_cast<std::uint32_t>(walked_.size());
      walked_.emplace_back();
    }
    return walked_[entry.walked];
  }

  void add(const DatNode& record, const TitleSet* group) {
    const auto index = static_cast<std::uint32_t>(added_.size());
    Added entry;
    entry.record = &record;
    entry.group = group;
    added_.push_back(std::move(entry));
    // A path is never longer than the records added: its jumps reach that far.
    while ((std::uint64_t{1} << levels_) <= added_.size()) ++levels_;
    if (const std::uint32_t first = first_of_name_.find(record.full_name); first == NONE) {
      first_of_name_.insert(index);
      added_[index].last_of_name = index;
    } else {
      added_[added_[first].last_of_name].same_name = index;
      added_[first].last_of_name = index;
    }
    // Walks leaving records of other groups may no longer take this name.
    const auto [leaving, leaving_end] = leavers_.equal_range(record.full_name);
    for (auto at = leaving; at != leaving_end;) {
      if (added_[at->second].group == group) {
        ++at;
        continue;
      }
      // A step that led to a record of its own group now leads elsewhere: every jump may be wrong.
      if (find(record.full_name, added_[at->second].group) != NONE) ++epoch_;
      Walked& leaver = walked(at->second);
      at = leavers_.erase(at);  // before the name it views goes
      leaver.leave.reset();
      leaver.next = NONE;
      leaver.taken = false;
    }
    // Only a record with a name that a Dupe number gives can be reached by a step.
    if (ends_in_dupe_number(record.full_name)) same_files_.emplace(files_key(group, record.roms), index);
  }

  std::size_t levels_ = 1;
  std::uint32_t epoch_ = 0;
  // The entries and index nodes come from one growing store, given back whole at the end: a
  // node of its own for every record would be given back one by one.
  std::pmr::monotonic_buffer_resource store_;
  // Every added record, in adding order; entries stay put as more are added, so views of their
  // names stay valid.
  std::pmr::deque<Added> added_{&store_};
  std::pmr::deque<Walked> walked_{&store_};  // by Added::walked; entries stay put as more are made
  FirstOfName first_of_name_{added_};
  std::pmr::unordered_multimap<std::string_view, std::uint32_t> leavers_{&store_};  // on each record's leave name
  std::pmr::unordered_multimap<std::size_t, std::uint32_t> same_files_{&store_};    // by files_key
};

namespace {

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
  try {
    result.dat = get_dat_header(dat_file, Dat{}, config, gui_input);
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
    eprint("• " + Font::b + "\"" + dat_file.string() + "\"" + Font::be + " isn't a compatible DAT file." + skipping,
           "error");
    return stop_loading(Stop::not_compatible, input_type, gui_input, "it isn't a compatible DAT file");
  }

  import_system_settings(config, dat.search_name);

  if (!dat.pellix.empty() && !config.user_input.reprocess_dat) {
    eprint("• Skipping file as it's already been processed by Pellix. You can allow this with the " + Font::b +
           "--reprocess" + Font::be + " flag, or in the Pellix GUI go to " + Font::b + "Options > Output options" +
           Font::be + " and enable " + Font::b + "Allow processing of already processed files" + Font::be + ".");
    return stop_loading(Stop::already_processed, input_type, gui_input);
  }

  print_dat_details(dat);

  // Warnings about cleaned or dropped titles may come before the done line.
  const ProgressLine reading("• Reading DAT file...");
  TitleIntake intake(config, dat);
  try {
    if (!intake.read_in_pieces(dat_file)) {
      const TitleSink take = [&intake](TitleData&& title) { intake.add(std::move(title)); };
      if (dat.is_clrmamepro) {
        read_clrmamepro_titles(dat_file, dat, take);
      } else {
        read_logiqx_titles(dat_file, logiqx_title_tags(), take);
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
