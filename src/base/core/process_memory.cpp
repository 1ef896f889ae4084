/*
 * Tells malloc, except on Windows, to keep more freed heap memory for reuse.
 */
#include "base/core/process_memory.h"

#ifndef _WIN32
#include <malloc.h>
#endif

namespace core {

void keep_freed_memory()
{
#ifndef _WIN32
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace core
