/*
 * Builds the world an end-to-end test plays in: a desktop session with a keyring and a default
 * browser, fake servers for the game, the sign-in and the skin, and a WebDriver that steers the
 * launcher. The constructor prepares all this, and the launcher learns the fake addresses from the
 * endpoints file named on its command line. A test then calls start_launcher and
 * sign_in_and_reach_home, and checks labels, logs and installed files. Several methods note what
 * went wrong in `last_problem`, and those that talk to the page need the `driver` that
 * start_launcher creates.
 */
#include "e2e/journey_world.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "crypto/digest.hpp"
#include "e2e/endpoints_file.hpp"
#include "fakes/zip_builder.hpp"

namespace daredove::testing {

namespace {

using namespace std::chrono_literals;

// A port on 127.0.0.1 that nothing listens on right now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so the kernel picks an unused one and getsockname reads it back.
    // The socket is then closed to let another program bind that port.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// The first program of that name on the PATH.
std::filesystem::path on_path(const std::string& name) {
    std::stringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / name;
        // Links are resolved, so the result names the real program and not a link in a PATH
        // folder. When no folder has the program, the path is empty.
        if (access(candidate.c_str(), X_OK) == 0) return std::filesystem::canonical(candidate);
    }
    return {};
}

// The runtime's "bin/java": Debian's JVM, as the launcher starts it.
std::string java_wrapper() {
    // With exec the JVM takes the place of the shell, so signals and the exit status are the JVM's
    // own.
    return "#!/bin/sh\nexec '" + on_path("java").string() + "' \"$@\"\n";
}

// A 64 × 64 skin texture of one colour, as a PNG file.
std::string solid_skin_png(std::uint32_t rgb) {
    const auto big_endian = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    // A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                               static_cast<uInt>(typed.size()));
        return big_endian(static_cast<std::uint32_t>(data.size())) + typed +
               big_endian(static_cast<std::uint32_t>(crc));
    };
    constexpr std::uint32_t side = 64;
    std::string rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        rows += '\0';  // no filter
        for (std::uint32_t x = 0; x < side; ++x) {
            // The colour becomes four bytes, red, green, blue and full opacity: 0x112233 gives 11
            // 22 33 ff. A row is thus 1 + 64 × 4 = 257 bytes.
            rows += big_endian(rgb << 8 | 0xff);
        }
    }
    // compressBound gives the worst case; compress puts the true size in packed_size, and the
    // resize cuts off the unused end.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    // After width and height come 8 bits per channel, colour type 6 (red, green, blue and alpha),
    // and zeros for the standard compression, the standard filtering and no interlacing.
    const std::string header = big_endian(side) + big_endian(side) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

std::filesystem::path artifact(const std::string& name) {
    return std::filesystem::path(DAREDOVE_ARTIFACTS) / name;
}

}  // namespace

// The order matters. The tiny game and the library route must be in place before game.publish(),
// and the keyring must hold its bus name before a launcher can start. The driver is only launched
// here; start_launcher waits until it answers.
JourneyWorld::JourneyWorld() : game(java_wrapper()) {
    // The catalogue comes from the content server, as for a player, and the site feed from the
    // world's own server (a test may serve news there).
    desktop.set_env("BRISEL_MANIFEST_DIR", std::nullopt);
    desktop.set_env("BRISEL_SITE_URL", game.server.base_url());
    install_default_browser();
    launcher_ = install_launcher_wrapper();
    install_tiny_game();
    serve_the_players_skin();
    serve_the_library_that_may_be_corrupted();
    game.publish();
    write_endpoints_file(endpoints_file_, endpoints());
    // The player's keyring, unlocked as a desktop session's login unlocks it.
    desktop.launch("sh", {"-c", "printf joueur | exec gnome-keyring-daemon --unlock "
                                "--components=secrets --foreground"});
    // The program's first vault call must find the keyring on the bus.
    const pid_t keyring_up = desktop.launch(
        "gdbus", {"wait", "--session", "--timeout", "120", "org.freedesktop.secrets"});
    // gdbus ends with an error when the name does not appear in time. Throwing stops the test here
    // rather than at a sign-in that could not store its tokens.
    if (desktop.exit_code(keyring_up, kPatience) != 0) {
        throw std::runtime_error("the keyring did not take its bus name");
    }
    driver_port_ = free_port();
    desktop.launch("WebKitWebDriver", {"--port=" + std::to_string(driver_port_)});
}

