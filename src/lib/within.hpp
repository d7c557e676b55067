// Whether a view lies inside another.
#pragma once

#include <functional>
#include <string_view>

namespace daredove {

// Whether `part` lies inside `whole`: they may also be pieces of different buffers, which the
// built-in comparison of their pointers would leave undefined.
inline bool lies_within(std::string_view part, std::string_view whole) {
    const std::less<const char*> before;
    return !whole.empty() && !before(part.data(), whole.data()) &&
           !before(whole.data() + whole.size(), part.data() + part.size());
}

}  // namespace daredove
