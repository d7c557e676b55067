/*
 * Turns downloaded bytes into a running installer process. install_installer drives the path: it
 * picks the ELF program out of the bytes, writes it into a fresh locked folder, spawns it, and
 * only then asks for the launcher to end. The flock on that folder is what the writer and the
 * sweep share: the sweep passes over a folder it cannot lock, so the descriptor in
 * WrittenInstaller must stay open until the spawn has returned. Failures travel back as text in
 * UpdateResult.
 */
#include "update/installer.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lib/contained_folders.hpp"
#include "lib/error.hpp"
#include "lib/fs.hpp"
#include "lib/paths.hpp"
#include "lib/propagate.hpp"
#include "update/update_texts.hpp"

extern char** environ;

namespace daredove {

namespace fs = std::filesystem;

namespace {

// The size of a 64-bit ELF header, and all that is read of an archive entry to decide whether it
// is a program.
constexpr std::size_t kElfHeaderBytes = 64;

std::unexpected<std::string> invalid_format() {
    write_update_line("invalid updater binary format");
    return std::unexpected(std::string(kUpdateNotAnInstaller));
}

// Used both to name new folders and to pick those to sweep. If it changes, folders made under the
// former prefix are no longer swept.
constexpr std::string_view kFolderPrefix = "update-";
constexpr std::string_view kProgramName = "brisel-daredove-installer";

std::unexpected<std::string> system_error(int error_number) {
    return std::unexpected(IoFailure::from_errno(error_number).text);
}

// A failed write in the player's words, as every disk error of the launcher; the system's text
// goes to the log when the sentence hides it.
std::unexpected<std::string> disk_error(std::string_view system_text) {
    log_hidden_disk_failure(system_text);
    return std::unexpected(disk_failure_text(system_text));
}

std::unexpected<std::string> disk_error(int error_number) {
    return disk_error(IoFailure::from_errno(error_number).text);
}

// Empties and removes an installer's folder, relative to the descriptors held: nothing is
// reached through a link.
void remove_installer_folder(int cache_root, const std::string& name, int folder) {
    // The entries go first because AT_REMOVEDIR removes only an empty folder. If one of them
    // cannot be removed, the folder stays for a later sweep.
    for (const std::string& entry : names_in_folder(folder)) (void)remove_entry_at(folder, entry);
    ::unlinkat(cache_root, name.c_str(), AT_REMOVEDIR);
}

// The same for the folder this launcher made and holds open, after a failed write or start.
void remove_own_installer_folder(const fs::path& folder, int held) {
    const UniqueFd root(
        ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root) remove_installer_folder(root.get(), folder.filename().string(), held);
}

bool lock_exclusively(int fd, int extra) {
    // A signal can interrupt the wait, so EINTR tries again. Any other error means the lock is not
    // held, including the one LOCK_NB gives when somebody else has it.
    while (::flock(fd, LOCK_EX | extra) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the result.
// The bytes 3E 00 give 0x3E | 0x00 << 8 = 62. The caller must make sure that `at + 1` is within
// the bytes.
std::uint16_t read_u16_le(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

constexpr std::uint16_t host_elf_machine() {
#if defined(__x86_64__)
    return 62;  // EM_X86_64
#elif defined(__aarch64__)
    return 183;  // EM_AARCH64
#else
#error "unsupported architecture"
#endif
}

struct ArchiveCloser {
    // The archive is only read, so it is discarded rather than closed with a write-back. This also
    // releases the source the archive took over.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Up to `limit` bytes of one entry; none when it cannot be read.
std::optional<std::string> read_entry(zip_t* archive, zip_uint64_t index, std::uint64_t limit) {
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, index, 0));
    if (!file) return std::nullopt;
    std::string content;
    char buffer[64 * 1024];
    // One read may return less than asked, hence the loop. The request shrinks to what is left of
    // the limit: with a limit of 64, the first read asks for 64 bytes, not the whole buffer. An
    // entry that ends early is a success with shorter content.
    while (content.size() < limit) {
        const std::uint64_t wanted = std::min<std::uint64_t>(sizeof buffer, limit - content.size());
        const zip_int64_t got = zip_fread(file.get(), buffer, wanted);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

UpdateResult<std::string> program_in_archive(const std::string& bytes, std::uint64_t max_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from `bytes`, which must
    // therefore outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return invalid_format();
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // Only a successful open hands the source to the archive. After a failed one it is still
        // ours to free, while freeing it after a success would free it twice.
        zip_source_free(source);
        return invalid_format();
    }
    std::optional<zip_uint64_t> found;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        // Names ending in a slash are folders in a ZIP archive. Entries that cannot be read, or
        // are not programs, are passed over below without failing the whole archive.
        if (name == nullptr || std::string_view(name).ends_with('/')) continue;
        const auto head = read_entry(archive.get(), index, kElfHeaderBytes);
        if (!head || !is_elf_executable(*head)) continue;
        if (found) return invalid_format();  // more than one installer: none is chosen
        found = index;
    }
    if (!found) return invalid_format();
    // One byte more than allowed tells an entry that is too large.
    auto program = read_entry(archive.get(), *found, max_bytes + 1);
    // With a limit of 100, an entry of 100 bytes passes, while one of 5000 is read up to 101 bytes
    // and refused. What is unpacked is thus bounded whatever size the archive declares.
    if (!program || program->size() > max_bytes) return invalid_format();
    return std::move(*program);
}

// The launcher's own folder in the cache, private to the user: created 0700, and refused when
// it is a link or another user's.
UpdateResult<void> ensure_private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) return disk_error(IoFailure::from_error_code(error).text);
    // An entry that already exists is accepted for now, and the checks below decide whether it
    // will do.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return disk_error(errno);
    struct stat status{};
    // lstat describes a link itself and not its target, so a link to a folder fails the S_ISDIR
    // test.
    if (lstat(folder.c_str(), &status) != 0) return disk_error(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) return disk_error(ENOTDIR);
    // The mask picks the rights of group and others: 0755 & 077 is 055, so the folder is tightened
    // to 0700, while one already at 0700 is left alone.
    if ((status.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        return disk_error(errno);
    }
    return {};
}

}  // namespace

bool is_elf_executable(std::string_view bytes) {
    constexpr unsigned char kElfClass64 = 2;
    constexpr unsigned char kLittleEndian = 1;
    constexpr std::uint16_t kExecutable = 2;
    constexpr std::uint16_t kSharedObject = 3;  // also position-independent executables
    // This length check comes first because the fixed offsets below, up to byte 19, rely on it.
    // The literal is split since "E" is a hexadecimal digit and would otherwise be taken into the
    // \x escape.
    if (bytes.size() < kElfHeaderBytes || !bytes.starts_with("\x7f" "ELF")) return false;
    if (static_cast<unsigned char>(bytes[4]) != kElfClass64 ||
        static_cast<unsigned char>(bytes[5]) != kLittleEndian) {
        return false;
    }
    const std::uint16_t type = read_u16_le(bytes, 16);
    // Shared libraries have the same type as position-independent programs. An archive with a
    // library for this machine beside the installer therefore counts as holding two and is
    // refused.
    return (type == kExecutable || type == kSharedObject) &&
           read_u16_le(bytes, 18) == host_elf_machine();
}

UpdateResult<std::string> installer_program(std::string bytes, std::uint64_t max_bytes) {
    if (is_elf_executable(bytes)) return bytes;
    // This is the mark of a first archive entry. An empty ZIP archive starts with its end record
    // instead and is refused below.
    if (bytes.starts_with("PK\x03\x04")) return program_in_archive(bytes, max_bytes);
    return invalid_format();
}

fs::path installer_cache_root(std::optional<std::string_view> xdg_cache_home,
                              const fs::path& home) {
    if (xdg_cache_home && xdg_cache_home->starts_with('/')) {
        return fs::path(*xdg_cache_home) / "brisel-daredove";
    }
    return home / ".cache" / "brisel-daredove";
}

UpdateResult<WrittenInstaller> write_installer(const fs::path& cache_root,
                                               std::string_view program) {
    // An empty path is not absolute, so this also catches the case where no cache folder could be
    // determined.
    if (!cache_root.is_absolute()) {
        return std::unexpected(std::string(
            "aucun dossier de cache où écrire le programme d'installation (ni XDG_CACHE_HOME ni "
            "dossier personnel)."));
    }
    DAREDOVE_TRY(ensure_private_folder(cache_root));
    sweep_installer_folders(cache_root);

    fs::path folder;
    UniqueFd lock;
    // A sweep can lock and remove the new folder between its opening and our lock. The held
    // descriptor then shows a link count of zero, and the loop starts over with a new name.
    for (;;) {
        std::string folder_template =
            (cache_root / (std::string(kFolderPrefix) + "XXXXXX")).string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // real name is read back from it.
        if (mkdtemp(folder_template.data()) == nullptr) return disk_error(errno);
        folder = folder_template;
        lock.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!lock || !lock_exclusively(lock.get(), 0)) return disk_error(errno);
        struct stat status {};
        if (fstat(lock.get(), &status) != 0) return disk_error(errno);
        // Another sweep took the folder before it was locked: make another.
        if (status.st_nlink > 0) break;
    }
    const fs::path file = folder / kProgramName;
    fs::path temporary = file;
    temporary += ".part";
    if (auto written = write_file_atomically(file, program, temporary, 0700); !written) {
        remove_own_installer_folder(folder, lock.get());
        return disk_error(written.error().text());
    }
    // Moving the lock out keeps the folder protected after the return. The caller decides when it
    // ends.
    return WrittenInstaller{file, std::move(lock)};
}

void sweep_installer_folders(const fs::path& cache_root) {
    UniqueFd root(::open(cache_root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root) return;
    for (const std::string& name : names_in_folder(root.get())) {
        if (!name.starts_with(kFolderPrefix)) continue;
        // A link or a file of that name is none of ours: it is left as it is.
        UniqueFd folder(
            ::openat(root.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) continue;
        // Held by a writer of this or another launcher until its installer has started.
        if (!lock_exclusively(folder.get(), LOCK_NB)) continue;
        remove_installer_folder(root.get(), name, folder.get());
    }
}

fs::path installer_cache_root_of_user() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Tested here too, so that the home folder is looked up only when it is needed.
    if (xdg != nullptr && xdg[0] == '/') return installer_cache_root(xdg, {});
    auto home = home_folder();
    return home ? installer_cache_root(std::nullopt, *home) : fs::path();
}

std::vector<std::string> installer_arguments(const fs::path& program,
                                             const std::vector<std::string>& launcher_arguments) {
    // The launcher's arguments come last, each as its own element, so spaces and quotes in them
    // need no escaping.
    std::vector<std::string> argv = {program.string(), "--passive", "--update", "--relaunch",
                                     "--relaunch-args"};
    argv.insert(argv.end(), launcher_arguments.begin(), launcher_arguments.end());
    return argv;
}

UpdateResult<pid_t> SpawnInstallerStarter::start(const std::vector<std::string>& argv) {
    if (argv.empty()) return system_error(EINVAL);
    std::vector<char*> pointers;
    // The pointers borrow the strings of `argv`, which must stay unchanged until posix_spawn
    // returns. The cast only suits its signature.
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of the launcher (its lock, its sockets, its connections) outlives it there.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, and so does a blocked mask. Without these
    // resets the installer could inherit, for example, an ignored SIGPIPE.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The two signal sets take effect only with their flags. SETSID moves the installer out of the
    // launcher's session and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int result =
        posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) return system_error(result);
    return pid;
}

UpdateResult<void> install_installer(std::string installer_bytes, const UpdateRelease& release,
                                     const fs::path& cache_root, InstallerStarter& starter,
                                     Exiter& exiter) {
    auto program = DAREDOVE_TRY(
        installer_program(std::move(installer_bytes), release.settings.max_installer_bytes));
    // `written` lives to the end of this function, which keeps the folder locked while the
    // installer starts.
    auto written = DAREDOVE_TRY(write_installer(cache_root, program));
    auto started =
        starter.start(installer_arguments(written.program, release.settings.launcher_arguments));
    if (!started) {
        // The folder is emptied through the descriptor still held, before its lock is released.
        remove_own_installer_folder(written.program.parent_path(), written.folder_lock.get());
        // The system's reason goes to the log, and the caller gets a fixed sentence instead.
        write_update_line(started.error());
        return std::unexpected(std::string(kInstallerDidNotStart));
    }
    // Started: only now is the launcher's state given up.
    exiter.exit_after_cleanup(0);
    return {};
}

}  // namespace daredove
