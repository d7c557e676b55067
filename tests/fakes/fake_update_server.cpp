/*
 * Puts a replaceable manifest answer and installer downloads on top of a TLS FakeServer. The
 * manifest route is registered once and reads the current status and body under a mutex at each
 * request, so a test can change the answer while the server runs.
 */
#include "fakes/fake_update_server.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "fakes/self_signed.hpp"

namespace daredove::testing {

// The certificate files must exist before the server loads them; `tls_` is declared ahead of
// `server_` for that reason. Until answer_manifest() is called, the manifest answers 404 with an
// empty body.
FakeUpdateServer::FakeUpdateServer(const std::filesystem::path& folder)
    : tls_(make_self_signed_certificate(folder)), server_(std::make_unique<FakeServer>(tls_)) {
    server_->on_get(FakeServer::exact(kManifestPath),
                    [this](const httplib::Request&, httplib::Response& response) {
                        std::lock_guard lock(mutex_);
                        response.status = manifest_status_;
                        response.set_content(manifest_body_, "application/json");
                    });
}

void FakeUpdateServer::answer_manifest(int status, std::string body) {
    std::lock_guard lock(mutex_);
    manifest_status_ = status;
    manifest_body_ = std::move(body);
}

void FakeUpdateServer::serve_installer(const std::string& path, std::string bytes, int chunks) {
    if (chunks <= 0) {
        server_->serve(path, std::move(bytes));
        return;
    }
    // Shared, so that copies of the provider refer to one set of bytes.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    server_->on_get(FakeServer::exact(path), [shared, chunks](const httplib::Request&,
                                                              httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream",
            [shared, chunks](std::size_t offset, httplib::DataSink& sink) {
                // Rounding up with + 1 keeps a piece above zero and the number of chunks within
                // `chunks`: 10 bytes in 3 chunks gives pieces of 4, 4 and 2. An empty file goes
                // straight to done().
                const std::size_t piece = shared->size() / static_cast<std::size_t>(chunks) + 1;
                if (offset >= shared->size()) {
                    sink.done();
                    return true;
                }
                const std::size_t length = std::min(piece, shared->size() - offset);
                sink.write(shared->data() + offset, length);
                // Apart in time, so that the client receives them one by one.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return true;
            });
    });
}

std::size_t FakeUpdateServer::manifest_requests() const {
    return server_->request_count(kManifestPath);
}

std::size_t FakeUpdateServer::installer_requests(const std::string& path) const {
    return server_->request_count(path);
}

}  // namespace daredove::testing
