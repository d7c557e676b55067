// Faults of the file system on demand: a process killed in the middle of a write, and a disk
// that is full.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"

namespace daredove::testing {

// The names in `folder`, sorted: what a test expects to be left there.
std::vector<std::string> file_names_in(const std::filesystem::path& folder);

// `size` bytes that no compression shrinks (a fixed pseudo-random sequence), for files that must
// take their size on disk even inside a ZIP archive.
std::string incompressible_bytes(std::size_t size);

// Runs `body` in a child process that the system kills (SIGXFSZ) as soon as it writes a file
// past `bytes`; the files it wrote stay as the kill left them. True when the child was killed,
// false when it ended by itself.
bool killed_while_writing(std::uint64_t bytes, const std::function<void()>& body);

// A folder on a tmpfs of its own of `bytes` (rounded up to whole pages), mounted in a mount
// namespace of the test process so that nothing outside it sees the mount and the mount goes
// with the process whatever happens. The test process must not have started threads yet.
class SmallDisk {
  public:
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return folder_ / child;
    }

  private:
    TempDir folder_;
};

}  // namespace daredove::testing
