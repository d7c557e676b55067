#include "skins/skin_error.hpp"

#include <fmt/format.h>

#include "json/answer_writer.hpp"
#include "lib/error.hpp"

namespace daredove {

std::string SkinError::message() const {
    switch (kind_) {
        case Kind::Auth:
            return text_;
        case Kind::NotASkin:
            return "Ce fichier n'est pas un skin Minecraft : il faut une image .png de 64×64 "
                   "pixels.";
        case Kind::Refused:
            return fmt::format("Minecraft a refusé le skin (HTTP {}).", status_);
        case Kind::TooManyChanges:
            return "Trop de changements de skin en peu de temps, réessaie dans quelques minutes.";
        case Kind::Network:
            return "Erreur réseau : " + text_;
        case Kind::Io:
            return "Erreur disque : " + disk_failure_text(text_);
    }
    return {};
}

std::string skin_error_reply(const SkinError& error) {
    if (error.kind() == SkinError::Kind::Io) log_hidden_disk_failure(error.text());
    return json_string(error.message());
}

}  // namespace daredove