// Writes the whole file again from endpoints(), with this one address changed. The launcher reads
// it at start, so call this before start_launcher.
void JourneyWorld::use_modrinth_api(const std::string& api) {
    Endpoints changed = endpoints();
    changed.modrinth_api = api;
    write_endpoints_file(endpoints_file_, changed);
}

// Starts from the game's addresses, takes those of the sign-in from the auth fakes, and sends
// textures to their own server.
Endpoints JourneyWorld::endpoints() const {
    Endpoints endpoints = game.endpoints();
    const Endpoints services = auth.endpoints();
    endpoints.microsoft_login = services.microsoft_login;
    endpoints.xbox_user_auth = services.xbox_user_auth;
    endpoints.xsts_auth = services.xsts_auth;
    endpoints.minecraft_services = services.minecraft_services;
    endpoints.microsoft_client_id = services.microsoft_client_id;
    endpoints.xbox_relying_party = services.xbox_relying_party;
    endpoints.minecraft_relying_party = services.minecraft_relying_party;
    endpoints.mojang_textures = textures.base_url();
    return endpoints;
}

// The page draws the texture in WebGL, so its host allows other origins to read it.
void JourneyWorld::serve_the_players_skin() {
    textures.on_get(FakeServer::exact("/texture/brisel"),
                    [png = solid_skin_png(skin_colour)](const httplib::Request&,
                                                        httplib::Response& response) {
                        response.set_header("Access-Control-Allow-Origin", "*");
                        response.set_content(png, "image/png");
                    });
    // Points the first skin of the profile at the route above, so the profile must already list a
    // skin.
    nlohmann::json profile = auth.minecraft.profile();
    profile["skins"][0]["url"] = textures.url("/texture/brisel");
    auth.minecraft.set_profile(profile);
}

