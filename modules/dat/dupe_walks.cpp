#include "modules/dat/dupe_walks.hpp"

#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"

namespace {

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

DupeWalks::Placed DupeWalks::place(DatNode& record, const TitleSet* group, DupeRenames& renames) {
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

std::size_t DupeWalks::files_key(const TitleSet* group, const std::vector<FileDetails>& roms) {
  const std::size_t group_hash = std::hash<const TitleSet*>{}(group);
  return files_hash(roms) ^ (group_hash * 0x9e3779b97f4a7c15ULL);
}

// The added record of `group` named `name`, or NONE.
std::uint32_t DupeWalks::find(std::string_view name, const TitleSet* group) const {
  for (std::uint32_t at = first_of_name_.find(name); at != NONE; at = added_[at].same_name)
    if (added_[at].group == group) return at;
  return NONE;
}

// True when a walk that leaves record `at` may not take `name`: a record of another group
// holds it, or one of its own group that the walk has passed. The output keeps one title per
// full name, so such a name would lose a title.
bool DupeWalks::held(const std::string& name, const TitleSet* group, std::uint32_t at) const {
  for (std::uint32_t other = first_of_name_.find(name); other != NONE; other = added_[other].same_name)
    if (added_[other].group != group || other <= at) return true;
  return false;
}

// The name a walk takes when it leaves record `at`: the next Dupe number after the first one
// its name carries (every Dupe tag removed), or 1, passing over the names it may not take.
const DupeWalks::Leave& DupeWalks::leave(std::uint32_t at) {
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
std::uint32_t DupeWalks::next(std::uint32_t at) {
  if (walked(at).next != NONE) return walked(at).next;
  const std::uint32_t found = find(leave(at).name, added_[at].group);
  walked(at).next = found;
  return found;
}

// Drops what the record knows of later steps, when the paths changed since it learnt it.
void DupeWalks::refresh(Walked& entry) const {
  if (entry.epoch == epoch_) return;
  entry.epoch = epoch_;
  entry.jumps.clear();
  entry.taken_until = NONE;
}

// The record 2^level steps on from record `at`, or NONE when the path is shorter.
std::uint32_t DupeWalks::ancestor(std::uint32_t at, std::size_t level) {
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
std::uint32_t DupeWalks::advance(std::uint32_t at, std::uint32_t bound, std::uint64_t& steps) {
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
std::uint32_t DupeWalks::first_untaken(std::uint32_t at) {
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
void DupeWalks::take_steps(std::uint32_t from, std::uint32_t to, DupeRenames& renames) {
  for (std::uint32_t at = first_untaken(from); at < to; at = first_untaken(next(at))) take_step(at, renames);
}

// Records the rename of the step at record `at` (its leave name) and marks the step taken.
void DupeWalks::take_step(std::uint32_t at, DupeRenames& renames) {
  renames.emplace(added_[at].record->full_name, leave(at).name);
  walked(at).taken = true;
}

// Gives `record` the Dupe number of `last` as `renamed` renames in a row would: the first
// removes every Dupe tag from the four names when its full name has one, each later one
// removes them again (a removal can join the text around a tag into a new tag), and each
// appends its own tag.
void DupeWalks::give_number(DatNode& record, std::uint64_t renamed, const Leave& last) {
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
DupeWalks::Walked& DupeWalks::walked(std::uint32_t at) {
  Added& entry = added_[at];
  if (entry.walked == NONE) {
    entry.walked = static_cast<std::uint32_t>(walked_.size());
    walked_.emplace_back();
  }
  return walked_[entry.walked];
}

void DupeWalks::add(const DatNode& record, const TitleSet* group) {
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
