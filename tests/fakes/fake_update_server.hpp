// The network's update server on loopback, over TLS with a throw-away certificate: the update
// manifest at "/daredove/prod/latest.json" (its answer replaceable between requests) and
// installer files, sent with a Content-Length or in chunks without one.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "fakes/fake_server.hpp"

namespace daredove::testing {

class FakeUpdateServer {
  public:
    // The certificate is written into `folder`; clients trust it through `certificate()`.
    explicit FakeUpdateServer(const std::filesystem::path& folder);

    static constexpr const char* kManifestPath = "/daredove/prod/latest.json";

    const std::filesystem::path& certificate() const { return tls_.certificate; }
    std::string manifest_url() const { return server_->url(kManifestPath); }
    std::string url(const std::string& path) const { return server_->url(path); }

    // The next manifest requests get this answer.
    void answer_manifest(int status, std::string body);
    // An installer file at `path`; `chunks` > 0 sends it in that many chunks, without a length.
    void serve_installer(const std::string& path, std::string bytes, int chunks = 0);

    std::size_t manifest_requests() const;
    std::size_t installer_requests(const std::string& path) const;
    FakeServer& server() { return *server_; }

  private:
    TlsFiles tls_;
    std::unique_ptr<FakeServer> server_;
    mutable std::mutex mutex_;
    int manifest_status_ = 404;
    std::string manifest_body_;
};

}  // namespace daredove::testing
