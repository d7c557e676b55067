/*
 * Decides which addresses from a description may be kept, and in what form. A value is first
 * reduced to the text a browser would read; one with a scheme is checked against a list, and one
 * without is resolved against the site's base by libcurl and its result checked the same way. No
 * value means the address is refused.
 */
#include "game/modrinth/url_filter.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net/curl_handles.hpp"

namespace daredove::modrinth {

namespace {

// The cast matters where `char` is signed: the bytes of UTF-8 letters would be negative there and
// pass for control characters.
bool is_c0_or_space(char ch) { return static_cast<unsigned char>(ch) <= 0x20; }

bool is_alpha(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

bool is_scheme_char(char ch) {
    return is_alpha(ch) || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
}

constexpr std::array<std::string_view, 25> allowed_schemes = {
    "bitcoin", "ftp",    "ftps", "geo", "http",   "https", "im",          "irc", "ircs",
    "magnet",  "mailto", "mms",  "mx",  "news",   "nntp",  "openpgp4fpr", "sip", "sms",
    "smsto",   "ssh",    "tel",  "url", "webcal", "wtai",  "xmpp"};

std::optional<std::string> url_of(CURLU* url) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

// Browsers drop these characters before they parse an address, so the scheme must be looked for
// after the same clean-up. "java\nscript:x" becomes "javascript:x", whose scheme is then seen and
// refused.
std::string browser_url_text(std::string_view value) {
    while (!value.empty() && is_c0_or_space(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_c0_or_space(value.back())) value.remove_suffix(1);
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        if (ch != '\t' && ch != '\n' && ch != '\r') out += ch;
    }
    return out;
}

std::optional<std::string> url_scheme(std::string_view cleaned) {
    if (cleaned.empty() || !is_alpha(cleaned.front())) return std::nullopt;
    const auto end = std::find_if_not(cleaned.begin(), cleaned.end(), is_scheme_char);
    if (end == cleaned.end() || *end != ':') return std::nullopt;
    std::string scheme(cleaned.begin(), end);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    });
    return scheme;
}

bool is_allowed_scheme(std::string_view scheme) {
    return std::find(allowed_schemes.begin(), allowed_schemes.end(), scheme) !=
           allowed_schemes.end();
}

// The base is parsed here so that a bad one stops the program at once, instead of making `filter`
// refuse every relative address.
UrlFilter::UrlFilter(std::string_view site_base) : base_(site_base) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base_.c_str(), 0) != CURLUE_OK) {
        std::fputs("URL valide\n", stderr);
        std::abort();
    }
}

UrlFilter::~UrlFilter() = default;

std::optional<std::string> UrlFilter::filter(std::string_view value) const {
    const std::string cleaned = browser_url_text(value);
    // libcurl takes C strings and would stop at a zero byte, judging a shorter address than the
    // one given.
    if (cleaned.find('\0') != std::string::npos) return std::nullopt;
    if (const auto scheme = url_scheme(cleaned)) {
        if (!is_allowed_scheme(*scheme)) return std::nullopt;
        // An address with an allowed scheme goes out as cleaned, without passing through libcurl,
        // so forms such as "mailto:" are not rewritten.
        return cleaned;
    }
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base_.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // Relative to the base; spaces and other bytes an address cannot hold are percent-encoded.
    if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        return std::nullopt;
    }
    auto resolved = url_of(url.get());
    if (!resolved) return std::nullopt;
    // Whatever the resolution gave, only an allowed scheme leaves the sanitiser.
    const auto scheme = url_scheme(*resolved);
    if (!scheme || !is_allowed_scheme(*scheme)) return std::nullopt;
    return resolved;
}

}  // namespace daredove::modrinth
