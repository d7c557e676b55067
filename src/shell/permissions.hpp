// Which of the shell's built-in commands ("plugin:<group>|<command>") the page may call.
// The launcher's own commands are not gated here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_call.hpp"

namespace daredove {

struct CommandGrant {
    // Glob patterns over the calling window's label.
    std::vector<std::string> windows;
    // Patterns over the calling web view's label; empty means any.
    std::vector<std::string> webviews;
    // The call must come from the embedded page.
    bool local_only = true;
};

class PermissionTable {
public:
    // The resolved grants of the window "main".
    static PermissionTable main_window();

    // Nothing when the call may go on, else the refusal text for the page.
    std::optional<std::string> check(std::string_view command, const CallOrigin& origin) const;

    bool is_granted(std::string_view command) const;
    std::size_t size() const { return commands_.size(); }

private:
    std::vector<std::pair<std::string, CommandGrant>> commands_;
};

// Whether a name is one of the shell's built-in commands.
bool is_builtin_command(std::string_view name);

// A glob over the whole text: '*' matches any run of characters, '?' one character.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace daredove
