// An answer whose body never ends: chunks of JSON-looking text sent for as long as the client
// reads, up to 256 MiB so that the fake stops by itself.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace daredove::testing {

inline void send_endless_body(httplib::Response& response) {
    response.set_chunked_content_provider(
        "application/json", [](std::size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'a');
            constexpr std::size_t kCap = 256u * 1024 * 1024;
            if (offset == 0 && !sink.write("{\"Token\":\"", 10)) return false;
            if (offset >= kCap) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), chunk.size());
        });
}

}  // namespace daredove::testing
