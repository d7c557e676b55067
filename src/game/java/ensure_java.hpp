// Installs the Java runtime a game version asks for from Mojang's runtime index, and answers
// the path of its Java program.
#pragma once

#include <filesystem>
#include <string>

#include "game/common/install_progress.hpp"
#include "game/common/target_platform.hpp"
#include "game/download/download_item.hpp"
#include "game/download/file_system_sync.hpp"

namespace daredove {

// The index's fixed path on Mojang's launcher metadata server.
inline constexpr std::string_view runtime_index_path =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

struct JavaSource {
    std::string launcher_meta;  // base address of Mojang's launcher metadata server
    TargetPlatform platform;
};

// The file systems its files were written to are noted in `written`, for the caller to flush.
Result<std::filesystem::path> ensure_java(const std::filesystem::path& runtimes_folder,
                                          const std::string& component, const BodyFetch& fetch,
                                          const InstallReporter& progress,
                                          const JavaSource& source, FileSystemSync& written);

}  // namespace daredove
