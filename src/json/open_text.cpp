#include "json/open_text.hpp"

#include <algorithm>

namespace daredove::json {

namespace {

// The room taken: `bytes` from the start of the text, its bytes past `used` left as they are
// (never read before they are written), so that the pages of a large room stay untouched.
void take_room(std::string& text, std::size_t used, std::size_t bytes) {
    // Only the written bytes are copied if the buffer moves.
    text.resize(used);
    text.resize_and_overwrite(bytes, [](char*, std::size_t all) { return all; });
}

}  // namespace

void OpenText::grow(std::size_t bytes) {
    // The whole capacity when it holds them, else at least twice the room: written a piece at
    // a time, the text is copied a bounded number of times.
    const std::size_t wanted = used_ + bytes;
    take_room(text_, used_, std::max({wanted, text_.capacity(), 2 * text_.size()}));
}

void OpenText::reserve(std::size_t bytes) {
    if (bytes > text_.size()) take_room(text_, used_, bytes);
}

std::string OpenText::take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
}

}  // namespace daredove::json
