/*
 * Switches the launcher's start at log-in on or off. apply_start_with_system chooses between the
 * packaged app's startup task and the given facility, and puts the French prefix before the errors
 * these report. XdgAutostart is the Linux facility: enabling first settles which path the entry
 * may name, then builds the Exec value, and writes the entry last, so a failure in the earlier
 * steps leaves an existing entry as it was. The folder functions work out where the entry and the
 * link go from the XDG variables and the home folder.
 */
#include "platform/start_with_system.hpp"

#include <unistd.h>

#include <array>

#include "lib/error.hpp"
#include "lib/fs.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFailurePrefix = "Démarrage avec l'ordinateur impossible : ";

// The player's sentence of a failure to switch the start with the computer.
std::string with_failure_prefix(const std::string& failure) {
    return std::string(kFailurePrefix) + failure;
}

// An empty argument needs quotes too, or it would vanish between two spaces.
bool needs_quotes(std::string_view argument) {
    if (argument.empty()) return true;
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return argument.find_first_of(kReserved) != std::string_view::npos;
}

// One argument as the Exec key wants it, then escaped once more as a desktop entry string.
void append_exec_argument(std::string& line, std::string_view argument, bool force_quotes) {
    std::string quoted;
    // First layer, the quoting of Exec: inside the quotes a backslash goes before each double
    // quote, backtick, dollar sign and backslash.
    if (force_quotes || needs_quotes(argument)) {
        quoted.push_back('"');
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
            quoted.push_back(c);
        }
        quoted.push_back('"');
    } else {
        quoted = argument;
    }
    // Second layer, over the quoted text: backslashes double again and a percent sign doubles,
    // since a single one starts a field code. So a$b becomes "a\$b" and then "a\\$b", one
    // backslash in an argument ends as four, and 50% becomes 50%% without quotes.
    for (const char c : quoted) {
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '%') {
            line += "%%";
        } else {
            line.push_back(c);
        }
    }
}

std::string io_text(const std::error_code& code) { return IoFailure::from_error_code(code).text; }

}  // namespace

std::optional<std::string> desktop_exec_line(std::string_view program,
                                             const std::vector<std::string>& arguments) {
    const auto has_control = [](std::string_view text) {
        for (const char c : text) {
            // The cast keeps the bytes of accented UTF-8 letters, negative where char is signed,
            // from counting as control characters. A line break let through would end the Exec
            // line and start another key.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
        }
        return false;
    };
    if (program.empty() || has_control(program)) return std::nullopt;
    std::string line;
    // The program always stands in quotes, so that no character of its path is read as syntax.
    append_exec_argument(line, program, true);
    for (const std::string& argument : arguments) {
        if (has_control(argument)) return std::nullopt;
        line.push_back(' ');
        append_exec_argument(line, argument, false);
    }
    return line;
}

