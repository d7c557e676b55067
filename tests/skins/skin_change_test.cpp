/*
 * Runs apply_skin against loopback Minecraft services and a loopback texture host. A change takes
 * the image from a data URL or downloads it, uploads it with the session's token, sends a cape
 * request only when the cape has to change, and records the answered profile in the vault, the
 * store and the current session. The tests fix the requests sent and their order, and what each of
 * those three places holds when a step fails. The last one sets a change against a removal of the
 * same account.
 */
#include "skins/skin_change.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "auth/account_operations.hpp"
#include "crypto/base64.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/fake_auth_services.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/memory_secret_store.hpp"
#include "fakes/skin_png.hpp"
#include "fakes/temp_dir.hpp"
#include "skins/skin_requests.hpp"

namespace daredove {
namespace {

using testing::FakeServer;
using Json = nlohmann::json;

constexpr const char* kUuid = "0123456789abcdef0123456789abcdef";
// The same id in its two spellings: the services answer it without hyphens, while the session, the
// vault entry and the store entry use this one.
constexpr const char* kHyphenated = "01234567-89ab-cdef-0123-456789abcdef";

// The fill tells images apart: 'x' for those sent as data URLs, 't' for the one the texture host
// serves.
std::string png_fill(char fill = 'x') { return testing::skin_png_bytes(fill); }

// A profile with two capes, as the Minecraft services write it.
Json profile_document(const std::string& active_cape) {
    // An `active_cape` that matches neither id, such as "", leaves both capes INACTIVE.
    Json capes = Json::array();
    for (const char* id : {"cape-1", "cape-2"}) {
        capes.push_back({{"id", id},
                         {"state", id == active_cape ? "ACTIVE" : "INACTIVE"},
                         {"url", std::string("http://textures.test/") + id},
                         {"alias", id}});
    }
    return {{"id", kUuid},
            {"name", "Joueur"},
            {"skins", Json::array({{{"state", "ACTIVE"}, {"url", "http://textures.test/old"},
                                    {"variant", "CLASSIC"}}})},
            {"capes", capes}};
}

// The Minecraft services, whose profile wears `active_cape`, and the texture host, on one
// loopback server.
class ProfileFake {
  public:
    explicit ProfileFake(const std::string& active_cape = "cape-1") {
        // The same token as in the session that ApplySkin sets up.
        services.minecraft.access_token = "jeton-secret";
        services.minecraft.set_profile(profile_document(active_cape));
        server.serve("/texture/abc", png_fill('t'), "image/png");
        server.respond_status("/texture/missing", 404);
    }

    // Method and path of every request, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) out.push_back(request.method + " " + request.path);
        return out;
    }

    std::vector<httplib::Request> uploads() const { return services.minecraft.skin_uploads(); }

    // The body never reaches the user: the sentences the tests expect are built from the status
    // alone.
    static testing::FakeReply refusal(int status) { return {status, R"({"error":"non"})"}; }

    testing::FakeAuthServices services;
    // A second name for the server inside `services`, so a route added through either is served by
    // the same one.
    FakeServer& server = services.server;
};

// Starts each test signed in, with cape-1 worn both in the session and in the fake's profile. The
// two must agree, because apply_skin decides on the cape request from what it knows of the capes,
// and the tests then compare with the profile the services answer.
class ApplySkin : public ::testing::Test {
  protected:
    ApplySkin() : state(root.path()), vault(store) {
        endpoints = testing::loopback_endpoints(fake.server.base_url());
        Session session;
        session.profile.uuid = kHyphenated;
        session.profile.name = "Joueur";
        // The old skin is "classic" and `apply` asks for "slim" by default, so a recorded change
        // shows in the model as well as in the address.
        session.profile.skin = SkinInfo{"https://textures.test/old", "classic"};
        session.profile.capes = {CapeInfo{"cape-1", "cape-1", "https://textures.test/cape-1", true},
                                 CapeInfo{"cape-2", "cape-2", "https://textures.test/cape-2", false}};
        session.minecraft_token = "jeton-secret";
        session.expires_at = 1'900'000'000;
        current.replace(session);
    }

