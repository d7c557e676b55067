/*
 * Looks up the French sentence of each kind of skin error and turns an error into the JSON string
 * a command answers with.
 */
#include "skins/skin_error.hpp"

#include "json/answer_writer.hpp"
#include "lib/error.hpp"

namespace daredove {

const KindSentence<SkinErrorKind>& sentence_of(SkinErrorKind kind) {
    using K = SkinErrorKind;
    static constexpr KindSentence<SkinErrorKind> kSentences[] = {
        {K::Auth, "{text}"},
        {K::NotASkin,
         "Ce fichier n'est pas un skin Minecraft : il faut une image .png de 64×64 pixels."},
        {K::Refused, "Minecraft a refusé le skin (HTTP {status})."},
        {K::TooManyChanges,
         "Trop de changements de skin en peu de temps, réessaie dans quelques minutes."},
        {K::Network, "Erreur réseau : {text}"},
        {K::Io, "Erreur disque : {text}", disk_failure_text},
    };
    // The lookup below uses the kind's number as the row, so a row out of the enum's order would
    // show another kind's sentence; this stops the build instead.
    static_assert(in_kind_order(kSentences));
    return kSentences[static_cast<std::size_t>(kind)];
}

std::string skin_error_reply(const SkinError& error) {
    if (error.kind() == SkinError::Kind::Io) log_hidden_disk_failure(error.text());
    return json_string(error.message());
}

}  // namespace daredove
