// How the program's heap hands large buffers back to the system.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace corvane::platform {

// Buffers of 16 KiB and more (the conversion and record buffers and the codec state each segment
// file allocates and frees) are taken from and given back to the system directly. Left to the
// allocator's own adaptive rule, they came from the heap once one had been freed, and a server
// recording day and night grew by megabytes a minute through fragments it never returned; with a
// higher fixed threshold, the history lines kept between two segment switches still pinned the
// holes such buffers left, and the heap grew by about half a megabyte a minute.
void ReturnLargeBuffersToSystem();

// An allocator whose elements are left as they come when a vector is sized (resize), so that a
// large buffer taken from the system is touched, page by page, only where it is written. For
// buffers that are always written before they are read: conversion buffers a file keeps and
// fills piece by piece.
template <typename T>
class UnfilledAllocator : public std::allocator<T> {
  public:
    static_assert(std::is_trivial_v<T>);
    template <typename U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <typename U>
    UnfilledAllocator(const UnfilledAllocator<U>& /*other*/) noexcept {}

    template <typename U>
    void construct(U* /*at*/) noexcept {}
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};

// A byte buffer that resize leaves unfilled.
using UnfilledBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

}  // namespace corvane::platform
