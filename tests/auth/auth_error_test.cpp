/*
 * Pins the exact French wording that each listed AuthError gives through message(), and the JSON
 * string that auth_error_reply makes of one, so a change of wording fails here.
 */
#include "auth/auth_error.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(AuthError, EveryKindHasItsSentence) {
    // Kinds that carry a detail show it in two ways: xsts returns its text unchanged, while
    // network, vault and internal put a fixed French prefix before theirs. http_status names the
    // step and the code, even a 200.
    const std::pair<AuthError, std::string> cases[] = {
        {AuthError::cancelled(), "Connexion annulée."},
        {AuthError::timed_out(), "La connexion a expiré, réessaie."},
        {AuthError::invalid_response(), "Réponse de connexion invalide."},
        {AuthError::microsoft_refused("AADSTS70000: bad code"),
         "Microsoft a refusé la connexion : AADSTS70000: bad code"},
        {AuthError::xsts("Le compte Xbox est banni."), "Le compte Xbox est banni."},
        {AuthError::not_allowed(),
         "Le launcher n'est pas autorisé par Mojang (login_with_xbox \u2192 403)."},
        {AuthError::no_minecraft(), "Ce compte Microsoft ne possède pas Minecraft: Java Edition."},
        {AuthError::rate_limited(),
         "Trop de connexions à Minecraft en peu de temps, réessaie dans quelques minutes."},
        {AuthError::http_status("profil Minecraft", 200),
         "Échec à l'étape profil Minecraft (HTTP 200)."},
        {AuthError::http_status("XSTS", 503), "Échec à l'étape XSTS (HTTP 503)."},
        {AuthError::network(HttpFailure{"127.0.0.1 ne répond pas (délai dépassé)"}),
         "Erreur réseau : 127.0.0.1 ne répond pas (délai dépassé)"},
        {AuthError::vault(VaultFailure{"no secret service"}),
         "Coffre du système indisponible : no secret service"},
        {AuthError::internal(IoFailure{"Address already in use"}),
         "Erreur interne : Address already in use"},
    };
    // EXPECT_EQ lets the loop go on, so one run reports each sentence that differs.
    for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

TEST(AuthError, ReplyIsTheSentenceAsAJsonString) {
    EXPECT_EQ(auth_error_reply(AuthError::cancelled()), "\"Connexion annulée.\"");
}

}  // namespace
}  // namespace daredove
