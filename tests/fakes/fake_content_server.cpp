/*
 * Serves two fixed addresses from texts and statuses that the test thread changes and the request
 * handlers read, all under one mutex. Both addresses answer 404 until `publish` is called.
 */
#include "fakes/fake_content_server.hpp"

namespace daredove::testing {

FakeContentServer::FakeContentServer() {
    auto answer = [this](bool signature, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        response.status = signature ? signature_status_ : document_status_;
        // Any other status goes out without setting a body.
        if (response.status == 200) {
            response.set_content(signature ? signature_ : document_,
                                 signature ? "text/plain" : "application/json");
        }
    };
    server_.on_get(FakeServer::exact(document_path),
                   [answer](const httplib::Request&, httplib::Response& r) { answer(false, r); });
    server_.on_get(FakeServer::exact(signature_path),
                   [answer](const httplib::Request&, httplib::Response& r) { answer(true, r); });
}

void FakeContentServer::publish(std::string document, std::string signature) {
    // One lock covers both texts and statuses, so no single answer mixes old and new; two requests
    // around a `publish` can still get a document and signature of different calls.
    std::lock_guard lock(mutex_);
    document_ = std::move(document);
    signature_ = std::move(signature);
    document_status_ = 200;
    signature_status_ = 200;
}

void FakeContentServer::set_document_status(int status) {
    std::lock_guard lock(mutex_);
    document_status_ = status;
}

void FakeContentServer::set_signature_status(int status) {
    std::lock_guard lock(mutex_);
    signature_status_ = status;
}

std::size_t FakeContentServer::document_requests() const {
    return server_.request_count(document_path);
}

std::size_t FakeContentServer::signature_requests() const {
    return server_.request_count(signature_path);
}

}  // namespace daredove::testing
