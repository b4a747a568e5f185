// The heap policy for large buffers on glibc.
#include "platform/memorypolicy.h"

#include <malloc.h>

namespace corvane::platform {

void ReturnLargeBuffersToSystem() {
    // Setting the threshold fixes it: the allocator no longer raises it after each free.
    constexpr int kLargeBuffer = 16 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBuffer);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargeBuffer);
}

}  // namespace corvane::platform
