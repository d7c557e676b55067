// What the player reads of a failed exchange (the text after "Erreur réseau : "): a short French
// description of the kind of failure and of what to do, with the host where it helps. libcurl's
// own words and the readers' go to the log, not to the player.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace daredove {

struct ExchangeFailure {
    CURLcode code = CURLE_OK;
    long os_errno = 0;  // the system's error of the failed connection, 0 when none
    long status = 0;    // the answer's HTTP status, 0 before any answer
    std::string host;   // of the address that failed, empty when it cannot be read
};

std::string network_failure_text(const ExchangeFailure& failure);

// A status from 400 to 599: which server answered it, and that trying later may help
// ("api.modrinth.com a répondu 503 (problème du serveur), réessaie plus tard"). No host: "le serveur".
std::string status_failure_text(std::string_view host, long status);

// An answer that arrived whole but is not what was asked for (a Wi-Fi portal's page, an empty
// body, a document that does not read), told apart from a server that cannot be reached.
std::string unexpected_answer_text(std::string_view host);

// The failure of such an answer from `url`; the reader's own words (`reader_text`) go to
// standard error as a "[réseau]" line, never to the player.
HttpFailure unexpected_answer(std::string_view url, std::string_view reader_text);

// The host of an absolute address, empty when it has none.
std::string url_host(const char* url);

}  // namespace daredove
