// The launcher's error vocabulary, shared by DaredoveError, AuthError and SkinError: an error is
// a kind from a fixed list, the text it carries (a name, a lower layer's words; empty for the
// kinds that carry none) and, for the kinds that report an HTTP answer, its status. Each error
// type derives from KindedError over its own kind enum, adds named constructors for its kinds,
// and words every kind in one table of sentences, one row per kind in declaration order:
//
//     constexpr KindSentence<MyErrorKind> kSentences[] = {
//         {MyErrorKind::Missing, "Fichier introuvable."},
//         {MyErrorKind::Disk, "Erreur disque : {text}", disk_failure_text},
//         {MyErrorKind::Refused, "Refusé (HTTP {status})."},
//     };
//     static_assert(in_kind_order(kSentences));
//     const KindSentence<MyErrorKind>& sentence_of(MyErrorKind kind) {
//         return kSentences[static_cast<std::size_t>(kind)];
//     }
//
// message() fills the kind's row: `{text}` becomes the carried text (through the row's `shown`
// function when it has one), `{status}` the status in decimal. Errors are values: two are equal
// when kind, text and status are.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace daredove {

template <typename KindEnum>
struct KindSentence {
    KindEnum kind;
    std::string_view pattern;
    // What the player reads of the carried text; the text as it stands when null.
    std::string (*shown)(std::string_view text) = nullptr;
};

// True when row i of the table words the kind numbered i, for every row.
template <typename KindEnum, std::size_t N>
constexpr bool in_kind_order(const KindSentence<KindEnum> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(rows[i].kind) != i) return false;
    }
    return true;
}

// The pattern with `{text}` and `{status}` filled; every other byte as it stands.
std::string fill_sentence(std::string_view pattern, std::string (*shown)(std::string_view),
                          std::string_view text, std::uint16_t status);

// Whether a kind's sentence shows the carried text.
inline bool shows_text(std::string_view pattern) {
    return pattern.find("{text}") != std::string_view::npos;
}

template <typename KindEnum>
class KindedError {
  public:
    using Kind = KindEnum;

    Kind kind() const { return kind_; }
    // The carried text; empty for the kinds without one.
    const std::string& text() const { return text_; }

    // The French sentence shown to the player: the kind's row of its type's table
    // (`sentence_of`, found beside the kind enum).
    std::string message() const {
        const KindSentence<KindEnum>& row = sentence_of(kind_);
        return fill_sentence(row.pattern, row.shown, text_, status_);
    }

    friend bool operator==(const KindedError&, const KindedError&) = default;

  protected:
    explicit KindedError(Kind kind, std::string text = {}, std::uint16_t status = 0)
        : kind_(kind), text_(std::move(text)), status_(status) {}
    // A kind that carries a lower layer's failure (IoFailure, HttpFailure…) keeps its text.
    template <typename Failure>
        requires std::same_as<decltype(Failure::text), std::string>
    KindedError(Kind kind, Failure failure) : KindedError(kind, std::move(failure.text)) {}

    // The HTTP status of the kinds that carry one; 0 for every other kind. The types with such
    // kinds make it public.
    std::uint16_t status() const { return status_; }

  private:
    Kind kind_;
    std::string text_;
    std::uint16_t status_;
};

template <typename Error>
concept KindedErrorType = std::derived_from<Error, KindedError<typename Error::Kind>>;

// Shorthand for returning an error from a function that returns std::expected<T, Error>.
template <KindedErrorType Error>
std::unexpected<Error> fail(Error error) {
    return std::unexpected(std::move(error));
}

// Wraps for DAREDOVE_TRY_OR (lib/propagate.hpp) where the error handed up is a plain text: the
// error's sentence (a command's answer), or the text it carries (a lower layer's words).
template <KindedErrorType Error>
std::string message_of(const Error& error) {
    return error.message();
}
template <KindedErrorType Error>
std::string text_of(const Error& error) {
    return error.text();
}

}  // namespace daredove
