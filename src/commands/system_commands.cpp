/*
 * Describes the computer and the installation to the page, and opens the game and log folders in
 * the file manager. Both folder commands share one helper, which creates the folder before opening
 * it. The information is assembled from values passed in, so only the command itself queries the
 * real paths, memory and package identity.
 */
#include "commands/system_commands.hpp"

#include <filesystem>

#include "game/java/installed_java.hpp"
#include "lib/paths.hpp"
#include "platform/memory.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

CommandReply open_data_folder(const CommandContext& context, std::string_view folder_name) {
    const fs::path folder = context.state().data_root() / folder_name;
    std::error_code error;
    // Makes the opening work before anything has been written there. A folder that already exists
    // leaves `error` clear.
    fs::create_directories(folder, error);
    if (error) return CommandReply::error_text(IoFailure::from_error_code(error).text);
    if (ShellResult<void> opened = context.app.opener().open_path(folder); !opened) {
        return CommandReply::error_text(opened.error());
    }
    return CommandReply::null();
}

}  // namespace

std::string write_system_info(const SystemInfo& info) { return json::write_compact(info); }

Result<std::string> system_info_answer(const Result<Paths>& paths, std::uint64_t total_mib,
                                       bool packaged) {
    // Unresolved paths fail the whole answer, whereas a missing Java runtime only leaves its
    // optional field empty.
    if (!paths) return fail(paths.error());
    const MemoryFigures memory = memory_figures(total_mib);
    // Filled by position, so the order must follow the members of SystemInfo.
    return write_system_info(SystemInfo{memory.total_gb, memory.auto_gb,
                                        installed_java_version(paths->runtimes), DAREDOVE_VERSION,
                                        packaged});
}

CommandReply system_info_command(const CommandContext& context) {
    Result<std::string> answer = system_info_answer(
        daredove_paths(), total_memory_mib(), context.services.package_identity.is_packaged());
    if (!answer) return CommandReply::error(answer.error());
    return CommandReply::answer(std::move(*answer));
}

CommandReply open_game_dir_command(const CommandContext& context) {
    return open_data_folder(context, "game");
}

CommandReply open_logs_dir_command(const CommandContext& context) {
    return open_data_folder(context, "logs");
}

}  // namespace daredove
