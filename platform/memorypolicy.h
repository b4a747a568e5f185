// How the program's heap hands large buffers back to the system.
#pragma once

namespace corvane::platform {

// Buffers of 16 KiB and more (the conversion and record buffers and the codec state each segment
// file allocates and frees) are taken from and given back to the system directly. Left to the
// allocator's own adaptive rule, they came from the heap once one had been freed, and a server
// recording day and night grew by megabytes a minute through fragments it never returned; with a
// higher fixed threshold, the history lines kept between two segment switches still pinned the
// holes such buffers left, and the heap grew by about half a megabyte a minute.
void ReturnLargeBuffersToSystem();

}  // namespace corvane::platform