// The browser of the player's desktop: a small program registered as the default handler of
// http and https addresses, which opens what it is given (follows the redirects) and notes
// each address it was asked to open.
// The driver is the launcher's parent, so the test cannot wait for it: a script between them
// says on standard error (the driver's, kept in the session's log) how the launcher ended. The
// launcher dies with the script, as it would with the driver that ends it.
std::filesystem::path JourneyWorld::install_launcher_wrapper() {
    const auto program = desktop.home() / "bin/brisel-daredove-e2e";
    std::filesystem::create_directories(program.parent_path());
    // Puts the program's path in single quotes for the shell. A quote inside it closes the string,
    // adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    std::string quoted = "'";
    for (const char c : std::string(DAREDOVE_E2E_EXE)) quoted += c == '\'' ? "'\\''" : std::string(1, c);
    quoted += "'";
    // The shell reports a death by signal as 128 plus its number: 139 means 139 - 128 = 11, which
    // kill -l names SEGV. The script ends with the same status it received.
    std::ofstream(program)
        << "#!/bin/sh\n"
        << "setpriv --pdeathsig KILL -- " << quoted << " \"$@\"\n"
        << "status=$?\n"
        << "if [ $status -gt 128 ]; then\n"
        << "  echo \"[e2e] the launcher was killed by signal $((status - 128))"
        << " (SIG$(kill -l $((status - 128))))\" >&2\n"
        << "else\n"
        << "  echo \"[e2e] the launcher exited with code $status\" >&2\n"
        << "fi\n"
        << "exit $status\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

void JourneyWorld::install_default_browser() {
    const auto program = desktop.home() / "bin/navigateur";
    std::filesystem::create_directories(program.parent_path());
    // The address is noted before curl fetches it, so it is in the log even when the fetch fails.
    // One line per address is what browser_log_lines relies on.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "printf '%s\\n' \"$1\" >> \"$HOME/navigateur.log\"\n"
                           << "exec curl -sS -L --max-time 60 -o /dev/null \"$1\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto applications = desktop.home() / "data/applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "navigateur.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navigateur\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::filesystem::create_directories(desktop.home() / "config");
    // Names the entry by its file name in data/applications, so the two must stay the same.
    std::ofstream(desktop.home() / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=navigateur.desktop\n"
        << "x-scheme-handler/https=navigateur.desktop\n";
}

// The tiny game, compiled here with javac, becomes the version's client jar and its main class
// the one the launcher starts.
void JourneyWorld::install_tiny_game() {
    const auto build = desktop.home() / "tiny-game";
    std::filesystem::create_directories(build);
    const std::string command = "javac -d '" + build.string() + "' '" +
                                std::string(DAREDOVE_TINY_GAME_SOURCE) + "' 2>'" +
                                (build / "javac.log").string() + "'";
    // A failed compilation is not thrown but kept in `last_problem`, which start_launcher returns
    // instead of starting.
    if (std::system(command.c_str()) != 0) {
        last_problem = "javac failed: " + text_of(build / "javac.log");
        return;
    }
    ZipEntries entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(build)) {
        // The compiler's log lies in the same folder and must stay out of the jar.
        if (entry.path().extension() != ".class") continue;
        // The path below the build folder keeps the package folders, and Java finds a class in a
        // jar only under that name.
        entries.emplace_back(std::filesystem::relative(entry.path(), build).string(),
                             text_of(entry.path()));
    }
    const std::vector<std::uint8_t> jar = make_zip(entries);
    const FakeMojang::Blob client =
        game.mojang.add_blob("/v1/objects/client/client.jar", std::string(jar.begin(), jar.end()));
    // Hash, size and address come from the same blob, so the version's description agrees with the
    // jar that is served.
    game.mojang.vanilla["downloads"]["client"] = {
        {"sha1", client.sha1}, {"size", client.size}, {"url", client.url}};
    game.mojang.fabric["mainClass"] = DAREDOVE_TINY_GAME_CLASS;
}

// Returns a problem as text, or nothing when the launcher started. A problem left by the
// constructor or by a failed step comes back first, without a new start.
std::optional<std::string> JourneyWorld::start_launcher() {
    if (!last_problem.empty()) return last_problem;
    driver = std::make_unique<WebDriver>(driver_port_);
    if (!driver->wait_ready(30s)) return "WebKitWebDriver never answered";
    // The certificate belongs to the textures server, whose skin the page loads over TLS from the
    // loopback address.
    return driver->start(launcher_.string(), {"--endpoints", endpoints_file_.string()},
                         {{"127.0.0.1", textures_tls.certificate.string()}});
}

// May be called when no launcher runs. Afterwards `driver` is empty until the next start_launcher.
// The wait's result is not used, so the call also returns when the window stays past the limit.
void JourneyWorld::close_launcher() {
    if (driver) driver->stop();
    driver.reset();
    // The program ends once its window is gone; give it the time to release its instance lock.
    wait_until([&] { return !desktop.find_window("Brisel Daredove"); }, kPatience);
}

bool JourneyWorld::sign_in_and_reach_home() {
    // Adds the driver's error and the page's text at that moment to the message. As the steps
    // below are joined by &&, the first failure ends the chain and `last_problem` tells of that
    // one.
    const auto step = [&](bool done, const std::string& what) {
        if (!done) last_problem = what + ": " + driver->last_error() + "\n" + driver->page_text();
        return done;
    };
    return step(driver->wait_for_text("Connecte-toi pour jouer", kPatience), "no sign-in screen") &&
           step(driver->click_when_ready("//button[contains(., 'Se connecter avec Microsoft')]", kPatience),
                "no sign-in button") &&
           step(driver->wait_for_text(profile_name(), kPatience), "the sign-in did not end") &&
           step(driver->click_when_ready("//button[contains(., 'Continuer')]", kPatience), "no Continuer") &&
           step(driver->click_when_ready("//button[contains(., 'Commencer')]", kPatience), "no Commencer") &&
           step(driver->wait_for_element("//button[contains(@class, 'play-button')]", kPatience),
                "no play button");
}

void JourneyWorld::screenshot(const std::string& name) {
    wait_until(
        [&] {
            auto window = desktop.find_window("Brisel Daredove");
            // A window still blank shows only a few colours; more than 64 means the page has been
            // drawn. If that does not happen within ten seconds the picture is taken all the same,
            // and shows what was there.
            return window && window->viewable && desktop.count_pixels(*window, 0).distinct > 64;
        },
        10s);
    // The web view paints a moment after the page changed.
    std::this_thread::sleep_for(800ms);
    desktop.screenshot(artifact(name));
}

std::string JourneyWorld::profile_name() const {
    return auth.minecraft.profile().value("name", "");
}

std::string JourneyWorld::profile_uuid() const { return kFakeProfileUuid; }

std::string JourneyWorld::browser_log() const {
    return text_of(desktop.home() / "navigateur.log");
}

std::size_t JourneyWorld::browser_log_lines() const {
    const std::string log = browser_log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

std::string JourneyWorld::read_data_file(const std::filesystem::path& relative) const {
    return text_of(paths.root / relative);
}

// Notes the labels as the page changes, so that a label shown only briefly between two polls is
// kept. One list includes the progress texts, the other holds the button's labels alone, for
// wait_for_game_exit. Calling it again empties both lists and disconnects the earlier observer,
// which would otherwise note each change twice. The closing note() takes the labels already on the
// page, since an observer reports only later changes.
void JourneyWorld::record_play_labels() {
    driver->execute(R"(
        window.__seenPlayLabels = [];
        window.__seenButtonLabels = [];
        const note = () => {
            document.querySelectorAll('.play-label, .play-progress').forEach(
                (element) => window.__seenPlayLabels.push(element.textContent));
            document.querySelectorAll('.play-label').forEach(
                (element) => window.__seenButtonLabels.push(element.textContent));
        };
        window.__playObserver?.disconnect();
        window.__playObserver = new MutationObserver(note);
        window.__playObserver.observe(document.body,
            {subtree: true, childList: true, characterData: true});
        note();
        return true;)");
}

std::string JourneyWorld::seen_play_labels() {
    // A page that has recorded nothing, for instance after a reload, gives an empty text.
    const auto seen = driver->execute("return (window.__seenPlayLabels || []).join('\\n');");
    return seen.is_string() ? seen.get<std::string>() : std::string();
}

// Needs three things at once: the game's greeting in its log, the button back at "Jouer", and
// another label seen in between. "Jouer" alone also holds before the launch begins. Call
// record_play_labels before each launch: without it the third condition is not met and the wait
// runs to its limit, and with an old recording it is met too early.
bool JourneyWorld::wait_for_game_exit(std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            if (text_of(paths.game_output_log).find(game_greeting) == std::string::npos) {
                return false;
            }
            const auto label = driver->execute(
                "const label = document.querySelector('.play-label');"
                "return label ? label.textContent : '';");
            // Back to "Jouer" after any other label: the launch began and its game has ended.
            // ("En jeu" shows only when the game outlives the launch's answer to the page.)
            if (!label.is_string() || label.get<std::string>() != "Jouer") return false;
            const auto left = driver->execute(
                "return (window.__seenButtonLabels || []).some((text) => text !== 'Jouer');");
            return left.is_boolean() && left.get<bool>();
        },
        limit);
}

