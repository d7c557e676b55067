#include "fakes/zip_builder.hpp"

#include <zip.h>

#include <ctime>
#include <stdexcept>

namespace daredove::testing {
namespace {

constexpr std::time_t fixed_entry_time = 1'700'000'000;  // November 2023

}  // namespace

std::vector<std::uint8_t> make_zip(const ZipEntries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw std::runtime_error("zip buffer");
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip open");
    for (const auto& [name, content] : entries) {
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // A fixed date: libzip would stamp the current time (to two seconds), and tests that
        // build the same jar twice to know its digest must get the same bytes both times.
        if (index < 0 || zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index),
                                            fixed_entry_time, 0) < 0) {
            throw std::runtime_error("zip add");
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip close");
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace daredove::testing
