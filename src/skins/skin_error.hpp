// The error of every skin command, with its French text.
#pragma once

#include <cstdint>
#include <string>

namespace daredove {

class SkinError {
  public:
    enum class Kind { Auth, NotASkin, Refused, TooManyChanges, Network, Io };

    // A sign-in failure, carried with its own text.
    static SkinError auth(std::string text) { return SkinError(Kind::Auth, std::move(text), 0); }
    static SkinError not_a_skin() { return SkinError(Kind::NotASkin, {}, 0); }
    static SkinError refused(std::uint16_t status) { return SkinError(Kind::Refused, {}, status); }
    static SkinError too_many_changes() { return SkinError(Kind::TooManyChanges, {}, 0); }
    static SkinError network(std::string text) {
        return SkinError(Kind::Network, std::move(text), 0);
    }
    static SkinError io(std::string text) { return SkinError(Kind::Io, std::move(text), 0); }

    Kind kind() const { return kind_; }
    // The carried text: the sign-in error's, the HTTP client's or the system's.
    const std::string& text() const { return text_; }
    std::string message() const;

    friend bool operator==(const SkinError&, const SkinError&) = default;

  private:
    SkinError(Kind kind, std::string text, std::uint16_t status)
        : kind_(kind), text_(std::move(text)), status_(status) {}

    Kind kind_;
    std::string text_;
    std::uint16_t status_;
};

// The command error value: the message as a JSON string.
std::string skin_error_reply(const SkinError& error);

}  // namespace daredove
