// The error of the sign-in, the Minecraft login chain, the session renewal and the credential
// vault. Each kind has a fixed French sentence; at the command boundary the error becomes it,
// and the "[auth] " diagnostic lines and the skin errors show exactly the same sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace daredove {

// A failed operation of the system's secret store, in that store's own words. `missing` marks
// the one failure the vault treats apart: no entry of that name.
struct VaultFailure {
    std::string text;
    bool missing = false;

    static VaultFailure not_found() {
        return VaultFailure{"No matching entry found in secure storage", true};
    }
};

// Declaration order is the kind's number (1 to 12).
enum class AuthErrorKind {
    Cancelled,
    TimedOut,
    InvalidResponse,
    MicrosoftRefused,
    Xsts,
    NotAllowed,
    NoMinecraft,
    RateLimited,
    HttpStatus,
    Network,
    Vault,
    Internal,
};

// text() is the carried text: the refusal, the XSTS sentence, the step name or the lower layer's
// text.
class AuthError : public KindedError<AuthErrorKind> {
  public:
    // The HTTP status of HttpStatus; 0 for every other kind.
    using KindedError::status;

    static AuthError cancelled() { return AuthError(Kind::Cancelled); }
    static AuthError timed_out() { return AuthError(Kind::TimedOut); }
    static AuthError invalid_response() { return AuthError(Kind::InvalidResponse); }
    static AuthError microsoft_refused(std::string text) {
        return AuthError(Kind::MicrosoftRefused, std::move(text));
    }
    static AuthError xsts(std::string text) { return AuthError(Kind::Xsts, std::move(text)); }
    static AuthError not_allowed() { return AuthError(Kind::NotAllowed); }
    static AuthError no_minecraft() { return AuthError(Kind::NoMinecraft); }
    static AuthError rate_limited() { return AuthError(Kind::RateLimited); }
    // `step` names the request: "Xbox Live", "XSTS", "Minecraft", "profil Minecraft".
    static AuthError http_status(std::string_view step, std::uint16_t status) {
        return AuthError(Kind::HttpStatus, std::string(step), status);
    }
    static AuthError network(HttpFailure failure) { return {Kind::Network, std::move(failure)}; }
    static AuthError vault(VaultFailure failure) { return {Kind::Vault, std::move(failure)}; }
    static AuthError internal(IoFailure failure) { return {Kind::Internal, std::move(failure)}; }

  private:
    using KindedError::KindedError;
};

// The kind's row of AuthError's sentence table (lib/kinded_error.hpp).
const KindSentence<AuthErrorKind>& sentence_of(AuthErrorKind kind);

template <typename T>
using AuthResult = std::expected<T, AuthError>;

// The command error value: the message as a JSON string.
std::string auth_error_reply(const AuthError& error);

}  // namespace daredove
