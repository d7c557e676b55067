// What the player reads of a failed exchange (the text after "Erreur réseau : "): a short French
// description of the kind of failure, with the host where it helps. libcurl's own words go to
// the log, not to the player.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace daredove {

struct ExchangeFailure {
    CURLcode code = CURLE_OK;
    long os_errno = 0;  // the system's error of the failed connection, 0 when none
    long status = 0;    // the answer's HTTP status, 0 before any answer
    std::string host;   // of the address that failed, empty when it cannot be read
};

std::string network_failure_text(const ExchangeFailure& failure);

// The host of an absolute address, empty when it has none.
std::string url_host(const char* url);

}  // namespace daredove
