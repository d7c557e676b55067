// The requests of an exchange that follows its redirects itself, one hop at a time, as libcurl
// would follow them: each hop's host is then looked up by the client, never by libcurl.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace daredove {

// At most this many redirects are followed; one more is a failure ("trop de redirections").
inline constexpr int max_redirects = 10;

struct HttpHop {
    std::string method;
    std::string url;
    std::optional<std::string> body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The request sent after an answer of `status` led from `current` to `next` (absolute and
// already checked), as libcurl makes it: a 301 or 302 turns a POST into a GET without body, a
// 303 turns every method but HEAD into one; other hops keep the method and body. The
// Authorization and Cookie headers of `first` (the exchange's first request) go only to its
// own scheme, host and port, the others to every hop.
HttpHop next_hop(const HttpHop& first, const HttpHop& current, long status, std::string next);

}  // namespace daredove
