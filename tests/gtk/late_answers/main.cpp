// A test variant of the launcher whose page calls a command answered 10 to 30 seconds late,
// many times over, and reports how many answers it received ("late answers seen: N" on
// standard error). Every other call goes to the launcher's own commands.
#include <chrono>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "launcher_variant.hpp"

namespace {

int index_of(const daredove::CommandCall& call, const char* key) {
    const std::string* text = call.json_text();
    if (!text) return -1;
    const auto value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_object() && value.contains(key) && value[key].is_number_integer()
               ? value[key].get<int>()
               : -1;
}

// Answers from a thread of its own, as a task would, once the delay has passed; like a task
// that finishes its work after answering, it lets go of the answerer only once the main thread
// has delivered the answer.
void answer_late(const daredove::AppHandle& app, daredove::CommandCall& call) {
    const int index = index_of(call, "index");
    const auto delay = std::chrono::seconds(10 + (index % 11) * 2);
    std::thread([app, answerer = std::move(call.answerer), index, delay]() mutable {
        std::this_thread::sleep_for(delay);
        // Answers of every size, and refusals, as the launcher's commands give them.
        if (index % 3 == 2) {
            answerer.reject("refus " + std::to_string(index));
        } else {
            const std::string filler(static_cast<std::size_t>(index % 5) * 256 * 1024, 'x');
            answerer.resolve("{\"index\":" + std::to_string(index) + ",\"filler\":\"" + filler +
                             "\"}");
        }
        if (index % 2 == 0) return;
        std::promise<void> delivered;
        app.shell().run_on_main([&delivered] { delivered.set_value(); });
        delivered.get_future().wait();
        daredove::CallAnswerer released = std::move(answerer);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    return daredove::testing::run_launcher_variant(
        argc, argv, [](const daredove::AppHandle& app, daredove::CommandCall& call) {
            if (call.name == "late_answer") {
                answer_late(app, call);
                return true;
            }
            if (call.name == "late_answers_seen") {
                std::fprintf(stderr, "late answers seen: %d\n", index_of(call, "count"));
                std::fflush(stderr);
                call.answerer.resolve("null");
                return true;
            }
            return false;
        });
}
