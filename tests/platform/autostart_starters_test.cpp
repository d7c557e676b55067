// The autostart entry as the session's real starters run it (GLib's `gio launch`, dex, systemd's
// xdg-autostart generator), for a table of folders that the program may sit in; a starter that
// is not installed is skipped with a message.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "platform/start_with_system.hpp"

extern char** environ;

namespace daredove {
namespace {

namespace fs = std::filesystem;

constexpr char kGenerator[] = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with `arguments` and these variables added to the environment; its exit
// code, or -1 when it could not start or did not end within 30 s.
int run(const std::vector<std::string>& arguments, const std::vector<std::string>& variables) {
    std::vector<std::string> environment = variables;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool installed(const std::string& program) {
    if (program.starts_with('/')) return access(program.c_str(), X_OK) == 0;
    return run({"sh", "-c", "command -v \"$0\" >/dev/null", program}, {}) == 0;
}

// The words of a systemd command line: double quotes and backslash escapes undone.
std::vector<std::string> systemd_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, in_word = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\\' && at + 1 < line.size()) {
            word.push_back(line[++at]);
            in_word = true;
        } else if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) words.push_back(std::exchange(word, {}));
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

class AutostartStarters : public ::testing::Test {
protected:
    // A program in `folder` that writes its arguments to the mark file.
    fs::path program_in(const std::string& folder) {
        const fs::path place = home / folder;
        fs::create_directories(place);
        const fs::path program = place / "brisel-daredove";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$DAREDOVE_AUTOSTART_MARK\"\n";
        chmod(program.c_str(), 0755);
        return program;
    }

    // What the program started by the starter received, once it has written it.
    std::string started_with() {
        for (int waited = 0; waited < 3000 && !fs::exists(mark); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string text = text_of(mark);
        fs::remove(mark);
        return text;
    }

    std::vector<std::string> variables() const {
        return {"DAREDOVE_AUTOSTART_MARK=" + mark.string(),
                "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_CONFIG_DIRS=" + (home / "no-system-entries").string()};
    }

    using Starter = std::function<std::string(const fs::path& entry)>;

    // GLib and dex start the entry themselves: `command` is their command line before it.
    Starter direct(std::vector<std::string> command) {
        return [this, command](const fs::path& entry) {
            std::vector<std::string> arguments = command;
            arguments.push_back(entry.string());
            if (run(arguments, variables()) != 0) return std::string("refused");
            return started_with();
        };
    }

    // The generator makes a user unit of the entry; its command line is run as systemd would.
    std::string through_generator(const fs::path&) {
        const fs::path units = home / "units";
        fs::remove_all(units);
        fs::create_directories(units);
        if (run({kGenerator, units.string(), units.string(), units.string()}, variables()) != 0)
            return "refused";
        const std::string unit = text_of(units / "app-zo.dedidozoded.azoderar@autostart.service");
        const auto start = unit.find("\nExecStart=");
        if (start == std::string::npos) return "no unit";
        std::string line = unit.substr(start + 11, unit.find('\n', start + 1) - start - 11);
        if (line.starts_with(':')) line.erase(0, 1);  // no variable expansion
        if (run(systemd_words(line), variables()) != 0) return "did not run";
        return started_with();
    }

    testing::TempDir home;
    fs::path mark = home / "mark";
};

TEST_F(AutostartStarters, EveryStarterRunsTheEntryWhateverFolderHoldsTheProgram) {
    struct StarterCase {
        std::string name;
        std::string program;
        Starter start;
    };
    const std::vector<StarterCase> starters = {
        {"gio launch", "gio", direct({"gio", "launch"})},
        {"dex", "dex", direct({"dex"})},
        {"systemd-xdg-autostart-generator", kGenerator,
         [this](const fs::path& entry) { return through_generator(entry); }},
    };
    const std::vector<std::string> folders = {
        "Brisel",          "Brisel Daredove", "Jeux d'été",  "guillemet \"x\"", "prix $HOME",
        "accent `grave`",  "back\\slash",     "100 %",       "#dièse;&|<>*?~",  "(parenthèses) [x]",
    };
    const fs::path autostart = home / "config" / "autostart";
    for (const StarterCase& starter : starters) {
        if (!installed(starter.program)) {
            std::cout << "[ SKIPPED  ] " << starter.name << " is not installed\n";
            continue;
        }
        for (const std::string& folder : folders) {
            XdgAutostart entry(autostart, "zo.dedidozoded.azoderar", program_in(folder),
                               {"--minimized"}, home / "data" / "brisel-daredove");
            ASSERT_TRUE(entry.enable()) << folder;
            EXPECT_EQ(starter.start(entry.entry_path()), "--minimized\n")
                << starter.name << " with the program in \"" << folder << "\"\n"
                << text_of(entry.entry_path());
        }
    }
}

TEST_F(AutostartStarters, TheLinkIsMadeAnewAtEachEnableAndAFolderNoStarterReadsIsSaidInFrench) {
    const fs::path links = home / "data" / "brisel-daredove";
    const fs::path autostart = home / "config" / "autostart";
    // A plain path is named as it stands; no link is made.
    const fs::path plain = program_in("Brisel");
    XdgAutostart direct(autostart, "zo.dedidozoded.azoderar", plain, {"--minimized"}, links);
    ASSERT_TRUE(direct.enable());
    EXPECT_NE(text_of(direct.entry_path()).find("\nExec=\"" + plain.string() + "\" --minimized\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(links));

    // The launcher moved: each enable points the link at the program as it is now.
    for (const char* folder : {"Jeux d'été", "100 %"}) {
        const fs::path program = program_in(folder);
        XdgAutostart linked(autostart, "zo.dedidozoded.azoderar", program, {"--minimized"}, links);
        ASSERT_TRUE(linked.enable());
        EXPECT_EQ(fs::read_symlink(links / "brisel-daredove"), program);
        EXPECT_NE(text_of(linked.entry_path())
                      .find("\nExec=\"" + (links / "brisel-daredove").string() + "\" --minimized\n"),
                  std::string::npos);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(links), fs::directory_iterator()), 1);

    // The link's own folder is no better: the setting says why, and no entry is written.
    fs::remove(direct.entry_path());
    XdgAutostart refused(autostart, "zo.dedidozoded.azoderar", program_in("Jeux d'été"),
                         {"--minimized"}, home / "l'été" / "brisel-daredove");
    const auto enabled = refused.enable();
    ASSERT_FALSE(enabled);
    EXPECT_EQ(enabled.error(),
              "le chemin du launcher contient un caractère que l'ouverture de session ne sait pas "
              "lire (' \" $ ` \\ ou %) : range-le dans un dossier au nom plus simple.");
    EXPECT_FALSE(fs::exists(refused.entry_path()));
    EXPECT_EQ(autostart_link_folder("/data", "/home/x"), fs::path("/data/brisel-daredove"));
    EXPECT_EQ(autostart_link_folder(std::nullopt, "/home/x"),
              fs::path("/home/x/.local/share/brisel-daredove"));
}

}  // namespace
}  // namespace daredove