    std::expected<Profile, std::string> apply(std::string texture, std::optional<std::string> cape,
                                              std::string model = "slim") {
        // A client per change, as the command makes one: no connection outlives its fake.
        const HttpClient client = skin_http_client(limit);
        return apply_skin(ApplySkinArgs{std::move(texture), std::move(model), std::move(cape)}, current,
                          state, SkinChangeServices{client, endpoints, vault});
    }

    static std::string data_url() { return "data:image/png;base64," + base64_encode(png_fill()); }

    // The fixture adds no account to the store, so a value here means that apply_skin wrote the
    // entry.
    std::optional<std::string> stored_skin_url() {
        const Stored stored = state.snapshot();
        for (const AccountRef& account : stored.accounts) {
            if (account.uuid == kHyphenated) return account.skin_url;
        }
        return std::nullopt;
    }

    // The order of these members matters: `state` is built from `root` and `vault` from `store`.
    // `fake` is ready by the time the constructor's body asks for its address.
    testing::TempDir root;
    LiveStore state;
    testing::MemorySecretStore store;
    Vault vault;
    // Read at each call of `apply`, so a test can shorten it, or redirect `endpoints`, just before
    // the change.
    std::chrono::milliseconds limit = kSkinRequestLimit;
    Endpoints endpoints;
    CurrentSession current;
    ProfileFake fake;
};

TEST_F(ApplySkin, WithoutASessionNothingIsSent) {
    current.replace(std::nullopt);
    // The session is checked before anything else: a valid image and cape still cause no request.
    EXPECT_EQ(testing::failure_of(apply(data_url(), "cape-1")), "Aucun compte connecté.");
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(ApplySkin, UploadsTheImageAsAMultipartFormWithTheBearerToken) {
    const auto profile = apply(data_url(), "cape-1");
    ASSERT_TRUE(profile) << profile.error();

    EXPECT_EQ(fake.calls(), (std::vector<std::string>{"POST /minecraft/profile/skins"}));
    const std::vector<httplib::Request> uploads = fake.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const httplib::Request& upload = uploads[0];
    EXPECT_EQ(upload.get_header_value("Authorization"), "Bearer jeton-secret");
    EXPECT_EQ(upload.get_file_value("variant").content, "slim");
    EXPECT_EQ(upload.get_file_value("file").filename, "skin.png");
    EXPECT_EQ(upload.get_file_value("file").content_type, "image/png");
    EXPECT_EQ(upload.get_file_value("file").content, png_fill());

    // The answer, the current session, the vault and the store all hold the new profile.
    EXPECT_EQ(profile->uuid, kHyphenated);
    ASSERT_TRUE(profile->skin);
    EXPECT_EQ(profile->skin->url, "https://textures.test/new");
    EXPECT_EQ(profile->skin->model, "slim");
    const std::optional<Session> now = current.snapshot();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->profile, *profile);
    EXPECT_EQ(now->minecraft_token, "jeton-secret");
    // The answer replaces the profile only; the token and its expiry are carried over.
    EXPECT_EQ(now->expires_at, 1'900'000'000u);
    const auto saved = vault.read_vault_secret(session_entry_name(kHyphenated));
    // The outer value says that the vault could be read, the inner one that it has the entry.
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(deserialize_session(**saved)->profile, *profile);
    EXPECT_EQ(stored_skin_url(), "https://textures.test/new");
}

// The upload always comes first. After it, no cape wanted means a DELETE, but only if one is worn;
// a wanted cape means a PUT, but only if it is not the one worn already.
TEST_F(ApplySkin, CapeDecisionTable) {
    struct Case {
        std::optional<std::string> cape;
        bool cape_active_before;
        std::vector<std::string> calls;
        std::string active_after;
    };
    const std::string upload = "POST /minecraft/profile/skins";
    const std::string cape_request = "/minecraft/profile/capes/active";
    const Case cases[] = {
        {"cape-1", true, {upload}, "cape-1"},
        {std::nullopt, false, {upload}, ""},
        {std::nullopt, true, {upload, "DELETE " + cape_request}, ""},
        {"cape-2", true, {upload, "PUT " + cape_request}, "cape-2"},
        {"cape-1", false, {upload, "PUT " + cape_request}, "cape-1"},
    };
    for (const Case& c : cases) {
        // The fake has to wear what the session says is worn, because the final check reads the
        // active cape from the answered profile.
        ProfileFake cape_fake(c.cape_active_before ? "cape-1" : "");
        endpoints = testing::loopback_endpoints(cape_fake.server.base_url());
        // The cases are not independent: each starts from the profile the one before it recorded,
        // with only cape-1's flag set anew. The last case, for example, begins with cape-2 still
        // active in the session. Take care when reordering the rows.
        Session session = *current.snapshot();
        session.profile.capes[0].active = c.cape_active_before;
        current.replace(session);

        const auto profile = apply(data_url(), c.cape);
        ASSERT_TRUE(profile) << profile.error();
        EXPECT_EQ(cape_fake.calls(), c.calls) << c.cape.value_or("null");
        const auto active = std::find_if(profile->capes.begin(), profile->capes.end(),
                                         [](const CapeInfo& cape) { return cape.active; });
        EXPECT_EQ(active == profile->capes.end() ? "" : active->id, c.active_after);
        if (c.calls.size() > 1 && c.calls[1].starts_with("PUT")) {
            // Reading `*c.cape` is valid here because the rows with a PUT all name a cape.
            EXPECT_EQ(cape_fake.server.requests()[1].body, R"({"capeId":")" + *c.cape + R"("})");
            EXPECT_EQ(cape_fake.server.requests()[1].header("Content-Type"), "application/json");
            EXPECT_EQ(cape_fake.server.requests()[1].header("Authorization"), "Bearer jeton-secret");
        }
    }
}

TEST_F(ApplySkin, TexturesComeFromTheTextureHostOnly) {
    const auto fetched = apply(fake.server.url("/texture/abc"), "cape-1");
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"GET /texture/abc", "POST /minecraft/profile/skins"}));
    // The downloaded bytes are uploaded unchanged.
    EXPECT_EQ(fake.uploads().at(0).get_file_value("file").content, png_fill('t'));

    const std::string not_a_skin = SkinError::not_a_skin().message();
    // The three sources below are turned down before any request, so the count must not move: a
    // host other than the texture host, a data URL prefix in capitals, since the prefix is matched
    // exactly, and a data URL with no bytes in it.
    const std::size_t before = fake.calls().size();
    EXPECT_EQ(testing::failure_of(apply("http://autre.example/texture/abc", "cape-1")), not_a_skin);
    EXPECT_EQ(
        testing::failure_of(apply("DATA:IMAGE/PNG;BASE64," + base64_encode(png_fill()), "cape-1")),
        not_a_skin);
    EXPECT_EQ(testing::failure_of(apply("data:image/png;base64,", "cape-1")), not_a_skin);
    EXPECT_EQ(fake.calls().size(), before);

    const auto missing = apply(fake.server.url("/texture/missing"), "cape-1");
    ASSERT_FALSE(missing);
    // A bad status from the texture host is reported as a network error that quotes it, not as a
    // refusal by Minecraft.
    EXPECT_TRUE(missing.error().starts_with("Erreur réseau : ")) << missing.error();
    EXPECT_NE(missing.error().find("404"), std::string::npos);
}

