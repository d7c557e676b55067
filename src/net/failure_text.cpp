/*
 * Turns failed HTTP exchanges into short French texts for the user. `network_failure_text` chooses
 * by libcurl's code and leaves HTTP statuses to `status_failure_text`. `unexpected_answer` serves
 * answers that arrived but could not be read: the reader's detail goes to stderr, and the failure
 * carries only the plain text. Where a text names a server, it uses the host, or a general wording
 * when the host is empty.
 */
#include "net/failure_text.hpp"

#include <cerrno>
#include <cstdio>

#include "net/curl_handles.hpp"

namespace daredove {

// Empty when the address is null, cannot be parsed or has no host; callers then use their general
// wording.
std::string url_host(const char* url) {
    UrlHandle parsed(curl_url());
    char* host = nullptr;
    if (!parsed || url == nullptr ||
        curl_url_set(parsed.get(), CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return {};
    }
    // libcurl allocated the host, so it is copied and then released with `curl_free`.
    std::string text(host);
    curl_free(host);
    return text;
}

std::string status_failure_text(std::string_view host, long status) {
    std::string text = (host.empty() ? std::string("le serveur") : std::string(host)) +
                       " a répondu " + std::to_string(status);
    // The exact statuses come before the general range. A 503 from an unknown host gives "le
    // serveur a répondu 503 (problème du serveur), réessaie plus tard".
    if (status == 429) return text + " (trop de demandes), réessaie dans quelques minutes";
    if (status == 404 || status == 410) return text + " (introuvable), réessaie plus tard";
    if (status >= 500) return text + " (problème du serveur), réessaie plus tard";
    return text + ", réessaie plus tard";
}

std::string unexpected_answer_text(std::string_view host) {
    return (host.empty() ? std::string("réponse inattendue du serveur")
                         : "réponse inattendue de " + std::string(host)) +
           " : un portail Wi-Fi demande peut-être une connexion";
}

HttpFailure unexpected_answer(std::string_view url, std::string_view reader_text) {
    // The copy adds the terminating null that `url_host` needs and a view does not promise.
    const std::string host = url_host(std::string(url).c_str());
    const std::string line = "[réseau] " + (host.empty() ? std::string("?") : host) +
                             " : réponse inattendue : " + std::string(reader_text) + "\n";
    // The line goes out in one call, so another thread's output to stderr does not land inside it.
    std::fputs(line.c_str(), stderr);
    return HttpFailure{unexpected_answer_text(host)};
}

std::string network_failure_text(const ExchangeFailure& failure) {
    const std::string server = failure.host.empty() ? "le serveur" : failure.host;
    switch (failure.code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            // Without a host the sentence starts at "serveur", as the fallback "le serveur" would
            // not read well here.
            return failure.host.empty()
                       ? "serveur introuvable, vérifie ta connexion Internet"
                       : failure.host + " introuvable, vérifie ta connexion Internet";
        case CURLE_COULDNT_RESOLVE_PROXY: return "proxy introuvable";
        case CURLE_COULDNT_CONNECT:
            // The code only says that no connection was made; the system's error tells a refusal
            // by the server from a missing network.
            switch (failure.os_errno) {
                case ECONNREFUSED: return "connexion refusée par " + server;
                case ENETUNREACH:
                case ENETDOWN: return "pas de connexion Internet";
                default: return "impossible de joindre " + server;
            }
        case CURLE_OPERATION_TIMEDOUT: return server + " ne répond pas (délai dépassé)";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED: return "connexion sécurisée impossible avec " + server;
        case CURLE_HTTP_RETURNED_ERROR: return status_failure_text(failure.host, failure.status);
        case CURLE_FILESIZE_EXCEEDED: return "réponse trop longue";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3: return "réponse illisible de " + server;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return "connexion coupée par " + server;
        case CURLE_TOO_MANY_REDIRECTS: return "trop de redirections";
        // libcurl reports this when one of the caller's callbacks asks it to stop, so no server is
        // blamed.
        case CURLE_ABORTED_BY_CALLBACK: return "échange abandonné";
        case CURLE_UNSUPPORTED_PROTOCOL: return "adresse non prise en charge";
        case CURLE_URL_MALFORMAT: return "adresse invalide";
        // Codes not listed above, including ones a newer libcurl may add, still get a readable
        // text.
        default: return "échec de l'échange avec " + server;
    }
}

}  // namespace daredove
