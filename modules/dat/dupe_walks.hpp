#pragma once
// The Dupe numbers of same-named title records: which record a record meets, and which name it
// leaves with, as title records are grouped one after another.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/dat/dat_node.hpp"

// The old and new full names of the titles given a Dupe number, in text order.
using DupeRenames = std::set<std::pair<std::string, std::string>>;

// Record numbers found by the name each one has: an open-addressing table of numbers, which takes
// a few bytes a name where a node of a hash map takes 40. It keeps no names: `name_of(number)`
// gives the name of a number it holds, and must give the same one for as long as the table holds
// the number. At most one number a name; the table is at most half full, its size a power of two
// of at least 64 slots, doubled as it fills. `Hash` hashes a name.
template <class NameOf, class Hash = std::hash<std::string_view>>
class NumberByName {
 public:
  static constexpr std::uint32_t NONE = static_cast<std::uint32_t>(-1);

  explicit NumberByName(NameOf name_of, Hash hash = Hash()) : name_of_(std::move(name_of)), hash_(std::move(hash)) {}

  // The number named `name`, or NONE.
  std::uint32_t find(std::string_view name) const {
    if (slots_.empty()) return NONE;
    for (std::size_t slot = home(name);; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t at = slots_[slot];
      if (at == NONE || name_of_(at) == name) return at;
    }
  }

  // Makes room for `count` names.
  void reserve(std::size_t count) {
    if (2 * count > slots_.size()) grow(2 * count);
  }

  // Adds number `at` (not NONE) under its name, which no number held has.
  void insert(std::uint32_t at) {
    if (2 * (count_ + 1) > slots_.size()) grow(2 * (count_ + 1));
    place(at);
    ++count_;
  }

  // How many numbers it holds, and in how many slots.
  std::size_t size() const { return count_; }
  std::size_t slot_count() const { return slots_.size(); }

 private:
  std::size_t home(std::string_view name) const { return hash_(name) & (slots_.size() - 1); }

  void place(std::uint32_t at) {
    std::size_t slot = home(name_of_(at));
    while (slots_[slot] != NONE) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = at;
  }

  // Makes the table at least `least` slots long, the numbers held placed again.
  void grow(std::size_t least) {
    std::size_t size = std::max<std::size_t>(64, slots_.size());
    while (size < least) size *= 2;
    std::vector<std::uint32_t> old(size, NONE);
    old.swap(slots_);
    for (const std::uint32_t at : old)
      if (at != NONE) place(at);
  }

  NameOf name_of_;
  Hash hash_;
  std::vector<std::uint32_t> slots_;  // a number or NONE
  std::size_t count_ = 0;
};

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
//
// The walks view the records they are given (their names and files), which must stay put and
// unchanged, but for what place() changes, while the walks last. Used by one thread at a time.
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

  // Walks `record`, of group `group` (any pointer that tells groups apart), as group_titles says.
  // A duplicate is not added. Otherwise gives the record the Dupe number its walk ends with, if
  // it met a record (its full name, description, short name and region-free name take the
  // number), and adds it. Each rename of the walk goes into `renames`.
  Placed place(DatNode& record, const TitleSet* group, DupeRenames& renames);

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

  // The full name of an added record, for the table of first records.
  struct FullNameOf {
    const std::pmr::deque<Added>* added;
    std::string_view operator()(std::uint32_t at) const { return (*added)[at].record->full_name; }
  };

  static std::size_t files_key(const TitleSet* group, const std::vector<FileDetails>& roms);
  std::uint32_t find(std::string_view name, const TitleSet* group) const;
  bool held(const std::string& name, const TitleSet* group, std::uint32_t at) const;
  const Leave& leave(std::uint32_t at);
  std::uint32_t next(std::uint32_t at);
  void refresh(Walked& entry) const;
  std::uint32_t ancestor(std::uint32_t at, std::size_t level);
  std::uint32_t advance(std::uint32_t at, std::uint32_t bound, std::uint64_t& steps);
  std::uint32_t first_untaken(std::uint32_t at);
  void take_steps(std::uint32_t from, std::uint32_t to, DupeRenames& renames);
  void take_step(std::uint32_t at, DupeRenames& renames);
  static void give_number(DatNode& record, std::uint64_t renamed, const Leave& last);
  Walked& walked(std::uint32_t at);
  void add(const DatNode& record, const TitleSet* group);

  std::size_t levels_ = 1;
  std::uint32_t epoch_ = 0;
  // The entries and index nodes come from one growing store, given back whole at the end: a
  // node of its own for every record would be given back one by one.
  std::pmr::monotonic_buffer_resource store_;
  // Every added record, in adding order; entries stay put as more are added, so views of their
  // names stay valid.
  std::pmr::deque<Added> added_{&store_};
  std::pmr::deque<Walked> walked_{&store_};  // by Added::walked; entries stay put as more are made
  // The first added record of each full name.
  NumberByName<FullNameOf> first_of_name_{FullNameOf{&added_}};
  std::pmr::unordered_multimap<std::string_view, std::uint32_t> leavers_{&store_};  // on each record's leave name
  std::pmr::unordered_multimap<std::size_t, std::uint32_t> same_files_{&store_};    // by files_key
};
