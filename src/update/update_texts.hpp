// What the player reads when the self-update fails: French sentences that say what happened and
// what to do. The updater's own words (a status's reason phrase, a reader's fault) go to standard
// error as an "[update] " line, never after the French.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace daredove {

// Writes "[update] <text>" to standard error.
void write_update_line(std::string_view text);

// An address of the update that is not https: refused before anything is asked of it.
std::string update_address_refused_text(std::string_view address);

// The download answered `status` outside 200 to 299 (its reason phrase goes to the log).
std::string update_download_status_text(std::string_view url, long status);

// The download went past the bound on an installer's size.
std::string update_too_large_text(std::uint64_t limit);

// The downloaded file is neither a program nor an archive holding exactly one.
inline constexpr std::string_view kUpdateNotAnInstaller =
    "le fichier reçu n'est pas un programme d'installation pour ce système : ce n'est sans doute "
    "pas le bon fichier. Réessaie plus tard.";

// The verified installer, written, could not be started (the system's words go to the log).
inline constexpr std::string_view kInstallerDidNotStart =
    "le programme d'installation n'a pas pu démarrer. Réessaie ; si ça continue, télécharge le "
    "launcher depuis le site de Brisel Games.";

// No endpoint gave a manifest, and none said why.
inline constexpr std::string_view kNoUpdateManifest =
    "aucun serveur de mise à jour n'a donné de réponse valable. Réessaie plus tard.";

// The manifest names no installer for this system, or one without its address or signature.
std::string update_missing_for_system_text(std::string_view system);
inline constexpr std::string_view kUpdateEntryIncomplete =
    "la mise à jour publiée est incomplète (adresse ou signature du fichier absente). Réessaie "
    "plus tard.";

}  // namespace daredove
