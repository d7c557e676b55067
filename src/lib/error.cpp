/*
 * Turns system failures into text and errors into what the player, the log and the command
 * boundary receive. The error number travels inside the text: IoFailure::from_errno appends "(os
 * error N)", and os_error_number reads it back so that disk_failure_text and spawn_failure_text
 * can choose a French sentence. sentence_of holds the sentence pattern of each kind, and
 * error_to_string logs the system's text when that sentence hides it, then returns the message as
 * JSON.
 */
#include "lib/error.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace daredove {

// The ending written here is a format that os_error_number parses: changing one without the other
// would make disk and spawn failures show the raw system text. For ENOENT the text is "No such
// file or directory (os error 2)".
IoFailure IoFailure::from_errno(int error_number) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return IoFailure{std::string(text) + " (os error " + std::to_string(error_number) + ")"};
}

IoFailure IoFailure::from_error_code(const std::error_code& code) {
    // Only these two categories hold errno values. Another category's number must not get the
    // ending: not_a_regular_file uses 1, which would be read back as EPERM, so its own message is
    // kept without a number.
    if (code.category() == std::system_category() || code.category() == std::generic_category()) {
        return from_errno(code.value());
    }
    return IoFailure{code.message()};
}

namespace {

// The number of a text made by IoFailure::from_errno: "... (os error N)".
int os_error_number(std::string_view text) {
    constexpr std::string_view kMarker = " (os error ";
    if (!text.ends_with(')')) return 0;
    // The last marker counts, since a message may itself quote an earlier one.
    const std::size_t at = text.rfind(kMarker);
    if (at == std::string_view::npos) return 0;
    const char* first = text.data() + at + kMarker.size();
    // Stops before the closing parenthesis. The whole span must be digits: "(os error 28)" gives
    // 28, "(os error 2x)" gives 0.
    const char* last = text.data() + text.size() - 1;
    int number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc{} && end == last ? number : 0;
}

const char* kind_name(DaredoveError::Kind kind) {
    using K = DaredoveError::Kind;
    switch (kind) {
        case K::NotSignedIn: return "NotSignedIn";
        case K::NoQuickPlay: return "NoQuickPlay";
        case K::UnknownServer: return "UnknownServer";
        case K::DaredoveOutdated: return "DaredoveOutdated";
        case K::ManifestUnavailable: return "ManifestUnavailable";
        case K::ManifestSignature: return "ManifestSignature";
        case K::UnsupportedPlatform: return "UnsupportedPlatform";
        case K::InvalidVersion: return "InvalidVersion";
        case K::NotAMod: return "NotAMod";
        case K::NoUpdate: return "NoUpdate";
        case K::Corrupted: return "Corrupted";
        case K::Spawn: return "Spawn";
        case K::Network: return "Network";
        case K::Json: return "Json";
        case K::Io: return "Io";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is left out.
    return "";
}

// The debug form of the payload: a quoted text, or the wrapped failure's own form.
std::string payload_debug(DaredoveError::Kind kind, const std::string& payload) {
    using K = DaredoveError::Kind;
    // JSON quoting escapes quotes and control characters, keeps accents as they are, and replaces
    // invalid UTF-8 instead of throwing.
    const std::string quoted = nlohmann::json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    switch (kind) {
        case K::Spawn:
        case K::Io: return "IoFailure(" + quoted + ")";
        case K::Network: return "HttpFailure(" + quoted + ")";
        case K::Json: return "JsonFailure(" + quoted + ")";
        default: return quoted;
    }
}

}  // namespace

// The kind's number is the index into the table, so a new kind needs its row at the same place as
// in the enum: Io, number 14, reads the fifteenth row. Spawn and Io also name the function that
// words their system text for the player.
const KindSentence<DaredoveErrorKind>& sentence_of(DaredoveErrorKind kind) {
    using K = DaredoveErrorKind;
    static constexpr KindSentence<DaredoveErrorKind> kSentences[] = {
        {K::NotSignedIn, "Aucun compte connecté."},
        {K::NoQuickPlay, "Ce mode ne se rejoint pas directement : passe par le Lobby."},
        {K::UnknownServer, "Ce serveur ne fait pas partie de ceux que tu as déjà rejoints."},
        {K::DaredoveOutdated, "Une mise à jour du Brisel Daredove est nécessaire pour jouer."},
        {K::ManifestUnavailable,
         "Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet."},
        {K::ManifestSignature,
         "La configuration du jeu reçue n'est pas signée par Brisel Games : elle a été refusée."},
        {K::UnsupportedPlatform, "Système non pris en charge : {text}."},
        {K::InvalidVersion, "Données de version invalides : {text}."},
        {K::NotAMod, "« {text} » n'est pas un mod Minecraft (.jar)."},
        {K::NoUpdate, "Ce mod n'existe pas encore pour la version du serveur."},
        {K::Corrupted, "Fichier corrompu après téléchargement : {text}"},
        {K::Spawn, "Java n'a pas pu démarrer : {text}", spawn_failure_text},
        {K::Network, "Erreur réseau : {text}"},
        {K::Json, "Fichier de version illisible : {text}"},
        {K::Io, "Erreur disque : {text}", disk_failure_text},
    };
    static_assert(in_kind_order(kSentences));
    return kSentences[static_cast<std::size_t>(kind)];
}

std::string DaredoveError::debug(bool alternate) const {
    std::string out = kind_name(kind());
    // The sentence pattern decides whether a payload is printed: NotSignedIn gives just its name,
    // while an Io error with the text "x" gives Io(IoFailure("x")).
    if (!shows_text(sentence_of(kind()).pattern)) return out;
    const std::string inner = payload_debug(kind(), text());
    if (alternate) return out + "(\n    " + inner + ",\n)";
    return out + "(" + inner + ")";
}

const std::string* DaredoveError::source() const {
    switch (kind()) {
        case Kind::Network:
        case Kind::Json:
        case Kind::Io: return &text();
        default: return nullptr;
    }
}

// ELOOP has no case of its own and would get the general sentence; own_folder_error therefore
// replaces it with the linked-folder sentence before it gets here.
std::string disk_failure_text(std::string_view system_text) {
    const int number = os_error_number(system_text);
    switch (number) {
        case ENOSPC: return "le disque est plein. Libère de la place, puis réessaie.";
        case EROFS: return "le disque est en lecture seule : le launcher ne peut pas y écrire.";
        case ENOTDIR:
            return "un fichier se trouve là où le launcher attend un dossier. Renomme-le ou "
                   "déplace-le, puis réessaie.";
        case EACCES:
            return "accès refusé : le launcher n'a pas le droit de modifier ce fichier ou ce "
                   "dossier.";
        case EIO:
            return "le disque n'a pas pu lire ou écrire des données (il est peut-être abîmé ou "
                   "débranché). Vérifie le disque, puis réessaie.";
        case ENOENT:
            return "un fichier ou un dossier attendu est introuvable : il a peut-être été déplacé "
                   "ou supprimé. Réessaie.";
        case EISDIR:
            return "un dossier se trouve là où le launcher attend un fichier. Renomme-le ou "
                   "déplace-le, puis réessaie.";
        // No number was found, so the text is the launcher's own and already fit to show.
        case 0: return std::string(system_text);
        default:
            return "le launcher n'a pas pu lire ou écrire un de ses fichiers. Vérifie le disque, "
                   "puis réessaie.";
    }
}

// Separate from disk_failure_text because the same number calls for other advice: here ENOENT
// means that the Java program is missing, not a data file.
std::string spawn_failure_text(std::string_view system_text) {
    switch (os_error_number(system_text)) {
        case 0: return std::string(system_text);
        case ENOENT:
            return "son programme est introuvable. Réessaie : le launcher vérifiera son "
                   "installation.";
        case EACCES:
        case EPERM:
            return "le système refuse de lancer son programme (le dossier du launcher est "
                   "peut-être sur un disque qui n'autorise pas les programmes).";
        default:
            return "le système n'a pas pu lancer son programme. Réessaie ; si ça continue, "
                   "redémarre l'ordinateur.";
    }
}

void log_hidden_disk_failure(std::string_view system_text) {
    // An unchanged text is already in the player's message, so logging it would only repeat it.
    if (disk_failure_text(system_text) == system_text) return;
    // The view need not end with a null byte, hence the explicit length.
    std::fprintf(stderr, "[disque] %.*s\n", static_cast<int>(system_text.size()),
                 system_text.data());
}

// Logging comes first because the returned message may no longer hold the system's wording or
// error number. Each call logs again, so convert an error once.
std::string error_to_string(const DaredoveError& error) {
    if (error.kind() == DaredoveError::Kind::Io) log_hidden_disk_failure(error.text());
    if (error.kind() == DaredoveError::Kind::Spawn &&
        spawn_failure_text(error.text()) != error.text()) {
        std::fprintf(stderr, "[game] Java : %s\n", error.text().c_str());
    }
    // Invalid UTF-8, from a file name for instance, is replaced rather than making dump throw.
    return nlohmann::json(error.message()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace daredove
