// Writes the description fuzz target's long seeds into the folder given, each whole at its
// name, before the target runs.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fakes/description_bodies.hpp"
#include "lib/fs.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& [name, body] : daredove::testing::description_seed_bodies()) {
        const auto written = daredove::write_file_atomically(folder / name, body);
        if (!written) {
            std::fprintf(stderr, "%s: %s\n", (folder / name).c_str(),
                         written.error().message().c_str());
            return 1;
        }
    }
    return 0;
}
