// Feeds arbitrary text to the strict Base64 reader and the signature-text trimming. Whatever
// the reader accepts must be the one encoding of its bytes; trimming only ever shortens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crypto/base64.hpp"
#include "lib/white_space.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = daredove::base64_decode_strict(text)) {
        if (daredove::base64_encode(*bytes) != text) std::abort();
    }
    std::string_view trimmed = daredove::trim_unicode(text);
    if (trimmed.size() > text.size() || text.find(trimmed) == std::string_view::npos) std::abort();
    return 0;
}
