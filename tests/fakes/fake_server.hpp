// A loopback HTTP(S) server for tests: listens on 127.0.0.1 on a port the system picks,
// runs until the object is destroyed, and records every request it answered. Routes are
// registered with the helpers below (exact paths) or with httplib handlers (regex patterns).
// Fakes of particular services build on it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace daredove::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    int status = 0;      // what the server answered
    std::string target;  // the path with its query, as sent

    std::string header(const std::string& name) const;
};

// A certificate and its key in PEM files, for a TLS server.
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path private_key;
};

class FakeServer {
  public:
    FakeServer();
    explicit FakeServer(const TlsFiles& tls);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https for a TLS server), no trailing slash.
    std::string base_url() const;
    std::string url(const std::string& path) const { return base_url() + path; }

    // Exact-path GET routes.
    void serve(const std::string& path, std::string body,
               std::string content_type = "application/octet-stream", int status = 200);
    void respond_status(const std::string& path, int status, std::string body = "");
    void redirect(const std::string& path, std::string location, int status = 302);
    // Announces `declared_length` bytes, sends `body` (shorter) and closes the connection.
    void serve_short(const std::string& path, std::string body, std::size_t declared_length);
    // Sends `first_part`, then sends nothing more until the server is destroyed.
    void serve_stalled(const std::string& path, std::string first_part,
                       std::size_t declared_length);

    // Announces `declared_length` bytes and sends `piece` bytes after each `pause`, fast enough
    // for any stall detection, until the client leaves or the server ends.
    void serve_trickled(const std::string& path, std::size_t declared_length, std::size_t piece,
                        std::chrono::milliseconds pause);

    // Holds the answer until `open_gate()` (or the server's end), then sends `body`: lets a
    // test see how many requests are in flight at once.
    void serve_gated(const std::string& path, std::string body);
    void open_gate();
    // Waits (at most `limit`) until `count` requests are held at the gate; false on time-out.
    bool wait_until_held(std::size_t count, std::chrono::milliseconds limit) const;
    std::size_t held_at_gate() const;

    // Handlers on httplib's regex patterns, for anything the helpers do not cover.
    void on_get(const std::string& pattern, httplib::Server::Handler handler);
    void on_post(const std::string& pattern, httplib::Server::Handler handler);
    void on_put(const std::string& pattern, httplib::Server::Handler handler);
    void on_delete(const std::string& pattern, httplib::Server::Handler handler);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count(const std::string& path) const;

    httplib::Server& raw() { return *server_; }

    // A regex pattern that matches exactly `path`.
    static std::string exact(const std::string& path);

  private:
    void start();
    // Blocks a handler until the server is being destroyed.
    void wait_for_stop();

    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable stopping_changed_;  // also signals the gate's changes
    bool stopping_ = false;
    bool gate_open_ = false;
    std::size_t held_ = 0;
    std::vector<RecordedRequest> requests_;
};

}  // namespace daredove::testing