// Compares what the launcher installed with what the fake server holds: the client jar, two
// libraries and the assets of the index. The first difference goes into `last_problem`.
bool JourneyWorld::installed_files_match() {
    const auto client_blob = game.mojang.blobs.at("/v1/objects/client/client.jar");
    const auto client = paths.versions / game.mojang.minecraft / (game.mojang.minecraft + ".jar");
    if (sha1_hex(text_of(client)) != sha1_hex(client_blob)) {
        last_problem = "the client jar is not the published one: " + client.string();
        return false;
    }
    for (const char* library :
         {"com/example/alpha/1.0/alpha-1.0.jar", "org/ow2/asm/asm/9.7/asm-9.7.jar"}) {
        const std::string served = game.mojang.blobs.at(std::string("/maven/") + library);
        if (text_of(paths.libraries / library) != served) {
            last_problem = std::string("library not in place: ") + library;
            return false;
        }
    }
    for (const auto& [name, object] : game.mojang.asset_index["objects"].items()) {
        const std::string hash = object["hash"];
        // Assets are stored under their hash, in a folder named after its first two digits: ab12…
        // lies in objects/ab/ab12….
        const auto file = paths.assets / "objects" / hash.substr(0, 2) / hash;
        if (sha1_hex(text_of(file)) != hash) {
            last_problem = "asset object not in place: " + name;
            return false;
        }
    }
    return true;
}

