/*
 * Builds the update failure sentences that need a value filled in, and writes the log lines. Most
 * sentences start in lower case because the commands put them after their own opening words.
 */
#include "update/update_texts.hpp"

#include <cstdio>

#include "net/failure_text.hpp"

namespace daredove {

void write_update_line(std::string_view text) {
    std::fprintf(stderr, "[update] %.*s\n", static_cast<int>(text.size()), text.data());
}

std::string update_address_refused_text(std::string_view address) {
    return "l'adresse de la mise à jour (" + std::string(address) +
           ") n'est pas en https : elle a été refusée. Réessaie plus tard ; si ça continue, "
           "télécharge le launcher depuis le site de Brisel Games.";
}

std::string update_download_status_text(std::string_view url, long status) {
    // The view may lack a terminating null, hence the std::string copy; it lives until the full
    // expression ends, long enough for both calls.
    return status_failure_text(url_host(std::string(url).c_str()), status);
}

std::string update_too_large_text(std::uint64_t limit) {
    return "le fichier reçu dépasse les " + std::to_string(limit) +
           " octets permis pour une mise à jour : ce n'est sans doute pas le bon fichier. "
           "Réessaie plus tard.";
}

std::string update_missing_for_system_text(std::string_view system) {
    return "aucune mise à jour n'est publiée pour ce système (" + std::string(system) +
           "). Réessaie plus tard.";
}

}  // namespace daredove
