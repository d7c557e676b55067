// A ZIP archive opened read-only from a file, whose entries are read whole by their full name.
// Every read is checked against the entry's CRC-32; a damaged entry reads as none.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace daredove {

class ZipArchive {
  public:
    // None when the file cannot be opened or is not a readable ZIP archive.
    static std::optional<ZipArchive> open(const std::filesystem::path& file);

    // The entry's bytes, decompressed; none when it is missing, unreadable or fails its CRC-32.
    std::optional<std::string> read(std::string_view entry_name) const;

  private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    explicit ZipArchive(zip* archive) : archive_(archive) {}

    std::unique_ptr<zip, Closer> archive_;
};

}  // namespace daredove
