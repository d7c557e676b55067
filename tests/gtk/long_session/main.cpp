// A test variant of the launcher whose page keeps the bridge busy as a long session would:
// tens of thousands of calls in a row, answers of 10 MiB, and bursts of calls between idle
// spells. It says on standard error what the window process holds at each of the page's marks
// ("mark NAME: rss_kib=R threads=T collectors=C fds=F") and what the page saw at the end
// ("long session: ...").
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "launcher_variant.hpp"

namespace {

std::string text_argument(const daredove::CommandCall& call, const char* key) {
    const std::string* text = call.json_text();
    if (!text) return {};
    const auto value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_object() && value.contains(key) && value[key].is_string()
               ? value[key].get<std::string>()
               : std::string();
}

long status_field(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

long open_descriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return -1;
    long count = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(folder);
    return count - 1;  // the folder's own descriptor
}

// JavaScriptCore's garbage collector threads: one helper per core but one, and the collector.
// WebKit turns the page's messages into values of a script context of this process, drops it
// in an idle spell and makes it anew at the next message; after a collection its threads stay
// alive a while, so their number at a mark is set by the machine's cores, not by the session.
long collector_threads() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    long count = 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // The kernel keeps 15 bytes of a name, and WebKit the end of a longer one: the
        // "JSC Heap Collector Thread" is "ollector Thread".
        if (name == "HeapHelper" || name.ends_with("ollector Thread")) ++count;
    }
    closedir(tasks);
    return count;
}

// The page builds the same text to compare what reached it: every width of UTF-8 ("é" above
// all), the characters JSON escapes, and a digit that tells each piece from its neighbours.
std::string big_text(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t piece = 0; text.size() < bytes; ++piece) {
        text += "ééééééé€😀\"\\\n";
        text += static_cast<char>('0' + piece % 10);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    return daredove::testing::run_launcher_variant(
        argc, argv, [](const daredove::AppHandle&, daredove::CommandCall& call) {
            if (call.name == "soak_mark") {
                std::fprintf(stderr, "mark %s: rss_kib=%ld threads=%ld collectors=%ld fds=%ld\n",
                             text_argument(call, "name").c_str(), status_field("VmRSS"),
                             status_field("Threads"), collector_threads(), open_descriptors());
                std::fflush(stderr);
                call.answerer.resolve("null");
                return true;
            }
            if (call.name == "big_answer") {
                const nlohmann::json text = big_text(10u * 1024 * 1024);
                if (text_argument(call, "as") == "refusal") {
                    call.answerer.reject_json(text.dump());
                } else {
                    call.answerer.resolve(text.dump());
                }
                return true;
            }
            if (call.name == "soak_report") {
                std::fprintf(stderr, "long session: %s\n", text_argument(call, "text").c_str());
                std::fflush(stderr);
                call.answerer.resolve("null");
                return true;
            }
            return false;
        });
}