// The game folder must exist before a crash is asked for, since opening the marker creates no
// folders. Removing a marker that is not there is no error.
void JourneyWorld::make_the_game_crash(bool crash) {
    const auto marker = paths.game / "crash-now";
    if (crash) {
        std::ofstream(marker) << "1\n";
    } else {
        std::filesystem::remove(marker);
    }
}

// Registered before the Mojang fake publishes its files, so this route answers the library.
void JourneyWorld::serve_the_library_that_may_be_corrupted() {
    // The flag is looked up at each request, so corrupting and repairing work without a new route.
    // The corrupted body has the same length as the real one, so a check of the size alone would
    // not notice it.
    game.server.on_get(FakeServer::exact("/maven/" + std::string(corruptible_library)),
                       [bytes = game.mojang.blobs.at("/maven/" + std::string(corruptible_library)),
                        corrupted = library_corrupted_](const httplib::Request&,
                                                        httplib::Response& response) {
                           response.set_content(
                               *corrupted ? std::string(bytes.size(), 'x') : bytes,
                               "application/java-archive");
                       });
}

std::filesystem::path JourneyWorld::corrupt_a_library() {
    *library_corrupted_ = true;
    // The installed copy goes after the flag is set, so a download made because it is gone gets
    // the corrupted bytes.
    const auto installed = paths.libraries / corruptible_library;
    std::filesystem::remove(installed);
    return installed;
}

// Changes only what is served from now on; the file itself returns with the launcher's next
// download.
void JourneyWorld::repair_the_library() { *library_corrupted_ = false; }

void JourneyWorld::take_the_content_server_down() {
    game.content.set_document_status(503);
    game.content.set_signature_status(503);
    // A manifest kept on disk from an earlier start would still be there to use, so it goes too.
    std::filesystem::remove_all(paths.manifest);
}

// Gathers the tokens known at the time of the call, so call it after the sign-in: those issued
// later are not in the list.
std::vector<std::string> JourneyWorld::secrets() const {
    std::vector<std::string> secrets = {auth.minecraft.access_token, auth.xbox.token,
                                        auth.xsts.token};
    // An empty token must stay out, because a search for an empty text succeeds in any file.
    if (const std::string token = auth.microsoft.last_access_token(); !token.empty()) {
        secrets.push_back(token);
    }
    for (const std::string& token : auth.microsoft.issued_refresh_tokens()) {
        secrets.push_back(token);
    }
    return secrets;
}

// Gives each file's name with its content, so a failing test can say where a secret turned up. The
// contents are those at the time of the call.
std::vector<std::pair<std::string, std::string>> JourneyWorld::files_a_secret_must_not_reach()
    const {
    std::vector<std::pair<std::string, std::string>> files = {
        {"game-output.log", text_of(paths.game_output_log)},
        {"daredove.json", text_of(paths.root / "daredove.json")},
        {"quick-play.json", text_of(paths.quick_play_file)},
    };
    // What the launcher wrote on its standard error, through the driver that started it.
    for (const auto& entry : std::filesystem::directory_iterator(desktop.home())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("app-") && name.ends_with(".log")) {
            files.emplace_back(name, text_of(entry.path()));
        }
    }
    return files;
}

}  // namespace daredove::testing
