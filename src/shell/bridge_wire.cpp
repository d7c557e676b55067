/*
 * Wraps answers in the envelope text the page reads and gathers a raw body piece by piece under a
 * byte limit. RawBodyGather refuses early on the declared length, then add() checks the bytes that
 * really come.
 */
#include "shell/bridge_wire.hpp"

#include <charconv>
#include <utility>

#include "shell/json_text.hpp"

namespace daredove {

std::string answer_envelope(bool ok, std::string_view json) {
    constexpr std::string_view resolved = R"({"ok":true,"value":)";
    constexpr std::string_view rejected = R"({"ok":false,"error":)";
    const std::string_view head = ok ? resolved : rejected;
    std::string envelope;
    envelope.reserve(head.size() + json.size() + 1);
    // `json` goes in unescaped, so it must already be JSON text: true and "3" give
    // {"ok":true,"value":3}.
    envelope.append(head).append(json).push_back('}');
    return envelope;
}

CallAnswerer::Sink enveloped(std::function<void(std::string envelope)> deliver) {
    return [deliver = std::move(deliver)](bool ok, std::string json) {
        deliver(answer_envelope(ok, json));
    };
}

std::string raw_body_too_large_json() {
    return json_string("Le fichier est trop volumineux (256 Mio au plus).");
}

std::optional<std::size_t> declared_body_length(std::string_view header_value) {
    const char* end = header_value.data() + header_value.size();
    std::size_t length = 0;
    const auto [stop, error] = std::from_chars(header_value.data(), end, length);
    // "12" gives 12. "12a" stops early, while "", "-1" and a number too large for size_t set an
    // error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return length;
}

std::optional<RawBodyGather> RawBodyGather::start(std::optional<std::string_view> declared,
                                                  std::size_t bound) {
    RawBodyGather gather(bound);
    if (!declared) return gather;
    // An unreadable length is treated like none: nothing is reserved, and add() still holds the
    // bound.
    if (const std::optional<std::size_t> length = declared_body_length(*declared)) {
        if (*length > bound) return std::nullopt;
        gather.body_.reserve(*length);
    }
    return gather;
}

bool RawBodyGather::add(std::span<const std::uint8_t> piece) {
    // body_ never exceeds bound_, so the subtraction cannot wrap. With a bound of 10 and 8 bytes
    // held, a piece of 3 is refused.
    if (piece.size() > bound_ - body_.size()) return false;
    body_.insert(body_.end(), piece.begin(), piece.end());
    return true;
}

}  // namespace daredove
