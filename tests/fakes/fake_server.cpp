/*
 * Runs an httplib server on a thread of its own inside the test process. Construction binds a port
 * and returns once the loop runs; handlers then answer on pool threads, and a post-routing hook
 * copies the request and its answer into a list that the test reads back. One mutex guards that
 * list, the stop flag, the gate flag and the count of held requests. One condition variable serves
 * waiters with different conditions, so changes are announced to all of them. Destruction has to
 * release blocked handlers before it can join the thread.
 */
#include "fakes/fake_server.hpp"

#include <algorithm>
#include <stdexcept>

namespace daredove::testing {

// An absent header and one sent empty both give "". Names match without regard to case, because
// httplib::Headers compares its keys that way.
std::string RecordedRequest::header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

FakeServer::FakeServer() : server_(std::make_unique<httplib::Server>()) { start(); }

FakeServer::FakeServer(const TlsFiles& tls)
    : server_(
          std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.private_key.c_str())),
      tls_(true) {
    // A certificate or key that httplib could not load shows up here, before a port is bound or a
    // thread started.
    if (!server_->is_valid()) throw std::runtime_error("fake TLS server: bad certificate files");
    start();
}

void FakeServer::start() {
    // Recorded before the answer is written, so that a client that has its answer always finds
    // its request here.
    server_->set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // The values are positional and must follow the field order of RecordedRequest. `path`
            // has no query, while `target` keeps it.
            requests_.push_back({request.method, request.path, request.body, request.headers,
                                 response.status, request.target});
        });
    // Enough workers for tests that hold many requests at once (a downloader's 16 and more).
    server_->new_task_queue = [] { return new httplib::ThreadPool(40); };
    port_ = server_->bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists, so no joinable std::thread is left to be destroyed, which
    // would terminate the process.
    if (port_ <= 0) throw std::runtime_error("fake server: cannot bind a loopback port");
    // The socket listens already; connections made before the loop runs wait in its backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

// The flag is set under the mutex so that a handler about to wait cannot miss it. Stalled,
// trickled and gated handlers then return; one left waiting would keep its pool worker busy, and
// join() would not come back.
FakeServer::~FakeServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    server_->stop();
    thread_.join();
}

std::string FakeServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// "/a.b" becomes "/a\.b"; unescaped, the dot would also match "/axb".
std::string FakeServer::exact(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern;
}

// httplib tries routes in the order of registration, so serving the same path a second time does
// not replace the first answer.
void FakeServer::serve(const std::string& path, std::string body, std::string content_type,
                       int status) {
    server_->Get(exact(path), [body = std::move(body), content_type = std::move(content_type),
                               status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, content_type.c_str());
    });
}

void FakeServer::respond_status(const std::string& path, int status, std::string body) {
    serve(path, std::move(body), "text/plain", status);
}

void FakeServer::redirect(const std::string& path, std::string location, int status) {
    server_->Get(exact(path), [location = std::move(location), status](
                                  const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_header("Location", location);
    });
}

void FakeServer::serve_short(const std::string& path, std::string body,
                             std::size_t declared_length) {
    server_->Get(exact(path), [body = std::move(body), declared_length](
                                  const httplib::Request&, httplib::Response& response) {
        // The provider runs after this handler has returned, hence its own copy of the body. With
        // 3 bytes of body and 10 declared, the first call writes 3 and returns false, so the
        // client sees the connection end 7 bytes early. An empty body sends the headers alone.
        response.set_content_provider(
            declared_length, "application/octet-stream",
            [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0 && !body.empty()) sink.write(body.data(), body.size());
                return false;  // break off: the connection is closed
            });
    });
}

void FakeServer::serve_stalled(const std::string& path, std::string first_part,
                               std::size_t declared_length) {
    server_->Get(exact(path), [this, first_part = std::move(first_part), declared_length](
                                  const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            declared_length, "application/octet-stream",
            [this, first_part](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Returning true makes httplib call again with the offset moved past the first
                // part, and that call blocks. An empty first part blocks on the first call.
                // `declared_length` must exceed the first part, otherwise the answer is complete
                // and nothing stalls.
                if (offset == 0 && !first_part.empty()) {
                    sink.write(first_part.data(), first_part.size());
                    return true;
                }
                wait_for_stop();
                return false;
            });
    });
}

void FakeServer::serve_trickled(const std::string& path, std::size_t declared_length,
                                std::size_t piece, std::chrono::milliseconds pause) {
    server_->Get(exact(path), [this, declared_length, piece, pause](const httplib::Request&,
                                                                    httplib::Response& response) {
        response.set_content_provider(
            declared_length, "application/octet-stream",
            [this, piece, pause](std::size_t, std::size_t length, httplib::DataSink& sink) {
                {
                    std::unique_lock lock(mutex_);
                    // The wait is both the pause and the watch for the server's end: a time-out
                    // means go on, true means stop. The lock is released before the write, so a
                    // slow client does not hold up other handlers.
                    if (stopping_changed_.wait_for(lock, pause, [this] { return stopping_; })) {
                        return false;
                    }
                }
                // `length` is what remains of the declared size: with 10 declared and pieces of 4,
                // the writes are 4, 4 and 2 bytes. A failed write returns false and ends the
                // answer.
                const std::string bytes(std::min(piece, length), 'x');
                return sink.write(bytes.data(), bytes.size());
            });
    });
}

void FakeServer::serve_gated(const std::string& path, std::string body) {
    server_->Get(exact(path), [this, body = std::move(body)](const httplib::Request&,
                                                             httplib::Response& response) {
        {
            std::unique_lock lock(mutex_);
            // Counting and announcing come before the wait, which is what wakes wait_until_held().
            // Once the gate is open the wait returns without giving up the lock, so later requests
            // pass without ever being seen as held.
            ++held_;
            stopping_changed_.notify_all();
            stopping_changed_.wait(lock, [this] { return gate_open_ || stopping_; });
            --held_;
        }
        response.set_content(body, "application/octet-stream");
    });
}

// The gate is not closed again: requests that arrive later on any gated path go straight through.
void FakeServer::open_gate() {
    {
        std::lock_guard lock(mutex_);
        gate_open_ = true;
    }
    stopping_changed_.notify_all();
}

bool FakeServer::wait_until_held(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return stopping_changed_.wait_for(lock, limit, [&] { return held_ >= count; });
}

std::size_t FakeServer::held_at_gate() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void FakeServer::wait_for_stop() {
    std::unique_lock lock(mutex_);
    stopping_changed_.wait(lock, [this] { return stopping_; });
}

// Handlers run on pool threads and may overlap, so state they share with the test needs its own
// lock.
void FakeServer::on_get(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Get(pattern, std::move(handler));
}
void FakeServer::on_post(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Post(pattern, std::move(handler));
}
void FakeServer::on_put(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Put(pattern, std::move(handler));
}
void FakeServer::on_delete(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Delete(pattern, std::move(handler));
}

// Returns a copy, so the caller can go through it while further requests are being recorded.
std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeServer::request_count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Compares the path without its query, so "/a?x=1" and "/a?x=2" both count for "/a".
    for (const auto& request : requests_) count += request.path == path ? 1 : 0;
    return count;
}

}  // namespace daredove::testing
