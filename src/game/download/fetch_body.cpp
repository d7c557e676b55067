#include "game/download/fetch_body.hpp"

namespace daredove {

Result<std::string> fetch_body(const BodyFetch& fetch, const std::string& url) {
    std::string body;
    bool too_large = false;
    auto fetched = fetch(url, [&](std::string_view piece) {
        if (body.size() + piece.size() > max_document_bytes) {
            too_large = true;
            return false;
        }
        body.append(piece);
        return true;
    });
    if (too_large) return fail(DaredoveError::corrupted(url));
    if (!fetched) return fail(std::move(fetched.error()));
    return body;
}

}  // namespace daredove
