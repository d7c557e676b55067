/*
 * Pins how a Minecraft profile answer becomes the launcher's profile and how a session is written
 * to text and read back. The parser tests feed JSON literals through answer() and compare fields,
 * while the writing tests compare exact text, so key order is part of the contract. The last test
 * joins both halves: a new profile answer goes into an existing session, which is saved in a vault
 * over an in-memory store and read back from there.
 */
#include "auth/session.hpp"

#include <gtest/gtest.h>

#include "auth/vault.hpp"
#include "fakes/memory_secret_store.hpp"

namespace daredove {
namespace {

nlohmann::json answer(std::string_view text) { return nlohmann::json::parse(text); }

TEST(ParseMinecraftProfile, HyphenatesA32CharacterIdAndKeepsOthers) {
    // Hyphens go in after characters 8, 12, 16 and 20, and letter case is left alone. The other
    // two ids come back unchanged: an id of another length is passed on rather than refused.
    const std::pair<std::string, std::string> cases[] = {
        {"0123456789abcdefABCDEF0123456789", "01234567-89ab-cdef-ABCD-EF0123456789"},
        {"01234567-89ab-cdef-abcd-ef0123456789", "01234567-89ab-cdef-abcd-ef0123456789"},
        {"short", "short"},
    };
    for (const auto& [id, uuid] : cases) {
        nlohmann::json doc = {{"id", id}, {"name", "Steve"}};
        auto profile = parse_minecraft_profile(doc);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->uuid, uuid);
    }
}

TEST(ParseMinecraftProfile, MissingOrMistypedIdOrNameIsHttp200OfTheProfileStep) {
    for (const char* doc : {R"({"id":12,"name":"a"})", R"({"name":"a"})", R"({"id":"a"})",
                            R"({"id":"a","name":null})", "[]"}) {
        auto profile = parse_minecraft_profile(answer(doc));
        ASSERT_FALSE(profile) << doc;
        // The HTTP exchange itself worked, so a body of the wrong shape is reported with status
        // 200 under the profile step's name. An array as the root counts as such a body too.
        EXPECT_EQ(profile.error(), AuthError::http_status("profil Minecraft", 200));
    }
}

TEST(ParseMinecraftProfile, TakesTheFirstActiveSkinAndItsModel) {
    // The state is matched with its case, so the lower-case entry is passed over; the variant is
    // not, so "sLiM" gives "slim". Of the two ACTIVE entries the earlier wins, and its http
    // address comes out as https.
    auto profile = parse_minecraft_profile(answer(R"({"id":"a","name":"b","skins":[
        {"state":"active","url":"http://t/lower","variant":"SLIM"},
        {"state":"ACTIVE","url":"http://t/first","variant":"sLiM"},
        {"state":"ACTIVE","url":"http://t/second","variant":"slim"}]})"));
    ASSERT_TRUE(profile && profile->skin);
    EXPECT_EQ(profile->skin->url, "https://t/first");
    EXPECT_EQ(profile->skin->model, "slim");

    // The variant is pasted in as raw JSON, which lets one loop cover a wrong word, a number and
    // null. They fall back to "classic", and an ACTIVE skin without a url is kept with an empty
    // one.
    for (const char* variant : {R"("slimmer")", "4", "null"}) {
        auto other = parse_minecraft_profile(answer(
            std::string(R"({"id":"a","name":"b","skins":[{"state":"ACTIVE","variant":)") +
            variant + "}]}"));
        ASSERT_TRUE(other && other->skin);
        EXPECT_EQ(other->skin->model, "classic");
        EXPECT_EQ(other->skin->url, "");
    }
    auto none = parse_minecraft_profile(answer(R"({"id":"a","name":"b"})"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->skin);
    EXPECT_EQ(serialize_profile(*none), R"({"uuid":"a","name":"b","skin":null,"capes":[]})");
}

TEST(ParseMinecraftProfile, ListsEveryCapeWithDefaults) {
    // An absent alias gives the name "Cape" while an empty one stays empty, and a missing state
    // means inactive. The entry 7 is not an object, yet it yields a cape made of defaults, so four
    // entries give four capes.
    auto profile = parse_minecraft_profile(answer(R"({"id":"a","name":"b","capes":[
        {"id":"c1","state":"ACTIVE","url":"http://t/c1","alias":"Migrator"},
        {"id":"c2","state":"INACTIVE","url":"https://t/c2"},
        {"id":"c3","alias":""},
        7]})"));
    ASSERT_TRUE(profile);
    const std::vector<CapeInfo> expected = {
        {"c1", "Migrator", "https://t/c1", true},
        {"c2", "Cape", "https://t/c2", false},
        {"c3", "", "", false},
        {"", "Cape", "", false},
    };
    EXPECT_EQ(profile->capes, expected);
}

