/*
 * Sets malloc tunables, given in bytes, for the whole process through mallopt.
 */
#include "platform/process_memory.h"

#include <malloc.h>

namespace platform {

void keep_freed_memory()
{
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace platform
