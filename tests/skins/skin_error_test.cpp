/*
 * Fixes the exact sentence a player reads for each kind of SkinError.
 */
#include "skins/skin_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace daredove {
namespace {

TEST(SkinError, EveryKindHasItsSentence) {
    // An AuthError keeps its own sentence, with nothing put before it. Network and disk errors put
    // a prefix before the text they are given: ENOSPC first becomes the full-disk sentence through
    // IoFailure, while "unknown path" is quoted as it is.
    const std::pair<SkinError, std::string> cases[] = {
        {SkinError::auth(AuthError::timed_out()), "La connexion a expiré, réessaie."},
        {SkinError::auth(AuthError::http_status("XSTS", 503)), "Échec à l'étape XSTS (HTTP 503)."},
        {SkinError::not_a_skin(),
         "Ce fichier n'est pas un skin Minecraft : il faut une image .png de 64×64 pixels."},
        {SkinError::refused(400), "Minecraft a refusé le skin (HTTP 400)."},
        {SkinError::too_many_changes(),
         "Trop de changements de skin en peu de temps, réessaie dans quelques minutes."},
        {SkinError::network("api.minecraftservices.com ne répond pas"),
         "Erreur réseau : api.minecraftservices.com ne répond pas"},
        {SkinError::io(IoFailure::from_errno(ENOSPC).text),
         "Erreur disque : le disque est plein. Libère de la place, puis réessaie."},
        {SkinError::io("unknown path"), "Erreur disque : unknown path"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
    // The status stays readable as a number, apart from the sentence.
    EXPECT_EQ(SkinError::refused(400).status(), 400);
}

}  // namespace
}  // namespace daredove
