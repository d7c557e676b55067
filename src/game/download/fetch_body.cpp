#include "game/download/fetch_body.hpp"

namespace daredove {

Result<std::string> fetch_body(const BodyFetch& fetch, const std::string& url) {
    std::string body;
    auto fetched = fetch(
        url,
        [&body](std::string_view piece) {
            body.append(piece);
            return true;
        },
        max_document_bytes);
    if (!fetched) return fail(std::move(fetched.error()));
    return body;
}

}  // namespace daredove