XdgAutostart::XdgAutostart(fs::path autostart_folder, std::string app_id, fs::path executable,
                           std::vector<std::string> arguments, fs::path link_folder)
    : folder_(std::move(autostart_folder)),
      app_id_(std::move(app_id)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      link_folder_(std::move(link_folder)) {}

fs::path XdgAutostart::entry_path() const { return folder_ / (app_id_ + ".desktop"); }

// Stricter than desktop_exec_line, which can escape these characters: the escaped form is what the
// starters read differently.
bool every_starter_reads(std::string_view path) {
    return path.find_first_of("'\"$`\\%") == std::string_view::npos;
}

fs::path autostart_link_folder(std::optional<std::string_view> xdg_data_home,
                               const fs::path& home) {
    // A relative value is ignored, as the XDG rules ask. The emptiness test must come before
    // front(), which needs at least one character.
    if (xdg_data_home && !xdg_data_home->empty() && xdg_data_home->front() == '/') {
        return fs::path(*xdg_data_home) / "brisel-daredove";
    }
    return home / ".local" / "share" / "brisel-daredove";
}

// A plain path is returned as it is and touches no file. One such as /home/l'ami/daredove is
// reached through the link, provided a link folder was given and the link's own path is plain.
std::expected<fs::path, std::string> XdgAutostart::program_to_name() const {
    if (every_starter_reads(executable_.native())) return executable_;
    const fs::path link = link_folder_ / "brisel-daredove";
    if (link_folder_.empty() || !every_starter_reads(link.native())) {
        return std::unexpected(std::string(
            "le chemin du launcher contient un caractère que l'ouverture de session ne sait pas "
            "lire (' \" $ ` \\ ou %) : range-le dans un dossier au nom plus simple."));
    }
    std::error_code error;
    fs::create_directories(link_folder_, error);
    if (error) return std::unexpected(io_text(error));
    // Made beside its name, then renamed over it: the name always leads to the program.
    const fs::path fresh = link_folder_ / (".brisel-daredove-" + std::to_string(getpid()));
    // Clears a leftover of an earlier process with the same pid, since create_symlink fails on an
    // existing name. Its error is overwritten by the next call, which reports what matters.
    fs::remove(fresh, error);
    fs::create_symlink(executable_, fresh, error);
    if (!error) fs::rename(fresh, link, error);
    if (error) {
        // A separate code, so that the cleanup does not overwrite the error to be returned.
        std::error_code ignored;
        fs::remove(fresh, ignored);
        return std::unexpected(io_text(error));
    }
    return link;
}

std::expected<void, std::string> XdgAutostart::enable() {
    // With an empty folder the entry's path would be relative and land in the current directory.
    if (folder_.empty()) return std::unexpected(std::string("unknown path"));
    const fs::path program = DAREDOVE_TRY(program_to_name());
    const std::optional<std::string> exec = desktop_exec_line(program.native(), arguments_);
    if (!exec) return std::unexpected("chemin du programme inutilisable : " + executable_.string());
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return std::unexpected(io_text(error));
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Brisel Daredove\n"
        "Exec=" +
        *exec +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    const fs::path target = entry_path();
    fs::path temporary = target;
    // The temporary file lies beside the entry but does not end in .desktop, so a session does not
    // take it for an entry.
    temporary += ".tmp";
    DAREDOVE_TRY_OR(write_file_atomically(target, entry, temporary), text_of);
    return {};
}

// Removes the entry alone; a link made by enable() stays, and the next enable() that needs it
// replaces it.
std::expected<void, std::string> XdgAutostart::disable() {
    std::error_code error;
    fs::remove(entry_path(), error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(io_text(error));
    }
    return {};
}

fs::path xdg_autostart_folder(std::optional<std::string_view> xdg_config_home,
                              const fs::path& home) {
    if (xdg_config_home && !xdg_config_home->empty() && xdg_config_home->front() == '/') {
        return fs::path(*xdg_config_home) / "autostart";
    }
    return home / ".config" / "autostart";
}

std::optional<fs::path> own_executable_path() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a result that fills all 4096
    // bytes may be cut and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    return fs::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

std::expected<void, std::string> set_startup_task(StartupTasks& tasks, bool enable) {
    if (!enable) {
        DAREDOVE_TRY_OR(tasks.disable(kStartupTaskId), with_failure_prefix);
        return {};
    }
    // The request can succeed as a call and still leave the task off, so the returned state
    // decides.
    const StartupTaskState state =
        DAREDOVE_TRY_OR(tasks.request_enable(kStartupTaskId), with_failure_prefix);
    switch (state) {
        case StartupTaskState::Enabled:
        case StartupTaskState::EnabledByPolicy:
            return {};
        case StartupTaskState::DisabledByUser:
            return std::unexpected(std::string(
                "Windows a coupé le démarrage de Brisel Daredove : rallume-le dans Paramètres "
                "\u203A Applications \u203A Démarrage."));
        default:
            return std::unexpected(std::string(
                "Le démarrage avec l'ordinateur est bloqué par une stratégie de Windows."));
    }
}

std::expected<void, std::string> apply_start_with_system(const PackageIdentity& identity,
                                                         StartWithSystem& facility,
                                                         StartupTasks* tasks, bool enable) {
    // A packaged app without startup tasks falls through to the facility.
    if (identity.is_packaged() && tasks != nullptr) return set_startup_task(*tasks, enable);
    DAREDOVE_TRY_OR(enable ? facility.enable() : facility.disable(), with_failure_prefix);
    return {};
}

}  // namespace daredove
