// How the program's heap hands large buffers back to the system.
#pragma once

namespace corvane::platform {

// Large buffers (the conversion and record buffers each segment file allocates and frees) are
// taken from and given back to the system directly. Left to the allocator's own adaptive rule,
// they came from the heap once one had been freed, and a server recording day and night grew by
// megabytes a minute through fragments it never returned.
void ReturnLargeBuffersToSystem();

}  // namespace corvane::platform
