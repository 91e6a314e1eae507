// Counts the heap allocations of the program it is preloaded into (LD_PRELOAD) and, as the
// program ends, prints "heap allocations: N" on its error stream: a test counts the real
// binary's allocations without building it any differently. glibc only (its __libc_ entries).
#include <atomic>
#include <cstddef>
#include <cstdio>

// glibc's own allocator under the names it exports for exactly this (their names are reserved).
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t align, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {
std::atomic<unsigned long long> g_allocations{0};
void Count() { g_allocations.fetch_add(1, std::memory_order_relaxed); }

// Runs after the program's own exit work: the counter was loaded first, so it is unloaded last.
__attribute__((destructor)) void Report() {
  std::fprintf(stderr, "heap allocations: %llu\n", g_allocations.load(std::memory_order_relaxed));
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t align, std::size_t size) {
  Count();
  return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
  Count();
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
  Count();
  void* p = __libc_memalign(align, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
