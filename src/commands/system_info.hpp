// What the page is told about the computer and the installation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "lib/error.hpp"
#include "lib/paths.hpp"

namespace daredove {

struct SystemInfo {
    std::uint64_t total_memory_gb = 0;
    std::uint64_t auto_memory_gb = 0;
    std::optional<std::string> java;
    std::string daredove;
    bool store = false;
};

constexpr auto json_record(json::Of<SystemInfo>) {
    return json::record("SystemInfo", json::required("totalMemoryGb", &SystemInfo::total_memory_gb),
                        json::required("autoMemoryGb", &SystemInfo::auto_memory_gb),
                        json::optional("java", &SystemInfo::java),
                        json::required("daredove", &SystemInfo::daredove),
                        json::required("store", &SystemInfo::store));
}

struct MemoryFigures {
    std::uint64_t total_gb = 0;
    std::uint64_t auto_gb = 0;
};

// The total in GiB to the nearest whole number (halves up) and the automatic game memory in
// whole GiB.
MemoryFigures memory_figures(std::uint64_t total_mib);

// The version that the first installed runtime's "release" file declares, in listing order.
std::optional<std::string> installed_java_version(const std::filesystem::path& runtimes);

std::string write_system_info(const SystemInfo& info);

// The answer of `system_info` for the layout, the machine's memory and the package identity.
Result<std::string> system_info_answer(const Result<Paths>& paths, std::uint64_t total_mib,
                                       bool packaged);

}  // namespace daredove
