/*
 * Answers API requests from two tables the test fills, keyed by method and path, and leaves files
 * to the underlying FakeServer. One handler serves GET and POST under /v2/: it checks the down
 * flag first, then the answers given in turn, then the fixed ones, and ends with 404. The handler
 * and the setters share one mutex, so answers can be changed while the server runs. version_json()
 * builds bodies that suit those answers.
 */
#include "fakes/fake_modrinth.hpp"

#include <nlohmann/json.hpp>

namespace daredove::testing {

FakeModrinth::FakeModrinth() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        if (down_) {
            response.status = 503;
            return;
        }
        // Looked up before answers_, so for the same method and path a list in turn hides a fixed
        // answer. The key has no query, so requests that differ only there share one list.
        if (auto turn = answers_in_turn_.find({request.method, request.path});
            turn != answers_in_turn_.end()) {
            std::vector<std::string>& bodies = turn->second;
            response.set_content(bodies.front(), "application/json");
            // The last body is never removed: "a", "b" is answered as a, b, b and so on.
            if (bodies.size() > 1) bodies.erase(bodies.begin());
            return;
        }
        const auto found = answers_.find({request.method, request.path});
        if (found == answers_.end()) {
            response.status = 404;
            response.set_content(R"({"error":"not_found"})", "application/json");
            return;
        }
        response.status = found->second.first;
        response.set_content(found->second.second, "application/json");
    };
    server_.on_get("/v2/.*", handler);
    server_.on_post("/v2/.*", handler);
}

void FakeModrinth::answer(const std::string& method, const std::string& path, std::string body,
                          int status) {
    std::lock_guard lock(mutex_);
    // Takes the path without a leading slash: "project/x" is stored as "/v2/project/x". A second
    // call for the same key replaces the first.
    answers_[{method, "/v2/" + path}] = {status, std::move(body)};
}

// `bodies` needs at least one entry, since the handler takes the front one unchecked.
void FakeModrinth::answer_in_turn(const std::string& method, const std::string& path,
                                  std::vector<std::string> bodies) {
    std::lock_guard lock(mutex_);
    answers_in_turn_[{method, "/v2/" + path}] = std::move(bodies);
}

std::string FakeModrinth::serve_endless_file(const std::string& name, std::size_t declared_length) {
    server_.serve_trickled("/files/" + name, declared_length, 4096, std::chrono::milliseconds(5));
    return server_.url("/files/" + name);
}

std::string FakeModrinth::serve_file(const std::string& name, std::string bytes) {
    server_.serve("/files/" + name, std::move(bytes));
    return server_.url("/files/" + name);
}

std::vector<std::string> FakeModrinth::api_calls() const {
    std::vector<std::string> calls;
    for (const auto& request : server_.requests()) {
        // Chosen by path but reported by target, which keeps the query.
        if (request.path.starts_with("/v2/"))
            calls.push_back(request.method + " " + request.target);
    }
    return calls;
}

std::size_t FakeModrinth::file_requests(const std::string& name) const {
    return server_.request_count("/files/" + name);
}

std::string version_json(const std::string& project_id, const std::string& number,
                         const std::string& type, const std::vector<FakeFile>& files,
                         const std::vector<FakeDependency>& dependencies) {
    using Json = nlohmann::ordered_json;
    // The id is derived from its parts: project "abc" with number "1.0" gets "abc-1.0".
    Json version = {{"id", project_id + "-" + number}, {"project_id", project_id},
                    {"version_number", number},        {"version_type", type},
                    {"files", Json::array()},          {"dependencies", Json::array()}};
    for (const FakeFile& file : files) {
        Json hashes = {{"sha1", std::string(40, '0')}};
        // An empty digest leaves the key out altogether instead of publishing an empty string.
        if (!file.sha512.empty()) hashes["sha512"] = file.sha512;
        version["files"].push_back({{"url", file.url},
                                    {"filename", file.filename},
                                    {"hashes", hashes},
                                    {"primary", file.primary},
                                    {"size", file.size}});
    }
    for (const FakeDependency& dependency : dependencies) {
        // A default Json is null, so an empty id still appears as a key, with the value null.
        version["dependencies"].push_back(
            {{"version_id", dependency.version_id.empty() ? Json() : Json(dependency.version_id)},
             {"project_id", dependency.project_id.empty() ? Json() : Json(dependency.project_id)},
             {"dependency_type", dependency.type}});
    }
    return version.dump();
}

}  // namespace daredove::testing
