// A test variant of the launcher whose page sends raw bodies of several sizes through the real
// window, and one whose declared length is past the bound; it reports on standard error what
// reached the command ("raw uploads: ..."). Every other call goes to the launcher's commands.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "launcher_variant.hpp"

namespace {

// The body as it reached the command: its size, whether it was gathered into a buffer of just
// that size, and whether its bytes are the page's pattern.
void describe_body(daredove::CommandCall& call) {
    const std::vector<std::uint8_t>* body = call.raw_body();
    if (body == nullptr) return call.answerer.reject("no raw body");
    bool pattern = true;
    for (std::size_t i = 0; i < body->size(); ++i) {
        if ((*body)[i] != i % 251) {
            pattern = false;
            break;
        }
    }
    call.answerer.resolve(nlohmann::json{
        {"size", body->size()},
        {"exact", body->capacity() == body->size()},
        {"pattern", pattern}}.dump());
}

}  // namespace

int main(int argc, char** argv) {
    return daredove::testing::run_launcher_variant(
        argc, argv, [](const daredove::AppHandle&, daredove::CommandCall& call) {
            if (call.name == "raw_upload") {
                describe_body(call);
                return true;
            }
            if (call.name == "raw_uploads_seen") {
                const std::string* text = call.json_text();
                const auto seen = nlohmann::json::parse(text ? *text : "{}", nullptr, false);
                std::fprintf(stderr, "raw uploads: %s\n",
                             seen.is_object() ? seen.value("seen", std::string()).c_str() : "?");
                std::fflush(stderr);
                call.answerer.resolve("null");
                return true;
            }
            return false;
        });
}
