// Test doubles around the install step: a starter that really starts the installer and notes
// it, an exiter that notes the exit instead of ending the test process, and a wait for the
// recording left by the test installer (its arguments, one per line).
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "update/installer.hpp"

namespace daredove::testing {

class NotingStarter final : public InstallerStarter {
  public:
    explicit NotingStarter(std::vector<std::string>& journal) : journal_(journal) {}

    UpdateResult<pid_t> start(const std::vector<std::string>& argv) override {
        arguments = argv;
        auto started = real_.start(argv);
        journal_.push_back(started ? "started" : "start failed");
        if (started) pids.push_back(*started);
        return started;
    }

    // Reaps the installers this test started.
    ~NotingStarter() override {
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    }

    std::vector<std::string> arguments;
    std::vector<pid_t> pids;

  private:
    SpawnInstallerStarter real_;
    std::vector<std::string>& journal_;
};

class NotingExiter final : public Exiter {
  public:
    explicit NotingExiter(std::vector<std::string>& journal) : journal_(journal) {}
    void exit_after_cleanup(int code) override {
        journal_.push_back("exit " + std::to_string(code));
    }

  private:
    std::vector<std::string>& journal_;
};

// Waits (at most 10 s) for the installer's recording; none when it never came.
inline std::optional<std::vector<std::string>> wait_for_recorded_arguments(
    const std::filesystem::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(record);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    return arguments;
}

}  // namespace daredove::testing