TEST(HttpsTextureUrl, RewritesOnlyTheFirstOccurrence) {
    EXPECT_EQ(https_texture_url("http://a/b"), "https://a/b");
    EXPECT_EQ(https_texture_url("https://a/b"), "https://a/b");
    EXPECT_EQ(https_texture_url("http://a/?u=http://b"), "https://a/?u=http://b");
}

TEST(SessionJson, WritesInOrderAndReadsBack) {
    Session session{
        .profile = {"u", "Name", SkinInfo{"https://s", "slim"}, {{"c", "Cape", "https://c", true}}},
        .minecraft_token = "tok",
        .expires_at = 1234567890123,
    };
    const std::string text = serialize_session(session);
    EXPECT_EQ(text,
              R"({"profile":{"uuid":"u","name":"Name","skin":{"url":"https://s","model":"slim"},)"
              R"("capes":[{"id":"c","name":"Cape","url":"https://c","active":true}]},)"
              R"("minecraft_token":"tok","expires_at":1234567890123})");
    auto back = deserialize_session(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, session);
    EXPECT_EQ(optional_profile_to_json(std::nullopt), "null");
}

TEST(SessionJson, ReadsLenientlyWhereAllowedAndStrictlyElsewhere) {
    auto lenient = deserialize_session(
        R"({"extra":1,"profile":{"uuid":"u","name":"n","skin":null},"minecraft_token":"t","expires_at":5})");
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->profile.skin);
    EXPECT_TRUE(lenient->profile.capes.empty());

    // One fault per line: expiry missing, negative or fractional, a repeated uuid key, a cape
    // without its name, and text after the document. The repeated key needs a check of its own,
    // since a plain nlohmann parse accepts it.
    for (const char* bad : {
             R"({"profile":{"uuid":"u","name":"n"},"minecraft_token":"t"})",
             R"({"profile":{"uuid":"u","name":"n"},"minecraft_token":"t","expires_at":-1})",
             R"({"profile":{"uuid":"u","name":"n"},"minecraft_token":"t","expires_at":1.5})",
             R"({"profile":{"uuid":"u","uuid":"v","name":"n"},"minecraft_token":"t","expires_at":1})",
             R"({"profile":{"uuid":"u","name":"n","capes":[{"id":"c","url":"u","active":true}]},"minecraft_token":"t","expires_at":1})",
             R"({"profile":{"uuid":"u","name":"n"},"minecraft_token":"t","expires_at":1} x)",
         }) {
        EXPECT_FALSE(deserialize_session(bad)) << bad;
    }
}

TEST(RefreshProfileAndSession, KeepsTokenAndExpirySavesAndReportsVaultFailure) {
    testing::MemorySecretStore store;
    Vault vault(store);
    Session current{.profile = {"u", "Old", std::nullopt, {}}, .minecraft_token = "tok",
                    .expires_at = 99};
    nlohmann::json doc = answer(
        R"({"id":"u","name":"New","skins":[{"state":"ACTIVE","url":"http://s","variant":"classic"}]})");
    auto refreshed = refresh_profile_and_session(vault, current, doc);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->profile.name, "New");
    EXPECT_EQ(refreshed->minecraft_token, "tok");
    EXPECT_EQ(refreshed->expires_at, 99u);
    auto stored = vault.read_vault_secret("session:u");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(deserialize_session(**stored).value(), *refreshed);

    store.set_unavailable("locked");
    auto failed = refresh_profile_and_session(vault, current, doc);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Coffre du système indisponible : locked");

    // The store is still unavailable here, and yet the error is the HTTP status one: the answer is
    // parsed before the vault is touched, so a bad profile cannot replace the saved session.
    auto bad = refresh_profile_and_session(vault, current, answer(R"({"name":"x"})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), AuthError::Kind::HttpStatus);
}

}  // namespace
}  // namespace daredove
