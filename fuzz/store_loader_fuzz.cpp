// Feeds arbitrary bytes to the store reader and the quick-play reader. A store that loads must
// be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store/store_file_io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace daredove;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto stored = read_stored(bytes);
    if (stored) {
        auto again = read_stored(stored_text(*stored));
        if (!again || !(*again == *stored)) std::abort();
    }
    (void)quick_play_server(bytes);
    return 0;
}
