// The launcher's commands, one row each (command_table.cpp), and matching a call's name against
// them without allocating.
#pragma once

#include <span>
#include <string_view>

#include "commands/command_row.hpp"

namespace daredove {

// Every registered command, in the table's order.
std::span<const CommandRow> command_table();

// The row with exactly this name (bytes compared, case counts), or nullptr.
const CommandRow* match_command(std::string_view name);

}  // namespace daredove
