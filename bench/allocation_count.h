#pragma once

// This thread's heap use, counted by the benchmark program's own operator new while the
// thread has counting on. The counts are each thread's own: one counter written by every
// thread of varnell-bench would be a cache line that all its threaded benchmarks fight over
// on every allocation (a real program has none).

#include <cstdint>

namespace varnell_bench {

struct HeapCount {
  // Signed: a block freed on another thread than the one that allocated it counts there.
  std::int64_t live_bytes = 0;
  std::int64_t peak_bytes = 0;
  std::uint64_t allocations = 0;
};

HeapCount& thread_heap_count();
// Only while it is on: the program's other benchmarks allocate at the allocator's own cost,
// not also at that of asking each block's size twice.
void set_heap_counting(bool on);

}  // namespace varnell_bench
