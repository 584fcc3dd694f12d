#pragma once
// A value of a type for each thread (a memo of what the thread has worked out), made in every
// shared thread before its first task and tidied on every thread when SharedThreads asks.

#include <cstddef>

#include "modules/base/shared_threads.hpp"

// What PerThread keeps of each thread's values, whatever their types.
class PerThreadSlots {
 public:
  // The most PerThread objects a program may hold.
  static constexpr std::size_t MOST_SLOTS = 32;

 protected:
  // A slot of its own for a new PerThread (1 to MOST_SLOTS - 1; slot 0 stays empty). Raises
  // std::length_error when every slot is taken.
  static std::size_t add_slot();
  // Keeps `value` as this thread's value in `slot`, destroyed by `destroy` as the thread ends.
  static void keep(std::size_t slot, void* value, void (*destroy)(void*));
  // Raised by a PerThread used before it was made (from another unit's static initializer).
  [[noreturn]] static void not_made_yet();

  // This thread's value in each slot, null until made.
  static inline thread_local void* values_[MOST_SLOTS] = {};
};

// One T for each thread, made on the thread's first get(). Declared at namespace scope (or as a
// function's static), its making registers it with SharedThreads: the calling thread's T is made
// at once, and every shared thread's before the thread's first task (so that the memory a T
// takes when it is made runs out, if it does, as the thread starts: see
// SharedThreads::prepare_each_thread), and `tidy`, when given, runs on each thread's T on every
// SharedThreads::tidy_threads() (it drops what the thread keeps of a DAT's work, and may not
// raise). A thread's T is destroyed as the thread ends. T is made by its default constructor,
// which is where it takes what every thread needs before its work.
template <class T>
class PerThread : PerThreadSlots {
 public:
  using Tidy = void (*)(T&);

  explicit PerThread(Tidy tidy = nullptr) : slot_(add_slot()), tidy_(tidy) {
    SharedThreads::prepare_each_thread([this] { get(); });
    if (tidy_ != nullptr) SharedThreads::tidy_each_thread([this] { tidy_(get()); });
  }
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // This thread's T, made now when the thread has none yet (raising what its making raises).
  T& get() {
    void* value = values_[slot_];
    return value != nullptr ? *static_cast<T*>(value) : make();
  }

 private:
  T& make() {
    if (slot_ == 0) not_made_yet();
    T* value = new T();
    try {
      keep(slot_, value, [](void* made) { delete static_cast<T*>(made); });
    } catch (...) {
      delete value;
      throw;
    }
    return *value;
  }

  std::size_t slot_;
  Tidy tidy_;
};
