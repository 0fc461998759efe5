// A comparison of two runs of bytes for the fuzz targets' checks, which
// compare whole screen rows at every key or frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// True when the two runs of size bytes (a multiple of 8) are the same,
// compared eight bytes at a time. Both must be whole objects the caller
// owns: the sanitizers' checks are left out, and so is libFuzzer's look at
// every memcmp, which would fill its table of comparisons with screen rows.
__attribute__((no_sanitize("address", "undefined"))) inline bool same_bytes(const void* a, const void* b,
                                                                            std::size_t size) {
    const auto* x = static_cast<const char*>(a);
    const auto* y = static_cast<const char*>(b);
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t word_x = 0;
        std::uint64_t word_y = 0;
        std::memcpy(&word_x, x + at, 8);
        std::memcpy(&word_y, y + at, 8);
        if (word_x != word_y) return false;
    }
    return true;
}
