/*
 * Reads a request's body asynchronously, piece by piece, and passes it on complete to
 * Bridge::handle_raw. read_raw_call checks the declared length, then allocates a RawRead that
 * read_next and on_chunk hand back and forth, with one read pending at a time. It is deleted at
 * the end of the body, on a read error or when the gather refuses a piece. Refusals and read
 * errors are answered here with 400; otherwise the bridge answers through a sink.
 */
#include "gtk/raw_call_read.hpp"

#include <libsoup/soup.h>

#include <map>
#include <optional>
#include <string_view>

#include "gtk/scheme_response.hpp"
#include "shell/bridge_wire.hpp"
#include "shell/json_text.hpp"

namespace daredove {
namespace {

// One raw-body call being read from the request's body stream.
struct RawRead {
    Bridge* bridge;
    CallOrigin origin;
    WebKitURISchemeRequest* request;
    GInputStream* stream;
    std::string command;
    std::map<std::string, std::string> headers;
    RawBodyGather gather;

    // Drops the stream's reference, which WebKit handed over with it, and the one read_raw_call
    // took on the request.
    ~RawRead() {
        g_object_unref(stream);
        g_object_unref(request);
    }
};

void refuse_too_large(WebKitURISchemeRequest* request) {
    finish_scheme_text(request, 400, "application/json", raw_body_too_large_json());
}

void read_next(RawRead* read);

void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    auto* read = static_cast<RawRead*>(data);
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!chunk) {
        std::string text = error ? error->message : "lecture impossible";
        if (error) g_error_free(error);
        finish_scheme_text(read->request, 400, "application/json", json_string(text));
        delete read;
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
    // Only an empty piece ends the body, a short one does not: 1,500,000 bytes take at least two
    // reads with data, then one without.
    if (size == 0) {
        g_bytes_unref(chunk);
        // The sink takes its own reference to the request, so the answer may come after this
        // RawRead is gone.
        read->bridge->handle_raw(std::move(read->command), std::move(read->headers),
                                 std::move(read->gather).take(), read->origin,
                                 scheme_answer_sink(read->request));
        delete read;
        return;
    }
    // The gather must be done with these bytes when add returns, since the chunk is released next.
    const bool taken = read->gather.add({bytes, size});
    g_bytes_unref(chunk);
    if (!taken) {
        refuse_too_large(read->request);
        delete read;
        return;
    }
    read_next(read);
}

void read_next(RawRead* read) {
    g_input_stream_read_bytes_async(read->stream, 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_chunk,
                                    read);
}

std::map<std::string, std::string> header_map(SoupMessageHeaders* headers) {
    // A header name that occurs twice keeps its last value.
    std::map<std::string, std::string> map;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) map[name] = value;
    return map;
}

}  // namespace

void read_raw_call(WebKitURISchemeRequest* request, std::string command, Bridge& bridge,
                   CallOrigin origin) {
    std::map<std::string, std::string> headers;
    std::optional<std::string_view> declared;
    if (SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request)) {
        headers = header_map(soup_headers);
        const std::string length_header(raw_body_length_header);
        if (const char* value = soup_message_headers_get_one(soup_headers, length_header.c_str())) {
            declared = value;
        }
    }
    // A refusal at this point comes before any of the body is read.
    std::optional<RawBodyGather> gather = RawBodyGather::start(declared);
    if (!gather) return refuse_too_large(request);
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // A request without a body stream is still a call, with an empty body.
    if (!stream) {
        bridge.handle_raw(std::move(command), std::move(headers), {}, std::move(origin),
                          scheme_answer_sink(request));
        return;
    }
    g_object_ref(request);
    read_next(new RawRead{&bridge, std::move(origin), request, stream, std::move(command),
                          std::move(headers), std::move(*gather)});
}

}  // namespace daredove
