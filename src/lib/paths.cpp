/*
 * Derives the launcher's paths from the user's home folder, which comes from the environment or
 * from the password database. When neither gives one, daredove_paths hands up the error before
 * paths_under is called.
 */
#include "lib/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "lib/propagate.hpp"

namespace daredove {

Paths paths_under(const std::filesystem::path& home) {
    Paths paths;
    // root, logs and game are each set before the paths joined to them, which would otherwise come
    // out relative.
    paths.root = home / ".brisellauncher";
    paths.libraries = paths.root / "libraries";
    paths.assets = paths.root / "assets";
    paths.versions = paths.root / "versions";
    paths.runtimes = paths.root / "runtimes";
    paths.natives = paths.root / "natives";
    paths.logs = paths.root / "logs";
    paths.game_output_log = paths.logs / "game-output.log";
    paths.manifest = paths.root / "manifest";
    paths.game = paths.root / "game";
    paths.mods = paths.game / "mods";
    paths.personal_mods = paths.root / "personal-mods";
    paths.quick_play_file = paths.root / "quick-play.json";
    return paths;
}

Result<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    // -1 when the system states no size, hence the fallback of 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int code = 0;
    // ERANGE means the entry did not fit: 16384 doubles up to 1048576, which gets one last try.
    while ((code = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // An unknown user gives code 0 with found null. pw_dir points into buffer, so the path copies
    // it before returning.
    if (code == 0 && found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return fail(DaredoveError::io(IoFailure::custom("unknown path")));
}

Result<Paths> daredove_paths() {
    auto home = DAREDOVE_TRY(home_folder());
    return paths_under(home);
}

}  // namespace daredove