TEST_F(ApplySkin, RefusalsLeaveTheLauncherAsItWas) {
    const Session before = *current.snapshot();
    struct Case {
        int status;
        std::string text;
    };
    // 429 has a sentence of its own; 403 goes into the general one, which quotes the status.
    const Case cases[] = {
        {429, "Trop de changements de skin en peu de temps, réessaie dans quelques minutes."},
        {403, "Minecraft a refusé le skin (HTTP 403)."},
    };
    for (const Case& c : cases) {
        fake.services.minecraft.skin_reply.set(ProfileFake::refusal(c.status));
        EXPECT_EQ(testing::failure_of(apply(data_url(), "cape-1")), c.text);
        // Because nothing is recorded on a refusal, the next case can go on with the same fixture.
        EXPECT_EQ(current.snapshot(), before);
        EXPECT_FALSE(stored_skin_url());
        EXPECT_TRUE(store.entries().empty());
    }
}

// The profile the services answer, padded with spaces to `size` bytes.
std::string padded_profile(std::size_t size) {
    std::string body = profile_document("cape-1").dump();
    // `size` must be at least the length of the document: the subtraction is unsigned and would
    // wrap round to a huge count. Spaces at the end keep the JSON valid, so only the size can
    // cause a refusal.
    body.append(size - body.size(), ' ');
    return body;
}

