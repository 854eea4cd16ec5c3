/*
 * Replaces the global new and delete operators with a malloc and free pair that updates per-thread
 * counts while counting is on. Sizes come from the allocator's usable size on both sides, so a
 * block adds and subtracts the same amount.
 */
#include "allocation_count.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace varnell_bench {
namespace {

thread_local HeapCount heap;
thread_local bool counting = false;

void* counted_allocate(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (counting) {
    ++heap.allocations;
    heap.live_bytes += static_cast<std::int64_t>(malloc_usable_size(p));
    heap.peak_bytes = std::max(heap.peak_bytes, heap.live_bytes);
  }
  return p;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  if (counting) heap.live_bytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

HeapCount& thread_heap_count() { return heap; }
// Switching leaves the counts as they are; a fresh measurement must reset them through
// thread_heap_count().
void set_heap_counting(bool on) { counting = on; }

}  // namespace varnell_bench

void* operator new(std::size_t size) { return varnell_bench::counted_allocate(size); }
void* operator new[](std::size_t size) { return varnell_bench::counted_allocate(size); }
void operator delete(void* p) noexcept { varnell_bench::counted_free(p); }
void operator delete[](void* p) noexcept { varnell_bench::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { varnell_bench::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { varnell_bench::counted_free(p); }
