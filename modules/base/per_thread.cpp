#include "modules/base/per_thread.hpp"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

std::atomic<std::size_t> slots_taken{1};

// The values this thread has made, destroyed as it ends, the last made first.
struct MadeValues {
  struct Made {
    void** slot;
    void* value;
    void (*destroy)(void*);
  };
  std::vector<Made> made;

  ~MadeValues() {
    for (auto value = made.rbegin(); value != made.rend(); ++value) {
      // What is destroyed after it as the thread ends finds no value that is gone.
      *value->slot = nullptr;
      value->destroy(value->value);
    }
  }
};

}  // namespace

std::size_t PerThreadSlots::add_slot() {
  const std::size_t slot = slots_taken.fetch_add(1);
  if (slot >= MOST_SLOTS) throw std::length_error("more per-thread values than PerThreadSlots::MOST_SLOTS");
  return slot;
}

void PerThreadSlots::keep(std::size_t slot, void* value, void (*destroy)(void*)) {
  thread_local MadeValues values;
  values.made.push_back({&values_[slot], value, destroy});
  values_[slot] = value;
}

void PerThreadSlots::not_made_yet() { throw std::logic_error("a per-thread value was used before it was made"); }
