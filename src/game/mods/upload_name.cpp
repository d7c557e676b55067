/*
 * Checks every byte before decoding, so a raw "é" empties the whole name while "%C3%A9" decodes to
 * that letter.
 */
#include "game/mods/upload_name.hpp"

#include "lib/form.hpp"

namespace daredove {

std::string decode_upload_name(std::optional<std::string_view> header) {
    if (!header) return {};
    for (const char c : *header) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte > 0x7E) && byte != 0x09) return {};
    }
    return form_decode(header->substr(0, header->find('&')));
}

}  // namespace daredove
