// Counts every heap allocation of the program: include this header in exactly one
// source file of a test or benchmark program. It replaces the global operator new and
// delete (all through malloc and free, so every pair matches whoever calls it).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quorl::test {
inline std::atomic<uint64_t> g_heapAllocations{0};
// Allocations so far; measure a stretch of work by the difference.
inline uint64_t HeapAllocations() { return g_heapAllocations.load(std::memory_order_relaxed); }

inline void* CountedAllocate(std::size_t size) {
  g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

inline void* CountedAllocateAligned(std::size_t size, std::align_val_t align) {
  g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}

inline void* CountedAllocateNoThrow(std::size_t size) noexcept {
  try {
    return CountedAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace quorl::test

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return quorl::test::CountedAllocate(size); }
void* operator new[](std::size_t size) { return quorl::test::CountedAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return quorl::test::CountedAllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return quorl::test::CountedAllocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return quorl::test::CountedAllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return quorl::test::CountedAllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
