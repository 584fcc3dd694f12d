#pragma once
// A memo of bounded size, for what one thread has worked out and may meet again (the values it
// has shared among its records, the patterns it has looked up).
//
// The one policy: a cache holds at most `limit` entries; an entry added to a full cache first
// makes the cache start over, forgetting every entry it held (and giving their memory back).
// A cache also serves one owner at a time (the tables a memo was made from, the DAT file being
// read): a cache that is asked to serve another owner starts over too. Starting over rather than
// keeping the entries met first, or the ones met last, costs no bookkeeping on a lookup, which
// is most of a memo's work; a run whose entries outgrow the limit pays one rebuild per `limit`
// new entries, and a DAT rarely holds more than a few hundred distinct ones.
//
// `Table` is the hash container that holds the entries: a map (entries are key and value pairs)
// or a set (entries are the keys). Lookups take any key type that its hash and comparison
// accept. A cache is used from one thread at a time (a thread_local object, as a rule).

#include <cstddef>
#include <cstdint>
#include <utility>

template <class Table>
class BoundedCache {
 public:
  // An empty cache of at most `limit` entries (at least 1), serving owner 0.
  explicit BoundedCache(std::size_t limit) : limit_(limit > 0 ? limit : 1) {}

  // The entry held under `key`, or null (a set's entries read only). Valid until the cache next
  // adds an entry or starts over.
  template <class Key>
  auto find(const Key& key) {
    const auto found = table_.find(key);
    return found == table_.end() ? nullptr : &*found;
  }
  template <class Key>
  auto find(const Key& key) const {
    const auto found = table_.find(key);
    return found == table_.end() ? nullptr : &*found;
  }

  // Adds the entry made from `parts` (its key must not be held yet), after starting over when
  // the cache is full; returns the entry, valid as find()'s.
  template <class... Parts>
  decltype(auto) add(Parts&&... parts) {
    make_room();
    return *table_.emplace(std::forward<Parts>(parts)...).first;
  }

  // Starts over when the cache is full; true when it did. For a caller that keeps more beside
  // the entries (which it then drops too) before it adds one.
  bool make_room() {
    if (table_.size() < limit_) return false;
    clear();
    return true;
  }

  // Serves `owner` from now on, starting over when it is not the owner served so far; true when
  // it started over.
  bool serve(std::uint64_t owner) {
    if (owner == owner_) return false;
    owner_ = owner;
    clear();
    return true;
  }

  // Forgets every entry and gives back the memory they held; the owner stays.
  void clear() {
    Table empty;
    table_.swap(empty);
  }

  std::size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  std::size_t limit() const { return limit_; }
  std::uint64_t owner() const { return owner_; }

 private:
  std::size_t limit_;
  std::uint64_t owner_ = 0;
  Table table_;
};
