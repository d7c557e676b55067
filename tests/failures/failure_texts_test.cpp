// What the player reads of each kind of failure, from the component that meets it to the text a
// command answers: one French sentence that says what happened and what to do, the component's own
// words left to the log. Each row drives the real component against a loopback fake.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cerrno>
#include <functional>

#include "auth/auth_fixture.hpp"
#include "failures/component_english.hpp"
#include "auth/bounded_secret_store.hpp"
#include "auth/login_chain.hpp"
#include "auth/secret_service_store.hpp"
#include "auth/sign_in.hpp"
#include "fakes/fake_update_server.hpp"
#include "fakes/scoped_env.hpp"
#include "game/download/http_fetch.hpp"
#include "game/java/ensure_java.hpp"
#include "game/modrinth/search.hpp"
#include "lib/utf8.hpp"
#include "net/failure_text.hpp"
#include "update/self_update.hpp"

namespace daredove {
namespace {

// A page a Wi-Fi portal shows in place of what was asked for.
constexpr const char* kPortalPage = "<html><body>Connecte-toi au Wi-Fi de la gare</body></html>";
constexpr const char* kPortalText =
    "réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être une connexion";

// What the player reads of libsecret's failure of that domain and code.
std::string keyring_read(GQuark domain, int code, const char* text) {
    // The smart pointer frees the error on return, after the message has been built from it.
    // `text` is the component's own wording, which must not come back in the result.
    std::unique_ptr<GError, void (*)(GError*)> error(g_error_new_literal(domain, code, text),
                                                     g_error_free);
    return AuthError::vault(keyring_failure(error.get())).message();
}

// Expected by two rows that reach it differently: a session bus that cannot be reached, and a bus
// on which no such service exists.
constexpr const char* kNoKeyringText =
    "Coffre du système indisponible : aucun trousseau de clés (Secret Service) ne répond sur "
    "cette session. Installe ou démarre GNOME Keyring ou KWallet, puis relance le launcher.";

// A secret store that never answers until it is let go: a locked keyring waiting for its
// password prompt.
class UnansweringStore final : public SecretStore {
  public:
    // Opens the gate even when a test ends without calling let_go() itself.
    ~UnansweringStore() override { let_go(); }
    void let_go() {
        std::lock_guard lock(mutex_);
        // Nothing sets this back to false: once let go, the store answers every later call at
        // once.
        gone_ = true;
        changed_.notify_all();
    }
    std::expected<void, VaultFailure> set_secret(std::string_view, std::string_view) override {
        // The success below is reported only after the release, so a caller with a time limit has
        // given up by then.
        wait();
        return {};
    }
    std::expected<std::string, VaultFailure> get_secret(std::string_view) override {
        wait();
        return std::unexpected(VaultFailure::not_found());
    }
    std::expected<std::string, VaultFailure> get_password(std::string_view name) override {
        // Both ways of reading share one behaviour: wait, then answer that the entry is not found.
        return get_secret(name);
    }
    std::expected<void, VaultFailure> delete_entry(std::string_view) override {
        wait();
        return {};
    }

