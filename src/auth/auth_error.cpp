/*
 * Pairs each error kind with its French sentence and turns an error into the JSON string a command
 * replies with.
 */
#include "auth/auth_error.hpp"

#include "json/answer_writer.hpp"

namespace daredove {

// Uses the enumerator's value, counted from 0, as the row index: HttpStatus is 8, so it takes the
// ninth row.
const KindSentence<AuthErrorKind>& sentence_of(AuthErrorKind kind) {
    using K = AuthErrorKind;
    static constexpr KindSentence<AuthErrorKind> kSentences[] = {
        {K::Cancelled, "Connexion annulée."},
        {K::TimedOut, "La connexion a expiré, réessaie."},
        {K::InvalidResponse, "Réponse de connexion invalide."},
        {K::MicrosoftRefused, "Microsoft a refusé la connexion : {text}"},
        {K::Xsts, "{text}"},
        {K::NotAllowed, "Le launcher n'est pas autorisé par Mojang (login_with_xbox \u2192 403)."},
        {K::NoMinecraft, "Ce compte Microsoft ne possède pas Minecraft: Java Edition."},
        {K::RateLimited,
         "Trop de connexions à Minecraft en peu de temps, réessaie dans quelques minutes."},
        {K::HttpStatus, "Échec à l'étape {text} (HTTP {status})."},
        {K::Network, "Erreur réseau : {text}"},
        {K::Vault, "Coffre du système indisponible : {text}"},
        {K::Internal, "Erreur interne : {text}"},
    };
    // The lookup below trusts the row order, so a kind added or moved must have its row placed to
    // match.
    static_assert(in_kind_order(kSentences));
    return kSentences[static_cast<std::size_t>(kind)];
}

std::string auth_error_reply(const AuthError& error) { return json_string(error.message()); }

}  // namespace daredove
