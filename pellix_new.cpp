// The command line's operators new and delete: every C++ object it makes comes from the pool
// (modules/base/pool_allocator.hpp). The sanitizer builds keep the library's own, which check
// each allocation.

#include <new>

#include "modules/base/pool_allocator.hpp"

#if !defined(__SANITIZE_ADDRESS__)

namespace {

void* allocate_or_throw(std::size_t size) {
  void* block = PoolAllocator::allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* pointer) noexcept {
  if (pointer != nullptr) PoolAllocator::release(pointer);
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment) {
  void* block = PoolAllocator::allocate_aligned(size, static_cast<std::size_t>(alignment));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return PoolAllocator::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return PoolAllocator::allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }

void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned_or_throw(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return PoolAllocator::allocate_aligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return PoolAllocator::allocate_aligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* pointer, std::align_val_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { release(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release(pointer); }

#endif
