// The wire between the page's bridge script (page/bridge.js, its one reader) and a window back
// end: how the answer to a message travels back, and how a raw-body call's body is taken. A
// back end adds only what its web view needs (the reply handle, the request's body stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_call.hpp"

namespace daredove {

// A message's answer goes back as one text, which the bridge script turns into the call's
// result or its refusal: {"ok":true,"value":<answer>} or {"ok":false,"error":<error>}.
std::string answer_envelope(bool ok, std::string_view json);
// A sink that hands each answer on as its envelope.
CallAnswerer::Sink enveloped(std::function<void(std::string envelope)> deliver);

// A raw-body call is a POST to this path of the page's origin, the command's name after it,
// with the body's length declared in this header (its name read in any letter case).
inline constexpr std::string_view raw_call_path_prefix = "/__bridge/";
inline constexpr std::string_view raw_body_length_header = "x-body-length";
// The most bytes a raw-body call may carry.
inline constexpr std::size_t max_raw_body_bytes = 256u * 1024 * 1024;

// The refusal of a body past the bound, as the JSON text the page receives.
std::string raw_body_too_large_json();

// The body's length as the page declares it: a decimal number and nothing else, or none.
std::optional<std::size_t> declared_body_length(std::string_view header_value);

// One raw body gathered as its pieces are read, into one buffer of the length the page
// declares, so that no piece read is copied again into a larger buffer.
class RawBodyGather {
  public:
    // The gather of a body whose length header is `declared` (none when the page gave none);
    // none when the declared length is past the bound: the call is refused before its body is
    // read.
    static std::optional<RawBodyGather> start(std::optional<std::string_view> declared,
                                              std::size_t bound = max_raw_body_bytes);

    // Adds the next piece read; false, adding nothing, when the body would pass the bound.
    [[nodiscard]] bool add(std::span<const std::uint8_t> piece);

    const std::vector<std::uint8_t>& body() const { return body_; }
    std::vector<std::uint8_t> take() && { return std::move(body_); }

  private:
    explicit RawBodyGather(std::size_t bound) : bound_(bound) {}

    std::size_t bound_;
    std::vector<std::uint8_t> body_;
};

}  // namespace daredove
