#include "shell/heap.hpp"

#include <malloc.h>

namespace pv::shell {

void keep_freed_message_memory() {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    // Below the most a thread's own heap can grow to (64 MiB), else the memory a scan's workers
    // freed stays with them: only the main heap's top is ever trimmed by malloc_trim.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

bool give_back_memory_after(std::size_t message_bytes) {
    if (message_bytes < large_message_bytes) return false;
    malloc_trim(0);
    return true;
}

} // namespace pv::shell
