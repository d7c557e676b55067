// Modrinth's API v2 on loopback: every answer is set by the test, by method and path (search,
// project/<id>, project/<id>/version, version/<id>, version_files, version_files/update), and
// the files themselves are served under /files/. Unset paths answer 404; `go_down` makes every
// API path answer 503. The server records every request with its query.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_server.hpp"

namespace daredove::testing {

class FakeModrinth {
  public:
    FakeModrinth();

    // "http://127.0.0.1:<port>/v2".
    std::string api() const { return server_.base_url() + "/v2"; }
    // Answers `method` `/v2/<path>` with this body (JSON) and status.
    void answer(const std::string& method, const std::string& path, std::string body,
                int status = 200);
    // Answers the same request with each body in turn, the last one from then on.
    void answer_in_turn(const std::string& method, const std::string& path,
                        std::vector<std::string> bodies);
    // Serves `bytes` at /files/<name> and gives its address.
    std::string serve_file(const std::string& name, std::string bytes);
    // Serves at /files/<name> a body announced as `declared_length` bytes that keeps arriving
    // slowly and never ends; gives its address.
    std::string serve_endless_file(const std::string& name, std::size_t declared_length);
    void go_down() { down_ = true; }

    // The requests to the API (not to /files/), in order, as "METHOD /v2/path?query".
    std::vector<std::string> api_calls() const;
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    std::size_t file_requests(const std::string& name) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> answers_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> answers_in_turn_;
    bool down_ = false;
    FakeServer server_;  // last: stopped before the state its handlers read goes away
};

// A Modrinth version object with one file per (name, url, sha512) and the given dependencies
// (each {"project_id" or null, "version_id" or null, type}).
struct FakeDependency {
    std::string project_id;  // empty: null
    std::string version_id;  // empty: null
    std::string type = "required";
};
struct FakeFile {
    std::string filename;
    std::string url;
    std::string sha512;  // empty: only a sha1 entry
    bool primary = true;
    std::uint64_t size = 0;
};
std::string version_json(const std::string& project_id, const std::string& number,
                         const std::string& type, const std::vector<FakeFile>& files,
                         const std::vector<FakeDependency>& dependencies = {});

}  // namespace daredove::testing
