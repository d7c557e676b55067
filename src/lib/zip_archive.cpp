/*
 * Wraps libzip: `open` hands the archive to an owning pointer, and `read` finds an entry by name,
 * then gathers its decompressed bytes in blocks of 16 KiB.
 */
#include "lib/zip_archive.hpp"

#include <zip.h>

#include <array>

namespace daredove {

namespace {

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

}  // namespace

// Closes the archive without writing anything back, as nothing was changed.
void ZipArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& file) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return std::nullopt;
    return ZipArchive(archive);
}

std::optional<std::string> ZipArchive::read(std::string_view entry_name) const {
    const std::string name(entry_name);
    // The name is compared with the raw bytes stored in the archive, with no conversion of
    // encoding.
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return std::nullopt;
    Entry entry(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!entry) return std::nullopt;
    // libzip compares the CRC-32 once the end of the entry is reached, and fails that read.
    std::string content;
    std::array<char, 16384> buffer{};
    for (zip_int64_t got; (got = zip_fread(entry.get(), buffer.data(), buffer.size())) != 0;) {
        // Drops the blocks already gathered, so a damaged entry never comes back in part.
        if (got < 0) return std::nullopt;
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace daredove
