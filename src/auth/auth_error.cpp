#include "auth/auth_error.hpp"

#include <fmt/format.h>

#include "json/answer_writer.hpp"

namespace daredove {

std::string AuthError::message() const {
    switch (kind_) {
        case Kind::Cancelled:
            return "Connexion annulée.";
        case Kind::TimedOut:
            return "La connexion a expiré, réessaie.";
        case Kind::InvalidResponse:
            return "Réponse de connexion invalide.";
        case Kind::MicrosoftRefused:
            return "Microsoft a refusé la connexion : " + text_;
        case Kind::Xsts:
            return text_;
        case Kind::NotAllowed:
            return "Le launcher n'est pas autorisé par Mojang (login_with_xbox \u2192 403).";
        case Kind::NoMinecraft:
            return "Ce compte Microsoft ne possède pas Minecraft: Java Edition.";
        case Kind::RateLimited:
            return "Trop de connexions à Minecraft en peu de temps, réessaie dans quelques "
                   "minutes.";
        case Kind::HttpStatus:
            return fmt::format("Échec à l'étape {} (HTTP {}).", text_, status_);
        case Kind::Network:
            return "Erreur réseau : " + text_;
        case Kind::Vault:
            return "Coffre du système indisponible : " + text_;
        case Kind::Internal:
            return "Erreur interne : " + text_;
    }
    return {};
}

std::string auth_error_reply(const AuthError& error) { return json_string(error.message()); }

}  // namespace daredove
