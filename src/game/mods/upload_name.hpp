// The file name of an uploaded personal mod, sent by the page in the "x-filename" header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace daredove {

// Decodes the header's first value as the value of a form-encoded pair: "+" is a space, "%XX" a
// byte, a stray "%" stays, the name ends before the first raw "&", invalid UTF-8 becomes U+FFFD.
// No header, or a value with a byte outside visible ASCII other than tab, gives the empty name.
std::string decode_upload_name(std::optional<std::string_view> header);

}  // namespace daredove
