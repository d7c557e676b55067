// The launcher's one error type: every fallible operation of the core, the catalogue and
// installation, the game launch and the mods returns a value or a DaredoveError. Each kind
// has a fixed French sentence; at the command boundary the error becomes that sentence.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/kinded_error.hpp"
#include "lib/utf8.hpp"

namespace daredove {

// A failed file or system operation, worded as the system words it:
// "No such file or directory (os error 2)", or the failing operation's own text.
struct IoFailure {
    std::string text;

    static IoFailure from_errno(int error_number);
    static IoFailure from_error_code(const std::error_code& code);
    static IoFailure custom(std::string text) { return IoFailure{std::move(text)}; }
};

// A failed HTTP exchange, in the HTTP client's own words.
struct HttpFailure {
    std::string text;
};

// A JSON document that could not be read into its expected shape, with line and column.
struct JsonFailure {
    std::string text;
};

// Declaration order is the kind's number (0 to 14).
enum class DaredoveErrorKind {
    NotSignedIn,
    NoQuickPlay,
    UnknownServer,
    DaredoveOutdated,
    ManifestUnavailable,
    ManifestSignature,
    UnsupportedPlatform,
    InvalidVersion,
    NotAMod,
    NoUpdate,
    Corrupted,
    Spawn,
    Network,
    Json,
    Io,
};

// text() is the text payload, or the wrapped failure's own message; empty for the kinds
// without one.
class DaredoveError : public KindedError<DaredoveErrorKind> {
  public:
    static DaredoveError not_signed_in() { return DaredoveError(Kind::NotSignedIn); }
    static DaredoveError no_quick_play() { return DaredoveError(Kind::NoQuickPlay); }
    static DaredoveError unknown_server() { return DaredoveError(Kind::UnknownServer); }
    static DaredoveError outdated() { return DaredoveError(Kind::DaredoveOutdated); }
    static DaredoveError manifest_unavailable() { return DaredoveError(Kind::ManifestUnavailable); }
    static DaredoveError manifest_signature() { return DaredoveError(Kind::ManifestSignature); }
    static DaredoveError unsupported_platform(std::string text) {
        return DaredoveError(Kind::UnsupportedPlatform, std::move(text));
    }
    static DaredoveError invalid_version(std::string text) {
        return DaredoveError(Kind::InvalidVersion, std::move(text));
    }
    // The name as the text shows it, control characters as U+FFFD.
    static DaredoveError not_a_mod(std::string_view file_name) {
        return DaredoveError(Kind::NotAMod, with_controls_shown(file_name));
    }
    static DaredoveError no_update() { return DaredoveError(Kind::NoUpdate); }
    static DaredoveError corrupted(std::string url) {
        return DaredoveError(Kind::Corrupted, std::move(url));
    }
    static DaredoveError spawn(IoFailure failure) { return {Kind::Spawn, std::move(failure)}; }
    static DaredoveError network(HttpFailure failure) {
        return {Kind::Network, std::move(failure)};
    }
    static DaredoveError json(JsonFailure failure) { return {Kind::Json, std::move(failure)}; }
    static DaredoveError io(IoFailure failure) { return {Kind::Io, std::move(failure)}; }

    // The kind's name, with the payload's debug form in parentheses where there is one;
    // `alternate` puts the payload on its own indented line.
    std::string debug(bool alternate = false) const;
    // The wrapped failure's text for Network, Json and Io; nullptr for every other kind
    // (Spawn wraps an I/O failure but reports no source).
    const std::string* source() const;

  private:
    using KindedError::KindedError;
};

// The kind's row of DaredoveError's sentence table (lib/kinded_error.hpp).
const KindSentence<DaredoveErrorKind>& sentence_of(DaredoveErrorKind kind);

template <typename T>
using Result = std::expected<T, DaredoveError>;

// What the player reads of a failed file or system operation (the text after "Erreur disque : "):
// a French sentence for the causes a player can act on (no space left, a read-only disk, a file
// where a folder should be or the reverse, permission denied, an input/output error, a missing
// file), a general one for the system's other errors; a text without an error number (the
// launcher's own) as it stands.
std::string disk_failure_text(std::string_view system_text);

// What the player reads of a Java program that could not be started (the text after "Java n'a
// pas pu démarrer : "): a French sentence for the system's errors, the launcher's own text as it
// stands. The command boundary logs the system's text as a "[game]" line.
std::string spawn_failure_text(std::string_view system_text);

// Writes the system's text to standard error as a "[disque]" line when disk_failure_text hides
// it, so that the log keeps what the player's sentence leaves out.
void log_hidden_disk_failure(std::string_view system_text);

// The command error value: the message as a JSON string. An Io error's system text goes to the
// log when the message hides it.
std::string error_to_string(const DaredoveError& error);

}  // namespace daredove
