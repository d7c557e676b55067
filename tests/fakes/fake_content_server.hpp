// The network's content server on loopback: serves the catalogue and its detached signature
// at their address; what it serves can be changed while it runs.
#pragma once

#include <mutex>
#include <string>

#include "fakes/fake_server.hpp"

namespace daredove::testing {

class FakeContentServer {
  public:
    FakeContentServer();

    // Serves this document and signature text from now on, with status 200.
    void publish(std::string document, std::string signature);
    // Answers the document's (or the signature's) address with this status instead.
    void set_document_status(int status);
    void set_signature_status(int status);

    std::string base_url() const { return server_.base_url(); }
    std::size_t document_requests() const;
    std::size_t signature_requests() const;
    FakeServer& server() { return server_; }

    static constexpr const char* document_path = "/daredove/prod/manifest.json";
    static constexpr const char* signature_path = "/daredove/prod/manifest.json.sig";

  private:
    mutable std::mutex mutex_;
    std::string document_;
    std::string signature_;
    int document_status_ = 404;
    int signature_status_ = 404;
    FakeServer server_;  // last: stopped before the state its handlers read goes away
};

}  // namespace daredove::testing
