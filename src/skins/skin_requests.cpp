/*
 * Builds the HTTP requests of a skin or cape change and reads their answers. An image is first
 * obtained from a data URL or a download, whose address and redirects are held to the host that
 * texture_host takes from the endpoints. The upload and cape builders only return a request
 * carrying the bearer token; the caller sends it and hands the result to check_skin_response,
 * which gives either the JSON document or a SkinError.
 */
#include "skins/skin_requests.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "auth/login_chain.hpp"
#include "crypto/base64.hpp"
#include "crypto/digest.hpp"
#include "net/curl_handles.hpp"

namespace daredove {

namespace {

constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

std::string profile_endpoint(const Endpoints& endpoints) {
    return endpoints.minecraft_services + "/minecraft/profile";
}

std::string lower_ascii(std::string text) {
    // The parameter is unsigned char so that bytes above 127 stay positive; only A to Z change,
    // whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// The parts of an absolute address that decide where a download goes.
struct AddressParts {
    std::string scheme;
    std::string host;  // lower-cased
    bool has_user_info = false;
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    // libcurl allocates the text it returns, so it is copied and then released with curl_free. A
    // part absent from the address comes back as an error code, hence as none.
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string copy(value);
    curl_free(value);
    return copy;
}

std::optional<AddressParts> parse_address(std::string_view address) {
    UrlHandle url(curl_url());
    if (!url) return std::nullopt;
    const std::string text(address);
    // With flags at 0 libcurl guesses no scheme, so "host/skin.png" fails here instead of being
    // taken for an http address.
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    AddressParts parts;
    parts.scheme = lower_ascii(url_part(url.get(), CURLUPART_SCHEME).value_or(""));
    parts.host = lower_ascii(url_part(url.get(), CURLUPART_HOST).value_or(""));
    parts.has_user_info = url_part(url.get(), CURLUPART_USER).has_value() ||
                          url_part(url.get(), CURLUPART_PASSWORD).has_value();
    return parts;
}

// An http or https address on the texture host, without user information.
bool is_texture_address(std::string_view address, std::string_view host) {
    const std::optional<AddressParts> parts = parse_address(address);
    // The empty-host test matters when texture_host could not parse its endpoint and gave an empty
    // string: without it, an address with no host would compare equal.
    return parts && !parts->host.empty() && parts->host == host && !parts->has_user_info &&
           (parts->scheme == "http" || parts->scheme == "https");
}

std::vector<std::uint8_t> copied_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string multipart_boundary() {
    if (sodium_init() < 0) return "daredove-skin-boundary";
    // Sixteen random bytes become 32 hexadecimal digits, which makes it practically impossible for
    // the boundary to occur inside the image. With the 12-character prefix it has 44 characters,
    // within the 70 that multipart allows.
    std::array<std::uint8_t, 16> random{};
    randombytes_buf(random.data(), random.size());
    return "----daredove" + hex_lower(random);
}

HttpRequest bearer_request(std::string method, std::string url, std::string_view token) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.emplace_back("Authorization", "Bearer " + std::string(token));
    // An error status must arrive as an ordinary answer, because check_skin_response tells 429
    // from the other refusals by its number.
    request.error_status_is_failure = false;
    // The answer is a profile, bounded like the sign-in's.
    request.max_body_bytes = kAuthAnswerLimit;
    return request;
}

}  // namespace

HttpClient skin_http_client(std::chrono::milliseconds limit) {
    HttpClientOptions options;
    // The connection limit is only ever lowered: a total limit shorter than the default also
    // shortens the connection phase, and a longer one leaves it alone.
    options.limits.connect = std::min<std::chrono::milliseconds>(options.limits.connect, limit);
    options.limits.total = limit;
    return HttpClient(std::move(options));
}

std::string texture_host(const Endpoints& endpoints) {
    const std::optional<AddressParts> parts = parse_address(endpoints.mojang_textures);
    // An endpoint that cannot be parsed gives an empty host, with which obtain_skin_image refuses
    // every download but still decodes data URLs.
    return parts ? parts->host : std::string();
}

std::expected<std::vector<std::uint8_t>, SkinError> obtain_skin_image(
    std::string_view texture, const HttpClient& client, std::string_view host) {
    if (texture.starts_with(kDataUrlPrefix)) {
        std::optional<std::vector<std::uint8_t>> decoded =
            base64_decode_strict(texture.substr(kDataUrlPrefix.size()));
        if (!decoded) return std::unexpected(SkinError::not_a_skin());
        return std::move(*decoded);
    }
    if (!is_texture_address(texture, host)) return std::unexpected(SkinError::not_a_skin());
    // This request is built without bearer_request, so the player's token is not sent to the
    // texture host.
    HttpRequest request;
    request.url = std::string(texture);
    // The check above covers the first address only, so each redirect target goes through the same
    // test. The lambda holds a view of the host, which stays valid because the request does not
    // outlive this call.
    request.may_redirect_to = [host](std::string_view next) {
        return is_texture_address(next, host);
    };
    request.max_body_bytes = kMaxSkinDownload;
    request.body_too_long = "image trop grande";
    const Result<HttpResponse> answer = client.send(request);
    if (!answer) {
        // An oversized body is recognised by its error text alone, so the comparison must use the
        // very message set on the request; any other text is reported as a network error.
        if (answer.error().text() == *request.body_too_long) {
            return std::unexpected(SkinError::not_a_skin());
        }
        return std::unexpected(SkinError::network(answer.error().text()));
    }
    return copied_bytes(answer->body);
}

std::expected<nlohmann::json, SkinError> check_skin_response(const Result<HttpResponse>& answer) {
    if (!answer) return std::unexpected(SkinError::network(answer.error().text()));
    // 429 has to be tested before the general range, which would otherwise turn it into a plain
    // refusal. A 404, for instance, becomes Refused with 404.
    if (answer->status == 429) return std::unexpected(SkinError::too_many_changes());
    if (answer->status < 200 || answer->status > 299) {
        return std::unexpected(SkinError::refused(static_cast<std::uint16_t>(answer->status)));
    }
    // The last argument turns exceptions off, so bad JSON yields a discarded value. An empty body,
    // as with a 204, is not JSON either and ends as a network error.
    nlohmann::json document = nlohmann::json::parse(answer->body, nullptr, false);
    if (document.is_discarded()) {
        return std::unexpected(SkinError::network("la réponse de Minecraft n'est pas du JSON"));
    }
    return document;
}

HttpRequest skin_upload_request(const Endpoints& endpoints, std::string_view token,
                                std::string_view model, std::span<const std::uint8_t> image) {
    // One boundary serves the body and the Content-Type header; the server can split the parts
    // only if the two match.
    const std::string boundary = multipart_boundary();
    std::string body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"variant\"\r\n\r\n";
    body += model;
    body += "\r\n--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    // The length is passed explicitly because a PNG contains zero bytes. The line break added
    // after the image belongs to the delimiter, not to the file.
    body.append(reinterpret_cast<const char*>(image.data()), image.size());
    body += "\r\n--" + boundary + "--\r\n";
    HttpRequest request = bearer_request("POST", profile_endpoint(endpoints) + "/skins", token);
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = std::move(body);
    return request;
}

HttpRequest cape_show_request(const Endpoints& endpoints, std::string_view token,
                              std::string_view cape_id) {
    HttpRequest request = bearer_request("PUT", profile_endpoint(endpoints) + "/capes/active", token);
    request.headers.emplace_back("Content-Type", "application/json");
    // Going through the JSON library escapes any quote or backslash in the id.
    request.body = nlohmann::json{{"capeId", cape_id}}.dump();
    return request;
}

HttpRequest cape_hide_request(const Endpoints& endpoints, std::string_view token) {
    return bearer_request("DELETE", profile_endpoint(endpoints) + "/capes/active", token);
}

}  // namespace daredove
