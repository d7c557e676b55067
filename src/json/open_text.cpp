#include "json/open_text.hpp"

#include <algorithm>

namespace daredove::json {

// The room taken: `bytes` from the start of the text, its bytes past the text left as they are
// (never read before they are written), so that the pages of a large room stay untouched.
void OpenText::take_room(std::size_t bytes) {
    const std::size_t used = size();
    // Only the written bytes are copied if the buffer moves.
    text_.resize(used);
    text_.resize_and_overwrite(bytes, [](char*, std::size_t all) { return all; });
    end_ = text_.data() + used;
    limit_ = text_.data() + text_.size();
}

void OpenText::grow(std::size_t bytes) {
    // The whole capacity when it holds them, else at least twice the room: written a piece at
    // a time, the text is copied a bounded number of times.
    take_room(std::max({size() + bytes, text_.capacity(), 2 * text_.size()}));
}

void OpenText::reserve(std::size_t bytes) {
    if (bytes > text_.size()) take_room(bytes);
}

std::string OpenText::take() {
    text_.resize(size());
    std::string text = std::move(text_);
    text_.clear();
    end_ = limit_ = text_.data();
    return text;
}

}  // namespace daredove::json
