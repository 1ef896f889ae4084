// The allocator settings (platform/process_memory.h): the system's heap keeps
// its own ways on Windows.
#include "platform/process_memory.h"

namespace platform {

void keep_freed_memory() {}

} // namespace platform
