// The command line's operators new and delete: every C++ object it makes comes from the pool
// (modules/base/pool_allocator.hpp). The sanitizer builds keep the library's own, which check
// each allocation.

#include <new>

#include "modules/base/pool_allocator.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Nested under the test for __has_feature itself, because a compiler without it could not parse
// the call in the condition.
#define PELLIX_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The macros by which GCC announces these sanitizers. A compiler that passes both tests defines
// the macro twice with the same text, which the language allows.
#define PELLIX_SANITIZED 1
#endif

#if !defined(PELLIX_SANITIZED)

namespace {

// As the standard's operator new: the new-handler, while there is one, may free memory.
template <class Allocate>
void* allocate_or_throw(Allocate allocate) {
  // Each pass tries again after the handler ran. The loop ends with a block, with no handler left,
  // or with an exception from the handler.
  for (;;) {
    if (void* block = allocate()) return block;
    // Read anew on each pass, since a handler may install another one or remove itself.
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The nothrow forms: as the throwing ones, null where those throw.
template <class Allocate>
void* allocate_or_null(Allocate allocate) noexcept {
  // Only std::bad_alloc becomes null; another exception from a handler would meet noexcept and end
  // the program.
  try {
    return allocate_or_throw(allocate);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// All the delete forms below end here, so size and alignment are dropped and the pool gets the
// pointer alone. Deleting null must do nothing, hence the test.
void release(void* pointer) noexcept {
  if (pointer != nullptr) PoolAllocator::release(pointer);
}

// The pool's allocations, for the forms above.
auto plain(std::size_t size) {
  // Returns the allocation as a callable holding its own copy of the size, so the retry loop can
  // repeat it.
  return [size] { return PoolAllocator::allocate(size); };
}

auto aligned(std::size_t size, std::align_val_t alignment) {
  return [size, alignment] { return PoolAllocator::allocate_aligned(size, static_cast<std::size_t>(alignment)); };
}

}  // namespace

// The forms are replaced as one set: a block from the pool must go back to the pool, so a form
// left to the library would mix two heaps.
void* operator new(std::size_t size) { return allocate_or_throw(plain(size)); }
void* operator new[](std::size_t size) { return allocate_or_throw(plain(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(plain(size)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(plain(size)); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }

// The compiler picks these forms for types aligned more strictly than plain new guarantees.
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_or_throw(aligned(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(aligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(aligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(aligned(size, alignment));
}
void operator delete(void* pointer, std::align_val_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release(pointer); }

#endif
