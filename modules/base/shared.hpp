#pragma once
// A value that many holders hold alike and none changes in place, such as the region or language
// list of a title record: the holders share one copy of it instead of each keeping a copy of its
// own.
//
// Why not Sparse (sparse.hpp), which also holds its value out of line and reads alike: a Sparse
// copy copies the value, and these lists are set once and then copied with every copy of a
// record, so each copy would make them again; a Shared copy takes a reference. In return a
// Shared value can only be replaced, never changed in place (no edit()), and it takes two
// pointers where a Sparse takes one.

#include <memory>
#include <utility>

// Holds an immutable container-like value (a list, a text) that copies share. Reads see the
// value, or an empty one; a value is never changed in place, only replaced, so a holder that
// replaces its value leaves the others theirs. Copies may be read and replaced from any threads
// (each holder from one thread at a time).
template <class T>
class Shared {
 public:
  Shared() = default;
  Shared(T value) { assign(std::move(value)); }  // NOLINT: converts like the value it holds
  // Holds `value` as it is, shared with whoever else holds it (null: an empty value).
  explicit Shared(std::shared_ptr<const T> value) : value_(std::move(value)) {}
  // Sets the value; the holders of the old one keep it.
  Shared& operator=(T value) {
    assign(std::move(value));
    return *this;
  }

  // The value, or an empty one.
  const T& get() const { return value_ ? *value_ : empty_value(); }
  operator const T&() const { return get(); }  // NOLINT: reads like the value it holds

  bool empty() const { return !value_ || value_->empty(); }
  auto size() const { return get().size(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
  const T* operator->() const { return &get(); }
  // Holds an empty value from now on.
  void clear() { value_.reset(); }

  friend bool operator==(const Shared& a, const Shared& b) { return a.get() == b.get(); }
  friend bool operator==(const Shared& a, const T& b) { return a.get() == b; }

 private:
  void assign(T&& value) { value_ = value.empty() ? nullptr : std::make_shared<const T>(std::move(value)); }

  static const T& empty_value() {
    static const T empty;
    return empty;
  }

  std::shared_ptr<const T> value_;
};