TEST_F(ApplySkin, TheServicesAnswersAreBoundedAtOneMebibyte) {
    constexpr std::size_t kMebibyte = 1024 * 1024;
    const Session before = *current.snapshot();
    // One byte past the bound, then far past it.
    for (std::size_t size : {kMebibyte + 1, std::size_t{8} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        fake.services.minecraft.skin_reply.set({200, padded_profile(size)});
        const auto answer = apply(data_url(), "cape-1");
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().starts_with("Erreur réseau : ")) << answer.error();
        EXPECT_EQ(current.snapshot(), before);
        EXPECT_TRUE(store.entries().empty());
    }
    fake.services.minecraft.skin_reply.set({200, padded_profile(kMebibyte)});
    // The upload's answer is exactly at the bound and the cape's one byte over. Asking for cape-2
    // while cape-1 is worn makes sure that the second request is sent.
    fake.services.minecraft.cape_reply.set({200, padded_profile(kMebibyte + 1)});
    const auto caped = apply(data_url(), "cape-2");
    ASSERT_FALSE(caped);
    EXPECT_TRUE(caped.error().starts_with("Erreur réseau : ")) << caped.error();
    // The upload's answer, at the bound, was taken.
    EXPECT_TRUE(vault.read_vault_secret(session_entry_name(kHyphenated)).value().has_value());
}

// The two requests are not one transaction: once the upload has succeeded the skin really has
// changed, so it is recorded even though the call as a whole returns the cape's error.
TEST_F(ApplySkin, ACapeFailureAfterTheUploadStillRecordsTheNewSkin) {
    fake.services.minecraft.cape_reply.set(ProfileFake::refusal(403));
    EXPECT_EQ(testing::failure_of(apply(data_url(), "cape-2")),
              "Minecraft a refusé le skin (HTTP 403).");

    // The upload's answer is what the profile now is: new skin, the old cape.
    const std::optional<Session> now = current.snapshot();
    ASSERT_TRUE(now && now->profile.skin);
    EXPECT_EQ(now->profile.skin->url, "https://textures.test/new");
    EXPECT_TRUE(now->profile.capes[0].active);
    EXPECT_EQ(stored_skin_url(), "https://textures.test/new");
    EXPECT_TRUE(vault.read_vault_secret(session_entry_name(kHyphenated)).value().has_value());
}

TEST_F(ApplySkin, AStoreThatCannotBeSavedLeavesTheSessionAsItWas) {
    // A folder with something in it at the store's file name: no file can be put in its place, so
    // the save fails.
    std::filesystem::create_directories(root.path() / "daredove.json" / "occupé");
    const Session before = *current.snapshot();
    const auto answer = apply(data_url(), "cape-1");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Impossible d'enregistrer les réglages : ")) << answer.error();
    // The session is replaced only once the store has been saved, which is why it alone keeps the
    // old profile.
    EXPECT_EQ(current.snapshot(), before);
    // The vault and the store in memory already hold the new profile.
    EXPECT_TRUE(vault.read_vault_secret(session_entry_name(kHyphenated)).value().has_value());
    EXPECT_EQ(stored_skin_url(), "https://textures.test/new");
}

