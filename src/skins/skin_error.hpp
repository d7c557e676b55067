// The error of every skin command, with its French text.
#pragma once

#include <cstdint>
#include <string>

#include "auth/auth_error.hpp"
#include "lib/kinded_error.hpp"

namespace daredove {

enum class SkinErrorKind { Auth, NotASkin, Refused, TooManyChanges, Network, Io };

// text() is the carried text: the sign-in error's sentence, the HTTP client's or the system's.
class SkinError : public KindedError<SkinErrorKind> {
  public:
    // The HTTP status of Refused; 0 for every other kind.
    using KindedError::status;

    // A sign-in failure, shown with its own sentence unchanged.
    static SkinError auth(const AuthError& error) { return SkinError(Kind::Auth, error.message()); }
    static SkinError not_a_skin() { return SkinError(Kind::NotASkin); }
    static SkinError refused(std::uint16_t status) { return SkinError(Kind::Refused, {}, status); }
    static SkinError too_many_changes() { return SkinError(Kind::TooManyChanges); }
    static SkinError network(std::string text) { return SkinError(Kind::Network, std::move(text)); }
    static SkinError io(std::string text) { return SkinError(Kind::Io, std::move(text)); }
  private:
    using KindedError::KindedError;
};

// The kind's row of SkinError's sentence table (lib/kinded_error.hpp).
const KindSentence<SkinErrorKind>& sentence_of(SkinErrorKind kind);

// The command error value: the message as a JSON string.
std::string skin_error_reply(const SkinError& error);

}  // namespace daredove
