// The system's commands: what the page is told about the computer and the installation, and the
// data folders opened in the file manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "json/record.hpp"
#include "lib/error.hpp"
#include "lib/paths.hpp"

namespace daredove {

// What `system_info` tells the page about the computer and the installation.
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

std::string write_system_info(const SystemInfo& info);

// The answer of `system_info` for the layout, the machine's memory and the package identity.
Result<std::string> system_info_answer(const Result<Paths>& paths, std::uint64_t total_mib,
                                       bool packaged);

CommandReply system_info_command(const CommandContext& context);
CommandReply open_game_dir_command(const CommandContext& context);
CommandReply open_logs_dir_command(const CommandContext& context);

}  // namespace daredove
