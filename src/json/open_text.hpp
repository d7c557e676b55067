// A text written at its end a piece at a time, each piece into room taken for it beforehand: the
// JSON writer's buffer. Asking for room is a comparison, writing is a plain store, and the room
// taken but not yet written is never touched (a large reserve costs no memory until written).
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
    explicit OpenText(std::string text) : text_(std::move(text)), used_(text_.size()) {}
    OpenText(const OpenText&) = delete;
    OpenText& operator=(const OpenText&) = delete;

    // Where the next `bytes` bytes go: room for at least that many after the text.
    char* room(std::size_t bytes) {
        if (text_.size() - used_ < bytes) grow(bytes);
        return text_.data() + used_;
    }
    // The text now ends at `end`, within the room last given.
    void ends_at(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

    void append(std::string_view piece) {
        char* to = room(piece.size());
        std::memcpy(to, piece.data(), piece.size());
        used_ += piece.size();
    }
    void append(char c) {
        *room(1) = c;
        ++used_;
    }

    // Room for `bytes` bytes in all, taken at once.
    void reserve(std::size_t bytes);
    std::size_t size() const { return used_; }
    std::string take();

  private:
    void grow(std::size_t bytes);

    // The text is text_[0, used_); what follows, up to text_.size(), is room not yet written.
    std::string text_;
    std::size_t used_ = 0;
};

}  // namespace daredove::json
