#include "game/download/http_fetch.hpp"

#include "game/download/downloader.hpp"

namespace daredove {

BodyFetch body_fetch(const HttpClient& client,
                     std::optional<std::chrono::milliseconds> time_limit) {
    return [&client, time_limit](const std::string& url, const PieceSink& sink) -> Result<void> {
        HttpRequest request;
        request.url = url;
        request.timeout = time_limit;
        request.keep_going = [&sink] { return sink({}); };
        auto head = client.send_streamed(request, [&sink](std::string_view piece) -> Result<void> {
            if (!sink(piece)) return fail(DaredoveError::network({"transfer abandoned"}));
            return {};
        });
        if (!head) return fail(std::move(head.error()));
        return {};
    };
}

Result<void> download_one(const HttpClient& client, const DownloadItem& item) {
    return download_one(body_fetch(client), item);
}

Result<void> download_all(std::vector<DownloadItem> items, const HttpClient& client,
                          const DownloadProgress& progress) {
    return download_all(std::move(items), body_fetch(client), progress);
}

}  // namespace daredove
