// glibc allocator thresholds for the search (no-op on other C libraries).
#include "base/allocator_tuning.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace quorvane {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    // Blocks up to 4 MiB (the ZIP and XML layers' pieces) come from the heap, where freed
    // memory is reused, rather than from a mapping of their own that is unmapped when freed;
    // larger ones keep their own mapping, so that they leave no holes in the heap.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // The heap's free top is given back only beyond 128 MiB.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace quorvane
