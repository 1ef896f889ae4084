#pragma once
// The allocator settings of the program, shared with the benchmarks so they
// measure what a user gets.

namespace platform {

// Keeps freed memory in the process: an import builds and drops many small
// geometry maps, and the exports' threads allocate whole workbooks; without
// this the allocator hands memory back to the system and faults it in again
// on every large import or export. Call once, before any thread starts. On
// Windows the system's heap is left as it is.
void keep_freed_memory();

} // namespace platform
