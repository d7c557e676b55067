// A stand-in for the runtime's Java program in the launch tests: installed as the test runtime's
// "bin/java", it follows the script named by DAREDOVE_FAKE_GAME_SCRIPT, one command per line:
//
//   record <file>           every argument, each followed by a NUL byte; "<file>.cwd" the
//                           folder; "<file>.fds" what standard input is, then the open fds
//   out <text>              a line on standard output ("err" for standard error); in <text>,
//                           \n \r \t \\ \xHH are escapes and {token} is the access token
//   event <LEVEL> <text>    a one-line log4j event on standard output
//   quick-play <address>    a multiplayer entry in the file named by --quickPlayPath
//   sleep <ms>              waits
//   wait-for <file>         waits until the file exists
//   hold-output <ms>        leaves a child holding both pipes open that long
//   flood <count>           that many four-line log4j events, as fast as it can
//   elapsed <file>          the milliseconds since the program started, into the file
//   exit <code>             ends with that code; "kill" ends with SIGKILL
//
// Without a script it prints one event and ends with 0.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> arguments;
const auto started = std::chrono::steady_clock::now();

std::string argument_after(const std::string& name) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) return arguments[i + 1];
    }
    return "";
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 7, "{token}") == 0) {
            out += argument_after("--accessToken");
            i += 6;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next == 'n') out += '\n';
            else if (next == 'r') out += '\r';
            else if (next == 't') out += '\t';
            else if (next == 'x' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else out += next;
        } else {
            out += text[i];
        }
    }
    return out;
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

void flood(long count) {
    std::string chunk;
    for (long i = 0; i < count; ++i) {
        chunk += "<log4j:Event logger=\"net.minecraft.client.Minecraft\" timestamp=\"1700000000000\" "
                 "level=\"INFO\" thread=\"Render thread\">\n  <log4j:Message><![CDATA[Loaded chunk ";
        chunk += std::to_string(i);
        chunk += "]]></log4j:Message>\n</log4j:Event>\n\n";
        if (chunk.size() > 60000) {
            write_all(1, chunk);
            chunk.clear();
        }
    }
    write_all(1, chunk);
}

void run(const std::string& command, const std::string& rest) {
    if (command == "record") {
        std::ofstream file(rest, std::ios::binary);
        for (const std::string& argument : arguments) file << argument << '\0';
        std::ofstream(rest + ".cwd") << std::filesystem::current_path().string();
        std::ofstream fds(rest + ".fds");
        fds << std::filesystem::read_symlink("/proc/self/fd/0").string() << '\n';
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            fds << entry.path().filename().string() << '\n';
        }
    } else if (command == "out") {
        write_all(1, unescape(rest) + "\n");
    } else if (command == "err") {
        write_all(2, unescape(rest) + "\n");
    } else if (command == "event") {
        const std::size_t space = rest.find(' ');
        write_all(1, "<log4j:Event logger=\"net.minecraft.client.Minecraft\" timestamp=\"1700000000000\" "
                     "level=\"" + rest.substr(0, space) + "\" thread=\"Render thread\"><log4j:Message>"
                     "<![CDATA[" + unescape(rest.substr(space + 1)) +
                     "]]></log4j:Message></log4j:Event>\n");
    } else if (command == "quick-play") {
        std::ofstream(argument_after("--quickPlayPath"))
            << "[{\"type\":\"multiplayer\",\"id\":\"" << rest << "\",\"name\":\"Serveur\"}]";
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
    } else if (command == "wait-for") {
        while (!std::filesystem::exists(rest)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (command == "hold-output") {
        if (::fork() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
            std::_Exit(0);
        }
    } else if (command == "flood") {
        flood(std::stol(rest));
    } else if (command == "elapsed") {
        std::ofstream(rest) << std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
    } else if (command == "exit") {
        std::exit(std::stoi(rest));
    } else if (command == "kill") {
        ::raise(SIGKILL);
    }
}

}  // namespace

int main(int argc, char** argv) {
    arguments.assign(argv + 1, argv + argc);
    const char* script = std::getenv("DAREDOVE_FAKE_GAME_SCRIPT");
    if (script == nullptr) {
        run("event", "INFO Fake game");
        return 0;
    }
    std::ifstream file(script);
    for (std::string line; std::getline(file, line);) {
        const std::size_t space = line.find(' ');
        run(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return 0;
}
