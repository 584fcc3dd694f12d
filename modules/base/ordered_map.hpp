#pragma once
// An insertion-ordered map: iterates in the order in which keys were first inserted, with
// hashed lookup.
//
// Entries live in a linked list, so iterators and references stay valid across inserts and
// erasures of other entries, and erasing while iterating (`it = map.erase(it)`) is safe.
// Complexity: lookup, insert at the end and erase are O(1) on average; iteration is O(n);
// copying rebuilds the index in O(n). Keys cannot be changed in place.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/base/text.hpp"

namespace ordered_map_detail {

template <class Key>
struct DefaultHash {
  using type = std::hash<Key>;
  using equal = std::equal_to<Key>;
};
template <>
struct DefaultHash<std::string> {
  using type = TextHash;
  using equal = std::equal_to<>;
};

// The key type of the index: a view of the entry's own key for std::string keys, which stay put
// in their list node, so that each key is stored once.
template <class Key>
struct IndexKey {
  using type = Key;
};
template <>
struct IndexKey<std::string> {
  using type = std::string_view;
};

}  // namespace ordered_map_detail

template <class Key, class Value, class Hash = typename ordered_map_detail::DefaultHash<Key>::type,
          class KeyEqual = typename ordered_map_detail::DefaultHash<Key>::equal>
class InsertionOrderedMap {
 public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<const Key, Value>;
  using iterator = typename std::list<value_type>::iterator;
  using const_iterator = typename std::list<value_type>::const_iterator;
  using size_type = std::size_t;

  InsertionOrderedMap() = default;
  InsertionOrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& entry : entries) insert(entry.first, entry.second);
  }
  InsertionOrderedMap(const InsertionOrderedMap& other) : entries_(other.entries_) { rebuild_index(); }
  InsertionOrderedMap(InsertionOrderedMap&&) noexcept = default;
  InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
    if (this != &other) {
      // Keys are const, so the list cannot be assigned element by element.
      entries_ = std::list<value_type>(other.entries_);
      rebuild_index();
    }
    return *this;
  }
  InsertionOrderedMap& operator=(InsertionOrderedMap&&) noexcept = default;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const_iterator cbegin() const { return entries_.cbegin(); }
  const_iterator cend() const { return entries_.cend(); }

  size_type size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Makes room in the index for `count` keys, so that adding them does not rehash it.
  void reserve(size_type count) { make_index().reserve(count); }
  void clear() {
    index_.reset();
    entries_.clear();
  }

  // The entry of `key`, or end().
  template <class K>
  iterator find(const K& key) {
    if (!index_) return entries_.end();
    auto found = index_->find(key);
    return found == index_->end() ? entries_.end() : found->second;
  }
  template <class K>
  const_iterator find(const K& key) const {
    if (!index_) return entries_.cend();
    auto found = index_->find(key);
    return found == index_->end() ? entries_.cend() : const_iterator(found->second);
  }
  template <class K>
  bool contains(const K& key) const {
    return index_ && index_->find(key) != index_->end();
  }
  template <class K>
  size_type count(const K& key) const {
    return contains(key) ? 1 : 0;
  }

  // The value of `key`; throws std::out_of_range when it is absent.
  template <class K>
  Value& at(const K& key) {
    const iterator found = find(key);
    if (found == entries_.end()) throw std::out_of_range("InsertionOrderedMap::at: no such key");
    return found->second;
  }
  template <class K>
  const Value& at(const K& key) const {
    const const_iterator found = find(key);
    if (found == entries_.cend()) throw std::out_of_range("InsertionOrderedMap::at: no such key");
    return found->second;
  }

  // The value of `key`, inserting a default value at the end when it is absent.
  Value& operator[](const Key& key) { return try_emplace(key).first->second; }
  Value& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

  // Inserts `key` with a value built from `args` at the end unless the key is present; returns
  // the entry and whether it was inserted. A present key keeps its value and place.
  template <class K, class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    Index& index = make_index();
    auto found = index.find(key);
    if (found != index.end()) return {found->second, false};
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    auto last = std::prev(entries_.end());
    index.emplace(last->first, last);
    return {last, true};
  }

  // Inserts (key, value) at the end unless the key is present (then nothing changes).
  std::pair<iterator, bool> insert(const Key& key, Value value) { return try_emplace(key, std::move(value)); }
  std::pair<iterator, bool> insert(Key&& key, Value value) { return try_emplace(std::move(key), std::move(value)); }

  // Sets the value of `key`: a present key keeps its place, a new one goes to the end.
  template <class K, class V>
  std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
    auto result = try_emplace(std::forward<K>(key), std::forward<V>(value));
    if (!result.second) result.first->second = std::forward<V>(value);
    return result;
  }

  // Removes the entry of `key`; returns the number removed (0 or 1).
  template <class K>
  requires(!std::is_convertible_v<const K&, const_iterator>) size_type erase(const K& key) {
    if (!index_) return 0;
    auto found = index_->find(key);
    if (found == index_->end()) return 0;
    auto entry = found->second;
    index_->erase(found);
    entries_.erase(entry);
    return 1;
  }
  // Removes the entry at `position`; returns the entry after it.
  iterator erase(const_iterator position) {
    index_->erase(index_->find(position->first));
    return entries_.erase(position);
  }
  iterator erase(iterator position) { return erase(const_iterator(position)); }

  // The keys in order.
  std::vector<Key> keys() const {
    std::vector<Key> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) result.push_back(entry.first);
    return result;
  }

  // Equal when both hold the same entries in the same order.
  friend bool operator==(const InsertionOrderedMap& a, const InsertionOrderedMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  using Index = std::unordered_map<typename ordered_map_detail::IndexKey<Key>::type, iterator, Hash, KeyEqual>;

  Index& make_index() {
    if (!index_) index_ = std::make_unique<Index>();
    return *index_;
  }

  void rebuild_index() {
    index_.reset();
    if (entries_.empty()) return;
    Index& index = make_index();
    index.reserve(entries_.size());
    for (auto it = entries_.begin(); it != entries_.end(); ++it) index.emplace(it->first, it);
  }

  std::list<value_type> entries_;
  // Made with the first key: most maps of a title record stay empty, and an empty index still
  // takes the room of its buckets' bookkeeping.
  std::unique_ptr<Index> index_;
};
