// The smallest bytes the launcher takes as a skin image: a PNG signature and an IHDR of 64 × 64,
// the rest `fill`.
#pragma once

#include <algorithm>
#include <string>

namespace daredove::testing {

inline std::string skin_png_bytes(char fill = 'x') {
    std::string bytes(90, fill);
    const char head[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x40";
    std::copy(head, head + 24, bytes.begin());
    return bytes;
}

}  // namespace daredove::testing
