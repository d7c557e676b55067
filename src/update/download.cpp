// The installer's download: one GET into memory, a progress report per received piece, the
// size bound, and the signature check before anything else sees the bytes.
#include <charconv>

#include "lib/propagate.hpp"
#include "update/minisign.hpp"
#include "update/update_texts.hpp"
#include "update/updater.hpp"

namespace daredove {

namespace {

// The views point at string literals, so they outlive the call. A code without a case, such as
// 425, gets the fallback text rather than an error.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "<unknown status code>";
    }
}

DaredoveError download_failure(std::string text) {
    return DaredoveError::network(HttpFailure{std::move(text)});
}

}  // namespace

// 404 gives "404 Not Found", while 599 keeps its number in front of the fallback text.
std::string status_with_reason(long status) {
    return std::to_string(status) + " " + std::string(reason_phrase(status));
}

std::optional<std::uint64_t> plain_content_length(const std::string& value) {
    std::string_view digits = value;
    // from_chars() accepts no plus sign, so one is removed here; in "++12" the second one stops
    // the parse and gives none.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Catches both an empty value and a lone plus.
    if (digits.empty()) return std::nullopt;
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // end must reach the end of the text, or "12abc" would pass as 12. A minus is no match for an
    // unsigned type, and a value above 18446744073709551615 is out of range; both give none.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return length;
}

UpdateResult<std::string> download_installer(
    const UpdateRelease& release, const std::function<void(const UpdateProgress&)>& progress) {
    // Refused before a request is built. The comparison is exact, so a scheme in capitals is
    // refused as well.
    if (!release.download_url.starts_with("https://")) {
        return std::unexpected(update_address_refused_text(release.download_url));
    }
    // One value serves as the bound and in the message, so the text names the limit that was
    // applied.
    const std::uint64_t limit = release.settings.max_installer_bytes;
    HttpRequest request;
    request.url = release.download_url;
    request.headers = {{"Accept", "application/octet-stream"}};
    // Error statuses are left to on_head below, which logs them and words the failure itself.
    request.error_status_is_failure = false;
    request.max_body_bytes = limit;
    request.body_too_long = update_too_large_text(limit);

    // Shared by the two callbacks below, which hold it by reference: on_head sets total, report
    // sets done. It has to live until send() returns.
    UpdateProgress counter;
    request.on_head = [&counter, &release](const HttpResponseHead& head) -> Result<void> {
        // Only 200 to 299 passes; a 304 seen here fails just as a 404 does.
        if (head.status < 200 || head.status > 299) {
            write_update_line("`Download request failed with status: " +
                              status_with_reason(head.status) + "`");
            // The returned failure carries the download address and the bare status, while the log
            // line above has the reason phrase.
            return fail(download_failure(
                update_download_status_text(release.download_url, head.status)));
        }
        if (auto length = head.header("Content-Length")) {
            // A value that is no plain number gives none, so the total is unknown and the download
            // goes on.
            counter.total = plain_content_length(*length);
        }
        return {};
    };
    // The client's own total is left unnamed and unused: the reported one is what on_head parsed
    // from the header.
    const ProgressCallback report = [&](std::uint64_t received, std::optional<std::uint64_t>) {
        // Assigned, not added: received has to be the count so far, not the size of one piece.
        counter.done = received;
        // An empty std::function would throw when called, so a caller may pass none.
        if (progress) progress(counter);
    };

    const HttpClient client(release.settings.http);
    std::string installer = DAREDOVE_TRY_OR(client.send(request, report), text_of).body;
    // A failed check returns its error from here, and the downloaded string is destroyed with the
    // other locals. The whole body has to be in memory by now, since the check takes it in one
    // piece.
    DAREDOVE_TRY(verify_minisign(installer, release.settings.public_key, release.signature,
                                 release.version));
    return installer;
}

}  // namespace daredove
