/*
 * Supplies the common pieces of Modrinth requests: id checks, addresses, JSON text arrays and
 * bounded fetches. modrinth_url encodes only the query and joins the path as given, so an id meant
 * for a path should first pass checked_id, whose allowed characters cannot add a segment or a
 * query.
 */
#include "game/modrinth/client.hpp"

#include <curl/curl.h>

#include <memory>

#include "json/writer.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "net/curl_handles.hpp"
#include "net/failure_text.hpp"

namespace daredove::modrinth {

namespace {

bool is_ascii_alnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr std::size_t longest_id = 64;

// A refused id as its error text shows it: no longer than the longest id (cut on a character
// boundary), control characters shown as U+FFFD.
std::string shown_id(std::string_view id) {
    // The cut can fall below 64: a three-byte character that starts at byte 63 is dropped whole,
    // leaving 63 bytes.
    const std::size_t kept = utf8_cut_length(id, longest_id);
    std::string shown;
    for (const char ch : id.substr(0, kept)) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole.
        if (c < 0x20 || c == 0x7F) {
            shown += "\xEF\xBF\xBD";
        } else {
            shown += ch;
        }
    }
    if (kept < id.size()) shown += "…";
    return shown;
}

}  // namespace

Result<std::string> modrinth_url(std::string_view api, std::string_view path,
                                 const QueryPairs& query) {
    const std::string joined = std::string(api) + "/" + std::string(path);
    UrlHandle url(curl_url());
    if (!url) return fail(DaredoveError::invalid_version("out of memory"));
    // With no flags set, libcurl refuses an address without a scheme instead of guessing one.
    if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, joined.c_str(), 0);
        code != CURLUE_OK) {
        return fail(DaredoveError::invalid_version(curl_url_strerror(code)));
    }
    char* parsed = nullptr;
    if (CURLUcode code = curl_url_get(url.get(), CURLUPART_URL, &parsed, 0); code != CURLUE_OK) {
        return fail(DaredoveError::invalid_version(curl_url_strerror(code)));
    }
    // The text belongs to libcurl, so it is copied before curl_free releases it.
    std::string address(parsed);
    curl_free(parsed);
    // Added in every case, so the path must not bring a query of its own.
    address += '?';
    address += form_encode(query);
    return address;
}

bool is_modrinth_id(std::string_view id) {
    // Refusing a leading dot rules out "." and "..", which would change the path; "a.b" still
    // passes.
    if (id.empty() || id.size() > longest_id || id.front() == '.') return false;
    for (const char ch : id) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '_') return false;
    }
    return true;
}

Result<std::string> checked_id(std::string_view id, std::string_view what) {
    if (!is_modrinth_id(id)) {
        return fail(DaredoveError::invalid_version(std::string(what) + " Modrinth « " +
                                                   shown_id(id) + " »"));
    }
    return std::string(id);
}

void write_text_array(json::Writer& writer, const std::vector<std::string>& texts) {
    writer.begin_array();
    for (const auto& text : texts) writer.string(text);
    writer.end_array();
}

std::string json_text_array(const std::vector<std::string>& texts) {
    json::Writer writer(json::Style::Compact);
    write_text_array(writer, texts);
    return writer.take();
}

namespace detail {

Result<std::string> fetch_body(const Client& client, HttpRequest request) {
    // The request is this function's own copy. The client's time and size limits overwrite
    // whatever the caller had set in it.
    request.timeout = client.timeout;
    request.max_body_bytes = client.answer_limit;
    request.body_too_long = "réponse trop longue";
    auto answered = DAREDOVE_TRY(client.http.send(request));
    return std::move(answered.body);
}

DaredoveError undecodable(const Client& client, const json::ReadError& error) {
    return DaredoveError::network(unexpected_answer(client.api, error.text()));
}

}  // namespace detail

}  // namespace daredove::modrinth
