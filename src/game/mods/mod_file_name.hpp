// Which file names the launcher accepts for a mod jar. Every name that comes from the page or
// from Modrinth passes this check before it is joined to a folder path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace daredove {

// The same name back when it is an acceptable mod file name: 5 to 200 bytes, ending in ".jar"
// in any ASCII letter case, not starting with ".", without "/", "\" or ":", and without NUL or
// any other control character, bidirectional ones included (control_length in lib/utf8.hpp), so
// that it always names one plain file inside its folder and reads as it is stored.
std::optional<std::string> is_mod_file_name(std::string_view name);

}  // namespace daredove
