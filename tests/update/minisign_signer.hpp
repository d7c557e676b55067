// Signs test data with Debian's real minisign tool: a password-less key pair made in a folder of
// the test, and signatures in either form, returned as the Base64 text of their files, the way
// the update manifest and the updater settings carry them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/base64.hpp"

extern char** environ;

namespace daredove::testing {

inline std::string read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program with its output discarded and waits for it; its exit status.
inline int run_quietly(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MinisignSigner {
  public:
    explicit MinisignSigner(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (run_quietly({DAREDOVE_MINISIGN, "-G", "-W", "-p", public_file().string(), "-s",
                         secret_file().string()}) != 0) {
            throw std::runtime_error("minisign -G failed");
        }
    }

    std::string public_key_file() const { return read_whole_file(public_file()); }
    std::string public_key_base64() const { return base64_encode(public_key_file()); }

    // The signature file's text; `legacy` signs the data itself ("Ed") instead of its digest.
    std::string signature_file(std::string_view data, const std::string& trusted_comment,
                               bool legacy = false) const {
        const std::filesystem::path data_file = folder_ / "signed-data";
        const std::filesystem::path signature = folder_ / "signed-data.minisig";
        write_whole_file(data_file, data);
        std::vector<std::string> argv = {DAREDOVE_MINISIGN, "-S", "-s", secret_file().string(),
                                         "-m", data_file.string(), "-x", signature.string(),
                                         "-t", trusted_comment};
        if (legacy) argv.insert(argv.begin() + 2, "-l");
        if (run_quietly(argv) != 0) throw std::runtime_error("minisign -S failed");
        return read_whole_file(signature);
    }

    std::string sign_base64(std::string_view data, const std::string& trusted_comment,
                            bool legacy = false) const {
        return base64_encode(signature_file(data, trusted_comment, legacy));
    }

  private:
    std::filesystem::path public_file() const { return folder_ / "test.pub"; }
    std::filesystem::path secret_file() const { return folder_ / "test.key"; }

    std::filesystem::path folder_;
};

}  // namespace daredove::testing