  private:
    void wait() {
        std::unique_lock lock(mutex_);
        // The condition covers a wake-up without cause, and a release that came before the wait
        // began, which then returns immediately.
        changed_.wait(lock, [this] { return gone_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    // Read and written under mutex_.
    bool gone_ = false;
};

// Starts no process: an update that got past its download would end in "not started", which no row
// expects.
struct NoStart final : InstallerStarter {
    UpdateResult<pid_t> start(const std::vector<std::string>&) override {
        return std::unexpected(std::string("not started"));
    }
};
struct NoExit final : Exiter {
    // Does nothing, so an installation that ran to its end could not stop the test program.
    void exit_after_cleanup(int) override {}
};

// Adds to the sign-in fixture a plain HTTP fake, an update server and a client. The helpers below
// each run one real operation and return what the player would read, which lets the table compare
// plain strings.
class FailureTexts : public testing::AuthFixture {
  protected:
    // An account whose session has ended, with its refresh token kept.
    void keep_ended_account() {
        // An expiry of `now - 10` is already past by the fixture's clock, so the session needs
        // renewal. The assertions in this method return from it alone, and require it to return
        // void.
        Profile profile{testing::kFakeProfileUuid, "Brisel", SkinInfo{"https://t/s", "classic"}, {}};
        ASSERT_TRUE(save_session(vault, Session{profile, "ended-token", now - 10}));
        ASSERT_TRUE(vault.write_vault_secret(refresh_entry_name(profile.uuid), "stored-refresh"));
        // The token has to be both kept in the vault and known to the fake, or the renewal would
        // fail for another reason than the one a row is about.
        fakes.microsoft.accept_refresh_token("stored-refresh");
        // Held until this method returns, so the state is free again when restore_session() is
        // given it.
        auto stored = state.lock();
        upsert_account(*stored, account_ref_of(profile));
        stored->active_account = profile.uuid;
        ASSERT_TRUE(stored.save());
    }

    std::string restore_answer() {
        auto answer = restore_session(services(), state, current);
        // The "(réussi)" mark makes an unexpected success differ from any expected sentence and
        // shows up in the failure output.
        return answer ? "(réussi) " + *answer : answer.error();
    }

    // The renewal of an ended account while the token endpoint answers `reply`.
    std::string restore_answer_after(testing::FakeReply reply) {
        keep_ended_account();
        // Set for this renewal alone and cleared below, since the rows of a table share one set of
        // fakes.
        fakes.microsoft.token_reply.set(std::move(reply));
        std::string answer = restore_answer();
        fakes.microsoft.token_reply.clear();
        return answer;
    }

    std::string update_download_answer(const std::string& url) {
        PendingUpdate pending;
        UpdateRelease release;
        release.version = "0.3.1";
        release.download_url = url;
        release.signature = "c2ln";
        release.settings.http.trusted_certificates = update_server.certificate();
        // The release is put in place by hand, so the download can be tried without an update
        // check first.
        pending.update = release;
        NoStart starter;
        NoExit exiter;
        // The structure is given `pending`, `starter` and `exiter`, which are locals of this
        // method and outlive the call.
        auto answer = install_update_answer(
            {false, false, pending, [](std::string_view) {}, dir / "cache", starter, exiter});
        return answer ? "(réussi)" : answer.error();
    }

    std::string update_check_answer() {
        UpdaterSettings settings;
        settings.endpoints = {update_server.manifest_url()};
        settings.current_version = "0.3.0";
        settings.target = UpdateTarget{"linux", "x86_64", "setup"};
        // The update server presents its own certificate, which no system store knows, so the
        // settings have to name it.
        settings.http.trusted_certificates = update_server.certificate();
        PendingUpdate pending;
        auto answer = check_update_answer({settings, false, pending});
        return answer ? "(réussi) " + *answer : answer.error();
    }

    // No proxy from the developer's environment may divert loopback requests.
    testing::ScopedEnv http_proxy{"http_proxy", std::nullopt};
    // nullopt removes the variable for the life of the fixture. These members come before
    // `client`, so they are in place when it is built and are restored after it is gone.
    testing::ScopedEnv https_proxy{"https_proxy", std::nullopt};
    testing::ScopedEnv all_proxy{"all_proxy", std::nullopt};
    testing::FakeServer server;
    testing::TempDir update_folder;
    // Declared after update_folder because it is built from that folder's path; members are
    // initialised in the order of their declaration.
    testing::FakeUpdateServer update_server{update_folder.path()};
    HttpClient client;
};

// One line of the table: a name for the trace, the operation and the exact sentence it must give.
struct Row {
    const char* name;
    // A function rather than a string, so that the operation runs inside the loop, under its row's
    // trace and captured log.
    std::function<std::string()> read;  // what the player reads
    std::string expected;
};

TEST_F(FailureTexts, EveryKindOfFailureReadsAsAFrenchSentenceThePlayerCanActOn) {
    std::string closed_port;
    {
        // This server lives just long enough to obtain a port. After the block nothing listens
        // there, and a request to the kept address is refused.
        testing::FakeServer gone;
        closed_port = gone.url("/x");
    }
    server.respond_status("/missing", 404, "Not Found");
    server.respond_status("/broken", 500, "Internal Server Error");
    // The path is what the Modrinth row's base address "/v2" becomes once the client adds its
    // search.
    server.serve("/v2/search", kPortalPage, "text/html");
    server.serve(std::string(runtime_index_path), kPortalPage, "text/html");
    // A portal answers 200 with a page of its own, so the status looks like a success and the
    // content has to give it away.
    update_server.answer_manifest(200, kPortalPage);
    update_server.server().respond_status("/setup-0.3.1", 500, "Internal Server Error");
    const auto sent = [this](const std::string& url) {
        auto answer = client.get(url);
        return answer ? "(réussi)" : answer.error().message();
    };

    // The rows run in order and share the fixture, so one that changes a fake's reply or the
    // browser puts it back before it returns. They refer to `closed_port` and `sent` above, which
    // have to outlive the loop.
    const Row rows[] = {
        {"port fermé", [&] { return sent(closed_port); },
         "Erreur réseau : connexion refusée par 127.0.0.1"},
        {"fichier absent (404)", [&] { return sent(server.url("/missing")); },
         "Erreur réseau : 127.0.0.1 a répondu 404 (introuvable), réessaie plus tard"},
        {"serveur en panne (500)", [&] { return sent(server.url("/broken")); },
         "Erreur réseau : 127.0.0.1 a répondu 500 (problème du serveur), réessaie plus tard"},
        {"portail : Modrinth",
         [&] {
             // The client is pointed at the plain fake, whose search path holds the portal's page.
             const modrinth::Client modrinth(client, server.url("/v2"), modrinth::request_timeout);
             auto page = modrinth::search_projects(modrinth, {{"query", "brisel"}});
             return page ? "(réussi)" : page.error().message();
         },
         std::string("Erreur réseau : ") + kPortalText},
        {"portail : Java",
         [&] {
             // The page stands where the index of runtimes is expected.
             FileSystemSync written;
             auto java = ensure_java(dir / "runtimes", "java-runtime-delta", body_fetch(client),
                                     [](const InstallProgress&) {},
                                     JavaSource{server.base_url(), host_platform()}, written);
             return java ? "(réussi)" : java.error().message();
         },
         std::string("Erreur réseau : ") + kPortalText},
        {"portail : connexion (Xbox Live)",
         [&] {
             // The Microsoft tokens are handed over ready-made below, so the portal is met at the
             // Xbox Live step and not before.
             fakes.xbox.reply.set({200, kPortalPage, "text/html"});
             auto session = complete_minecraft_login(services(), {"ms-access", "ms-refresh"});
             fakes.xbox.reply.clear();
             return session ? "(réussi)" : session.error().message();
         },
         std::string("Erreur réseau : ") + kPortalText},
        {"portail : mise à jour", [&] { return update_check_answer(); },
         std::string("Impossible de vérifier les mises à jour du launcher : ") + kPortalText},
        {"téléchargement de la mise à jour (500)",
         [&] { return update_download_answer(update_server.url("/setup-0.3.1")); },
         "Téléchargement de la mise à jour impossible : 127.0.0.1 a répondu 500 (problème du "
         "serveur), réessaie plus tard"},
        {"panne du point de jeton (503)",
         [&] { return restore_answer_after({503, kPortalPage, "text/html"}); },
         "Erreur réseau : 127.0.0.1 a répondu 503 (problème du serveur), réessaie plus tard"},
        {"trop de demandes au point de jeton (429)",
         [&] { return restore_answer_after({429, R"({"error":"temporarily_unavailable"})"}); },
         "Erreur réseau : 127.0.0.1 a répondu 429 (trop de demandes), réessaie dans quelques "
         "minutes"},
        {"jeton de renouvellement épuisé",
         [&] {
             // The order matters: keeping the account makes the fake accept this token, so the
             // revocation has to come second.
             keep_ended_account();
             fakes.microsoft.revoke("stored-refresh");
             return restore_answer();
         },
         "Microsoft a refusé la connexion : la connexion du compte Brisel n'est plus valable. "
         "Reconnecte-toi à ce compte avec « Ajouter un compte »."},
        {"aucun trousseau sur la session",
         [&] {
             // A new temporary folder holds no socket, so the bus address below leads nowhere. It
             // is declared first and thus outlives the variable that names it.
             testing::TempDir home;
             const testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS",
                                             "unix:path=" + (home / "no-bus").string());
             // Made after the address has been changed, so that it cannot reach the developer's
             // own keyring.
             SecretServiceStore store;
             Vault keyring(store);
             auto written = keyring.write_vault_secret("session:u", "secret");
             return written ? "(réussi)" : AuthError::vault(written.error()).message();
         },
         kNoKeyringText},
        {"aucun Secret Service installé",
         [] {
             return keyring_read(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN,
                                 "The name org.freedesktop.secrets was not provided by any "
                                 ".service files");
         },
         kNoKeyringText},
        {"trousseau arrêté pendant l'appel",
         [] {
             return keyring_read(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY,
                                 "Message recipient disconnected from message bus without "
                                 "replying");
         },
         "Coffre du système indisponible : le trousseau de clés s'est arrêté pendant l'opération. "
         "Réessaie ; s'il s'arrête encore, redémarre ta session."},
        {"trousseau verrouillé",
         [] { return keyring_read(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "Cannot store: locked"); },
         "Coffre du système indisponible : le trousseau de clés est verrouillé. Déverrouille-le "
         "avec son mot de passe, puis réessaie."},
        {"trousseau qui attend son mot de passe",
         [] {
             auto waiting = std::make_unique<UnansweringStore>();
             // The store is about to be moved into `bounded`; the object itself stays where it is,
             // so this reference remains good for letting it go later.
             UnansweringStore& held = *waiting;
             // 300 ms keep the test short. The sentence counts in whole seconds, and the row
             // expects "1 s" for this limit, not "0 s".
             BoundedSecretStore bounded(std::move(waiting), std::chrono::milliseconds(300));
             Vault keyring(bounded);
             auto written = keyring.write_vault_secret("session:u", "secret");
             // The write has been given up but the store underneath still waits; it is released
             // before `bounded` and the store go out of scope.
             held.let_go();
             return written ? "(réussi)" : AuthError::vault(written.error()).message();
         },
         "Coffre du système indisponible : le trousseau de clés n'a pas répondu en 1 s : il est "
         "sans doute verrouillé ou attend son mot de passe. Déverrouille-le, puis réessaie."},
        {"aucun navigateur",
         [&] {
             // An English reason, as a desktop would give it, which must stay out of the answer.
             browser.refuse = "Operation not supported";
             auto answer = login(services(), browser, state, current);
             browser.refuse.reset();
             return answer ? "(réussi)" : answer.error();
         },
         "Erreur interne : aucun navigateur ne s'est ouvert pour la connexion. Installe un "
         "navigateur web ou choisis-en un par défaut, puis réessaie."},
        {"erreur d'entrée-sortie du disque",
         [] { return DaredoveError::io(IoFailure::from_errno(EIO)).message(); },
         "Erreur disque : le disque n'a pas pu lire ou écrire des données (il est peut-être abîmé "
         "ou débranché). Vérifie le disque, puis réessaie."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::testing::internal::CaptureStderr();
        // Runs while stderr is captured: the component's own words may be there, and they are
        // shown when the sentence is not the expected one.
        const std::string read = row.read();
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, row.expected) << "logged: " << logged;
        // Independent of the comparison above: it still fails if a row's expected sentence is
        // itself changed to one with English in it.
        EXPECT_EQ(testing::component_english_in(read), "") << read;
    }
}

// A service's text reaches a message and the log cut to a few hundred bytes, on a character's
// boundary: a refusal near the answer's 1 MiB bound keeps its first 300 bytes, never half a
// character.
TEST_F(FailureTexts, AServicesTextIsCutOnACharacterBeforeItReachesAMessage) {
    // "é" is two bytes: a cut at an odd byte would fall inside one.
    const std::string description = "x" + [] {
        // 400,000 times two bytes and the "x" make 800,001 bytes, under the bound of 1,048,576.
        // The "x" puts each "é" at an odd offset: 1, 3, and so on up to the one at 299, which a
        // cut at 300 bytes would split.
        std::string many;
        for (int i = 0; i < 400'000; ++i) many += "é";
        return many;
    }();
    // A 400 with an error object is the shape of a refusal, whose description goes into the
    // player's message.
    fakes.microsoft.token_reply.set(
        {400, nlohmann::json({{"error", "invalid_request"}, {"error_description", description}})
                  .dump()});
    auto tokens = exchange_microsoft_token(
        services(), {{"client_id", "c"}, {"grant_type", "authorization_code"}, {"code", "k"}});
    ASSERT_FALSE(tokens);
    const std::string prefix = "Microsoft a refusé la connexion : ";
    const std::string message = tokens.error().message();
    // Searching backwards from position 0 tests that the message begins with the prefix. It has to
    // hold before the prefix is cut off below, and the output on failure is kept to 200 bytes.
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message.substr(0, 200);
    const std::string shown = message.substr(prefix.size());
    // The cut steps back one byte from 300 to 299, the "x" and 149 whole "é" (1 + 298), and the
    // ellipsis is added after it.
    EXPECT_EQ(shown, description.substr(0, kServiceTextBytes - 1) + "…");
    // Half a character left before the ellipsis would make the text invalid UTF-8.
    EXPECT_TRUE(is_valid_utf8(shown));
}

}  // namespace
}  // namespace daredove
