// A text written at its end a piece at a time, each piece into room taken for it beforehand: the
// JSON writer's buffer. Asking for room is a comparison of two pointers, writing is a plain
// store, and the room taken but not yet written is never touched (a large reserve costs no
// memory until it is written).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace daredove::json {

class OpenText {
  public:
    OpenText() = default;
    // Goes on after the text given.
    explicit OpenText(std::string text) : text_(std::move(text)) { end_ = limit_ = text_.data() + text_.size(); }
    // Its pointers are into its own string (a short one lies inside it): neither copied nor moved.
    OpenText(const OpenText&) = delete;
    OpenText& operator=(const OpenText&) = delete;

    // Where the next `bytes` bytes go: room for at least that many after the text.
    char* room(std::size_t bytes) {
        if (static_cast<std::size_t>(limit_ - end_) < bytes) grow(bytes);
        return end_;
    }
    // The text now ends at `end`, within the room last given.
    void ends_at(char* end) { end_ = end; }

    void append(std::string_view piece) {
        char* const to = room(piece.size());
        std::memcpy(to, piece.data(), piece.size());
        end_ = to + piece.size();
    }
    void append(char c) {
        char* const to = room(1);
        *to = c;
        end_ = to + 1;
    }

    // Room for `bytes` bytes in all, taken at once.
    void reserve(std::size_t bytes);
    std::size_t size() const { return static_cast<std::size_t>(end_ - text_.data()); }
    std::string take();

  private:
    void grow(std::size_t bytes);
    void take_room(std::size_t bytes);

    // The text runs from text_.data() to end_; what follows, up to limit_ (text_'s end), is room
    // not yet written.
    std::string text_;
    char* end_ = text_.data();
    char* limit_ = end_;
};

}  // namespace daredove::json
