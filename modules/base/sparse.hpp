#pragma once
// A value that most records leave empty, held out of line: an empty one takes one pointer, where
// an empty text takes 32 bytes and an empty map 48.
//
// Why not Shared (shared.hpp), which also holds its value out of line and reads alike: a Sparse
// value is its holder's alone, so the holder changes it in place (edit(), as a record's local name
// and contained titles are built up) and a copy never touches a count that copies on other
// threads share; it takes one pointer, where a Shared takes two. In return a copy copies the
// value, which is cheap only because the value is usually empty: a value most records hold
// alike belongs in a Shared.

#include <memory>
#include <type_traits>
#include <utility>

// Holds a container-like value (a text, a list, a map) that is usually empty. Reads see the
// value, or an empty one; setting an empty value frees what was held. Copies are deep.
template <class T>
class Sparse {
 public:
  Sparse() = default;
  Sparse(T value) { assign(std::move(value)); }  // NOLINT: converts like the value it holds
  Sparse(const Sparse& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Sparse(Sparse&&) noexcept = default;
  Sparse& operator=(const Sparse& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Sparse& operator=(Sparse&&) noexcept = default;
  // Sets the value; an empty one frees what was held.
  Sparse& operator=(T value) {
    assign(std::move(value));
    return *this;
  }

  // The value, or an empty one.
  const T& get() const { return value_ ? *value_ : empty_value(); }
  operator const T&() const { return get(); }  // NOLINT: reads like the value it holds
  // The value to change in place, made (empty) when none is held.
  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

  bool empty() const { return !value_ || value_->empty(); }
  auto size() const { return get().size(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
  void clear() { value_.reset(); }

  // The value's own members that only read, as in `title.contains_titles->find(name)`.
  const T* operator->() const { return &get(); }

  friend bool operator==(const Sparse& a, const Sparse& b) { return a.get() == b.get(); }
  // Compares the value with anything it compares with (a text with a view or a literal).
  template <class U>
  requires(!std::is_same_v<U, Sparse>) && requires(const T& t, const U& u) { t == u; }
  friend bool operator==(const Sparse& a, const U& b) { return a.get() == b; }

 private:
  void assign(T&& value) {
    if (value.empty()) {
      value_.reset();
    } else if (value_) {
      *value_ = std::move(value);
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
  }

  static const T& empty_value() {
    static const T empty;
    return empty;
  }

  std::unique_ptr<T> value_;
};