TEST_F(ApplySkin, AStalledServiceReleasesTheSessionWithinTheLimit) {
    FakeServer stalled;
    // The answer starts and then stalls, so the limit has to cover the whole reply, not just the
    // connection.
    stalled.serve_stalled("/texture/slow", "\x89PNG", 1000);
    limit = std::chrono::milliseconds(300);
    // Only the texture host moves to the stalled server; without this its address would be turned
    // down as a foreign one before any download.
    endpoints.mojang_textures = stalled.base_url();

    std::expected<Profile, std::string> answer;
    std::thread change([&] { answer = apply(stalled.url("/texture/slow"), "cape-1"); });
    change.join();
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Erreur réseau : ")) << answer.error();
    // Taking a snapshot needs the session's lock, so this line would hang if the change still held
    // it.
    EXPECT_TRUE(current.snapshot().has_value());  // the lock is free again
}

// A removal of the account asked for during its skin change runs after the change: the change
// cannot write back the session and the store entry of the account the removal forgot.
TEST_F(ApplySkin, ARemovalDuringAChangeOfTheSameAccountRunsAfterIt) {
    {
        // The block ends the hold on the store before the threads start, since both the change and
        // the removal need it. The account goes into the store and the vault first, so that the
        // empty checks at the end prove a removal.
        auto stored = state.lock();
        upsert_account(*stored, account_ref_of(current.snapshot()->profile));
        ASSERT_TRUE(stored.save());
    }
    ASSERT_TRUE(save_session(vault, *current.snapshot()));
    // The texture is answered once the test lets it go.
    std::mutex gate;
    // `gate` guards both flags. `fetching` tells the test that the change is in the middle of its
    // download; `released` lets the server answer.
    std::condition_variable gate_changed;
    bool fetching = false;
    bool released = false;
    fake.server.on_get(FakeServer::exact("/texture/held"),
                       [&](const httplib::Request&, httplib::Response& response) {
                           std::unique_lock lock(gate);
                           fetching = true;
                           gate_changed.notify_all();
                           // The wait gives up the mutex, which is what allows the test to lock it
                           // and set `released`.
                           gate_changed.wait(lock, [&] { return released; });
                           response.set_content(png_fill('t'), "image/png");
                       });

    std::expected<Profile, std::string> changed;
    std::thread changing([&] { changed = apply(fake.server.url("/texture/held"), "cape-1"); });
    {
        std::unique_lock lock(gate);
        // The removal must not start before the change is under way, or it could run first and the
        // test would prove nothing.
        gate_changed.wait(lock, [&] { return fetching; });
    }
    AuthServices auth{endpoints, vault};
    CommandAnswer removed;
    std::thread removing([&] { removed = remove_account(auth, state, current, kHyphenated); });
    // The removal waits for its turn (or, were it not made to, has already forgotten the account).
    while (current.account_turn().waiting() == 0 && !state.snapshot().accounts.empty()) {
        std::this_thread::yield();
    }
    {
        std::lock_guard lock(gate);
        // Set only now that the removal is queued, so the change finishes with the removal right
        // behind it.
        released = true;
        gate_changed.notify_all();
    }
    changing.join();
    removing.join();

    // Both succeed: the change is not cancelled, its result is just forgotten afterwards. Had the
    // change written last, the vault, the store or the session would still hold the account.
    ASSERT_TRUE(changed) << changed.error();
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(*removed, "null");
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(state.snapshot().accounts.empty());
    EXPECT_FALSE(state.snapshot().active_account);
    EXPECT_FALSE(current.snapshot());
}

}  // namespace
}  // namespace daredove
