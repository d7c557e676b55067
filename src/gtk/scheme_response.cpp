/*
 * Builds WebKit's responses to scheme requests, from ready bytes or from text, with the same
 * policy and cache headers on each. scheme_answer_sink serves answers that come later and from any
 * thread: it keeps the request referenced and posts the reply to the main thread.
 */
#include "gtk/scheme_response.hpp"

#include <libsoup/soup.h>

#include "gtk/main_thread.hpp"
#include "shell/assets.hpp"

namespace daredove {

void finish_scheme_request(WebKitURISchemeRequest* request, guint status,
                           std::string_view content_type, GBytes* body, std::string_view links) {
    // The stream takes its own reference to the body, so the caller still releases the one it
    // holds.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // With explicit headers the content type must be among them, or the page refuses its files.
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(page_content_security_policy()).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!links.empty()) soup_message_headers_append(headers, "Link", std::string(links).c_str());
    // The response takes over the headers, which is why they are not released below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_scheme_text(WebKitURISchemeRequest* request, guint status, std::string_view type,
                        const std::string& text) {
    GBytes* body = g_bytes_new(text.data(), text.size());
    finish_scheme_request(request, status, type, body);
    g_bytes_unref(body);
}

namespace {
void release_request(gpointer object) { g_object_unref(object); }
}  // namespace

CallAnswerer::Sink scheme_answer_sink(WebKitURISchemeRequest* request) {
    // This is the reference that release_request drops, on the main thread, once the last copy of
    // the sink and its posted task are gone.
    g_object_ref(request);
    auto held = released_on_main(request, release_request);
    return [held](bool ok, std::string json) {
        // The task captures the request as well, so it stays alive even if the sink is destroyed
        // before the task runs.
        post_to_main([held, ok, json = std::move(json)] {
            finish_scheme_text(held.get(), ok ? 200 : 400, "application/json", json);
        });
    };
}

}  // namespace daredove
