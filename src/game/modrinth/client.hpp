// What every Modrinth request shares: the API base, the address building, the ten-second bound
// on each exchange and the mapping of every failure (sending, status 400 to 599, decoding) to
// `Network`. The operations log nothing and never retry; the caller decides what a failure means.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "lib/error.hpp"
#include "lib/form.hpp"
#include "lib/propagate.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace daredove::modrinth {

inline constexpr std::chrono::milliseconds request_timeout{std::chrono::seconds(10)};
// Far above any real answer (a long version list or description is a few hundred KiB): a longer
// body is abandoned as soon as it passes this, a `Network` failure.
inline constexpr std::size_t max_answer_bytes = 16u << 20;
// The whole download of one mod file; the API's own requests keep `request_timeout`.
inline constexpr std::chrono::milliseconds file_download_timeout{std::chrono::minutes(10)};

using QueryPairs = FormPairs;

// One command's way to Modrinth: its HTTP client (the launcher's User-Agent, reused for all of
// the command's requests) and the API base, "https://<host>/v2" without a trailing slash.
struct Client {
    const HttpClient& http;
    std::string api;
    std::chrono::milliseconds timeout = request_timeout;
    std::chrono::milliseconds download_timeout = file_download_timeout;
    std::size_t answer_limit = max_answer_bytes;

    Client(const HttpClient& client, const Endpoints& endpoints)
        : http(client), api(endpoints.modrinth_api) {}
    Client(const HttpClient& client, std::string base, std::chrono::milliseconds bound)
        : http(client), api(std::move(base)), timeout(bound) {}
};

// The base, "/", `path`, then "?" and the pairs, each key and value form-encoded
// (application/x-www-form-urlencoded: letters, digits and "*-._" kept, a space as "+", every
// other byte as %XX). InvalidVersion with the URL parser's message when the joined address is
// not an absolute URL.
Result<std::string> modrinth_url(std::string_view api, std::string_view path,
                                 const QueryPairs& query);

// Whether a project or version id may stand in an address as one path segment: 1 to 64 bytes
// of ASCII letters, digits, "-", "." and "_", not starting with "." (so never "." or "..").
bool is_modrinth_id(std::string_view id);

// The id itself when it passes `is_modrinth_id`, else InvalidVersion with the detail
// "<what> Modrinth « <id> »" ("projet", "version").
Result<std::string> checked_id(std::string_view id, std::string_view what);

// A JSON array of texts written compactly: ["a","b"].
std::string json_text_array(const std::vector<std::string>& texts);
void write_text_array(json::Writer& writer, const std::vector<std::string>& texts);

namespace detail {
Result<std::string> fetch_body(const Client& client, HttpRequest request);
// An answer that does not read as the record asked for: an unexpected answer of Modrinth's host.
DaredoveError undecodable(const Client& client, const json::ReadError& error);
}  // namespace detail

// GET `url` (or POST `body` as "application/json") and read the answer as T.
template <class T>
Result<T> get_record(const Client& client, std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    auto body = DAREDOVE_TRY(detail::fetch_body(client, std::move(request)));
    auto record = json::read<T>(body);
    if (!record) return fail(detail::undecodable(client, record.error()));
    return std::move(*record);
}

template <class T>
Result<T> post_record(const Client& client, std::string_view path, std::string body) {
    HttpRequest request;
    request.method = "POST";
    request.url = client.api + "/" + std::string(path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    auto answer = DAREDOVE_TRY(detail::fetch_body(client, std::move(request)));
    auto record = json::read<T>(answer);
    if (!record) return fail(detail::undecodable(client, record.error()));
    return std::move(*record);
}

}  // namespace daredove::modrinth
