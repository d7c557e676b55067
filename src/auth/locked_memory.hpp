// Memory for the secrets the launcher keeps for a whole run: libsodium's guarded allocation,
// locked against swap (mlock), fenced by guard pages and zeroed when it is given back.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <new>
#include <string>

namespace daredove {

template <typename T>
struct LockedAllocator {
    using value_type = T;

    LockedAllocator() = default;
    template <typename U>
    LockedAllocator(const LockedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (sodium_init() < 0) throw std::bad_alloc();
        void* memory = sodium_malloc(count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { sodium_free(memory); }

    template <typename U>
    friend bool operator==(const LockedAllocator&, const LockedAllocator<U>&) noexcept {
        return true;
    }
};

// A text in locked memory once it is longer than what a string keeps inside itself (15 bytes):
// every token is.
using LockedString = std::basic_string<char, std::char_traits<char>, LockedAllocator<char>>;

}  // namespace daredove
