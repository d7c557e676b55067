/*
 * Gathers a body's pieces into one string, returned only when the whole fetch succeeds; on failure
 * the partial text is dropped.
 */
#include "game/download/fetch_body.hpp"

#include "lib/propagate.hpp"

namespace daredove {

Result<std::string> fetch_body(const BodyFetch& fetch, const std::string& url) {
    std::string body;
    DAREDOVE_TRY(fetch(
        url,
        [&body](std::string_view piece) {
            body.append(piece);
            return true;
        },
        max_document_bytes));
    return body;
}

}  // namespace daredove
