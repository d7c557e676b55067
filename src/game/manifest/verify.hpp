// Trust in the catalogue comes from its detached signature alone: the document's exact bytes
// must carry a valid Ed25519 signature under the publisher's key before a byte is parsed.
#pragma once

#include <string_view>

#include "game/manifest/manifest.hpp"
#include "lib/error.hpp"

namespace daredove {

// `document`: the bytes as stored or received; `signature_text`: the content of
// "manifest.json.sig" (standard Base64, white space around it allowed); `public_key`: the
// publisher's key in standard Base64. Gives `ManifestSignature`, `Json` or, for a signed
// document of another schema, `DaredoveOutdated`. A malformed key stops the program.
Result<Manifest> verify_manifest(std::string_view document, std::string_view signature_text,
                                 std::string_view public_key);

}  // namespace daredove
