// The answers of the page's own scheme: its files and the raw-body calls' answers, each with the
// page's headers.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/command_call.hpp"

namespace daredove {

// Answers a scheme request with a body, a status and the page's headers, and a "Link" header
// when one is given.
void finish_scheme_request(WebKitURISchemeRequest* request, guint status,
                           std::string_view content_type, GBytes* body,
                           std::string_view links = {});
void finish_scheme_text(WebKitURISchemeRequest* request, guint status, std::string_view type,
                        const std::string& text);

// A sink that answers the request, on the main thread, with the answer's JSON (200) or the
// error's (400); the request is held until then.
CallAnswerer::Sink scheme_answer_sink(WebKitURISchemeRequest* request);

}  // namespace daredove
