/*
 * Runs the Modrinth client against a fake API on the loopback address. A test registers an answer
 * for a method and path, calls the function, then checks the result and often the requests the
 * fake recorded. Registering the same path again replaces its answer, while recorded calls add up
 * within a test, so the indexes into them follow the order of the calls. Together the tests cover
 * address building, id checks, version lookups, search and the JSON of the project page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/failure_of.hpp"
#include "fakes/fake_modrinth.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "game/modrinth/project.hpp"
#include "game/modrinth/search.hpp"
#include "game/modrinth/versions.hpp"

namespace daredove::modrinth {
namespace {

using testing::FakeModrinth;

constexpr const char* site = "https://modrinth.example/";

// GoogleTest builds a new fixture for each test, so answers and recorded calls do not carry over.
// Members are initialised in the order they are declared: `http` needs `endpoints`, and `client`
// needs both `http` and `fake`.
struct ModrinthTest : ::testing::Test {
    FakeModrinth fake;
    // The client gets the fake's address separately; the tests read these endpoints back only for
    // the expected User-Agent.
    Endpoints endpoints = testing::loopback_endpoints("http://127.0.0.1:1");
    HttpClient http = http_client(endpoints);
    Client client{http, fake.api(), std::chrono::milliseconds(2000)};
};

// `extra` is pasted in as raw JSON members after a comma, so it must hold at least one member and
// no comma at either end. Passing it replaces the default author and downloads together, which is
// how a hit without an author is made.
std::string hit(const std::string& id,
                const std::string& extra = R"("author":"Ann","downloads":5)") {
    return R"({"project_id":")" + id + R"(","slug":"s-)" + id +
           R"(","title":"T","description":"D",)" + extra + "}";
}

TEST_F(ModrinthTest, AddressesAreFormEncodedAndIdsChecked) {
    // Form encoding turns a space into a plus, a real plus into %2B, and other characters into
    // their UTF-8 bytes, so é gives %C3%A9.
    EXPECT_EQ(
        modrinth_url("https://api.example/v2", "search", {{"query", "a b+c"}, {"x", "[\"é\"]"}}),
        "https://api.example/v2/search?query=a+b%2Bc&x=%5B%22%C3%A9%22%5D");
    EXPECT_EQ(testing::failure_of(modrinth_url("not a url", "search", {{"a", "b"}})).kind(),
              DaredoveError::Kind::InvalidVersion);
    // The length of 3 given for the last entry keeps its NUL byte, at which a plain literal would
    // end. The 65 letters are one more than the longest id accepted below.
    for (const std::string& id :
         std::vector<std::string>{"", ".", "..", ".hidden", "a/b", "a b", "é", std::string(65, 'a'),
                                  std::string("a\0b", 3)}) {
        EXPECT_FALSE(is_modrinth_id(id)) << id;
    }
    for (const std::string& id :
         std::vector<std::string>{"AABBcc09", "a.b_c-d", std::string(64, 'z')}) {
        EXPECT_TRUE(is_modrinth_id(id)) << id;
    }
    EXPECT_EQ(testing::failure_of(checked_id("", "projet")).message(),
              "Données de version invalides : projet Modrinth «  ».");
}

TEST_F(ModrinthTest, VersionRequestsFollowTheConventions) {
    // The version asked for below holds a quote, which has to be escaped as JSON before the form
    // encoding: it reaches the address as %5C%22, a backslash and a quote.
    fake.answer(
        "GET", "project/sodium/version",
        "[" + testing::version_json("AANobbMI", "0.6", "release", {{"s.jar", "u", "ab"}}) + "]");
    auto versions = list_project_versions(client, "sodium", "1.21\"4");
    ASSERT_TRUE(versions) << versions.error().message();
    ASSERT_EQ(versions->size(), 1u);
    EXPECT_EQ((*versions)[0].files[0].hashes.at("sha512"), "ab");
    // Members that are not known are skipped even when nested, and a missing dependency list reads
    // as empty. A hash given twice is accepted, unlike a field repeated inside one version.
    fake.answer("POST", "version_files", R"({"h1":{"project_id":"A","version_number":"1",
        "version_type":"beta","files":[],"extra":{"n":[1,{"d":2}]}},
        "h1":{"project_id":"B","version_number":"2","version_type":"release","files":[]}})");
    // With no hashes the request is still sent, with an empty list.
    auto known = lookup_versions_by_hash(client, {});
    ASSERT_TRUE(known) << known.error().message();
    EXPECT_EQ(known->at("h1").project_id, "B");  // the later entry wins
    EXPECT_TRUE(known->at("h1").dependencies.empty());
    // An empty object means that no update was found, which is a success.
    fake.answer("POST", "version_files/update", "{}");
    ASSERT_TRUE(lookup_updates_by_hash(client, {"h1", "h2"}, "1.21.4"));

    EXPECT_EQ(fake.api_calls(),
              (std::vector<std::string>{
                  "GET /v2/project/sodium/version?loaders=%5B%22fabric%22%5D&game_versions="
                  "%5B%221.21%5C%224%22%5D",
                  "POST /v2/version_files", "POST /v2/version_files/update"}));
    const auto requests = fake.requests();
    EXPECT_EQ(requests[1].body, R"({"hashes":[],"algorithm":"sha512"})");
    EXPECT_EQ(requests[2].body,
              R"({"hashes":["h1","h2"],"algorithm":"sha512","loaders":["fabric"],)"
              R"("game_versions":["1.21.4"]})");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), launcher_user_agent(endpoints));
}

TEST_F(ModrinthTest, FaultyAnswersAreNetworkFailures) {
    const std::string file =
        R"({"url":"u","filename":"f.jar","hashes":{},"primary":true,"size":1})";
    // Each row has a single fault: a null dependency list, a file without `primary`, text after
    // the document, a repeated field, and lastly a sound body sent with status 404.
    const std::vector<std::pair<std::string, int>> answers = {
        {R"({"project_id":"A","version_number":"1","version_type":"r","files":[],"dependencies":null})",
         200},
        {R"({"project_id":"A","version_number":"1","version_type":"r","files":[{"url":"u","filename":"f","hashes":{},"size":1}]})",
         200},
        {R"({"project_id":"A","version_number":"1","version_type":"r","files":[]} x)", 200},
        {R"({"project_id":"A","project_id":"A","version_number":"1","version_type":"r","files":[]})",
         200},
        {R"({"project_id":"A","version_number":"1","version_type":"r","files":[)" + file + "]}",
         404},
    };
    for (const auto& [body, status] : answers) {
        fake.answer("GET", "version/v1", body, status);
        auto version = get_version(client, "v1");
        ASSERT_FALSE(version) << body;
        EXPECT_EQ(version.error().kind(), DaredoveError::Kind::Network) << body;
    }
    // Inside a dependency, a null project and an absent version both read as no value, although a
    // null in place of the whole list is refused above.
    fake.answer("GET", "version/v1",
                R"({"project_id":"A","version_number":"1","version_type":"r","files":[],)"
                R"("dependencies":[{"project_id":null,"dependency_type":"required"}]})");
    auto version = get_version(client, "v1");
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->dependencies[0].project_id || version->dependencies[0].version_id);
    EXPECT_EQ(testing::failure_of(get_version(client, "..")).kind(),
              DaredoveError::Kind::InvalidVersion);
}

TEST_F(ModrinthTest, SearchSendsTheFacetsAndTheTrimmedQuery) {
    fake.answer(
        "GET", "search",
        R"({"hits":[)" + hit("a", R"("author":"Ann","icon_url":null,"downloads":5)") + "," +
            hit("b", R"("author":"Bob","icon_url":"https://i.example/b.png","downloads":7)") +
            R"(],"total_hits":42,"offset":0})");
    // The query is only blanks, one of them the ideographic space U+3000, so it is trimmed to
    // nothing. An empty query sorts by downloads, any other by relevance.
    auto answer = search_modrinth(client, "1.21.4", "  \u3000 ", 0);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(
        *answer,
        R"({"hits":[{"projectId":"a","slug":"s-a","title":"T","description":"D","author":"Ann",)"
        R"("iconUrl":null,"downloads":5},{"projectId":"b","slug":"s-b","title":"T",)"
        R"("description":"D","author":"Bob","iconUrl":"https://i.example/b.png","downloads":7}],)"
        R"("totalHits":42})");
    // The offset is the largest 32-bit unsigned number and must reach the address unchanged,
    // neither wrapped nor multiplied by the page size.
    ASSERT_TRUE(search_modrinth(client, "1.21\"4", " mini map ", 4294967295u));
    // Modrinth joins the outer lists with "and" and the entries within one with "or": Fabric mods
    // for this game version that run on the client and do not require the server.
    const std::string facets =
        "%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Afabric%22%5D%2C%5B%22versions%3A"
        "1.21.4%22%5D%2C%5B%22client_side%3Arequired%22%2C%22client_side%3Aoptional%22%5D%2C%5B%22"
        "server_side%3Aoptional%22%2C%22server_side%3Aunsupported%22%5D%5D";
    const auto calls = fake.api_calls();
    EXPECT_EQ(calls[0],
              "GET /v2/search?query=&facets=" + facets + "&index=downloads&limit=20&offset=0");
    EXPECT_NE(calls[1].find("query=mini+map&"), std::string::npos);
    EXPECT_NE(calls[1].find("versions%3A1.21%5C%224%22"), std::string::npos);
    EXPECT_NE(calls[1].find("&index=relevance&limit=20&offset=4294967295"), std::string::npos);

    // One hit without its author fails the whole search rather than being left out.
    fake.answer("GET", "search",
                R"({"hits":[)" + hit("a", R"("downloads":5)") + R"(],"total_hits":1})");
    EXPECT_EQ(testing::failure_of(search_modrinth(client, "1.21.4", "", 0)).kind(),
              DaredoveError::Kind::Network);
    // The total is passed on as received, even when the page has no hits.
    fake.answer("GET", "search", R"({"hits":[],"total_hits":3})");
    EXPECT_EQ(search_modrinth(client, "1.21.4", "", 0), R"({"hits":[],"totalHits":3})");
}

// The gallery is out of order on purpose, and its last image has neither `featured` nor
// `ordering`. The `author` here must not reach the page.
constexpr const char* project_body =
    R"({"id":"P1","slug":"abc","title":"Abc","description":"Short","body":"**hi** <img src=x onerror=alert(1)>",
        "icon_url":"https://i.example/p.png","author":"ignored","downloads":12,
        "license":{"id":"LicenseRef-All-Rights-Reserved","name":""},"updated":"2024-03-05T10:00:00Z",
        "source_url":"https://src.example","issues_url":null,
        "gallery":[{"url":"u1","featured":false,"ordering":0},{"url":"u2","featured":true,"ordering":5},
                   {"url":"u3","featured":true,"ordering":-1,"title":"t3","raw_url":"r3"},{"url":"u4"}]})";

Result<Manifest> catalogue_with(std::vector<Mod> mods) {
    Manifest manifest;
    manifest.mods = std::move(mods);
    return manifest;
}

TEST_F(ModrinthTest, ProjectPageSortsTheGalleryAndLooksTheAuthorUp) {
    fake.answer("GET", "project/abc", project_body);
    // The author shown is the one of this search hit, "Real", not the one in the project's own
    // answer.
    fake.answer(
        "GET", "search",
        R"({"hits":[)" + hit("P1", R"("author":"Real","downloads":1)") + R"(],"total_hits":1})");
    auto page = modrinth_project(client, "abc", site, [] { return catalogue_with({}); });
    ASSERT_TRUE(page) << page.error().message();
    // Featured images come first, each group by rising `ordering`: u3 at -1, u2 at 5, then u1, and
    // u4 which gives neither. The handler on the image is gone from the HTML.
    EXPECT_EQ(
        *page,
        R"({"id":"P1","slug":"abc","title":"Abc","description":"Short","descriptionHtml":)"
        R"("<p><strong>hi</strong> <img src=\"https://modrinth.example/x\" loading=\"lazy\"></p>\n",)"
        R"("iconUrl":"https://i.example/p.png","author":"Real","downloads":12,)"
        R"("license":{"id":"LicenseRef-All-Rights-Reserved","name":""},"updated":"2024-03-05T10:00:00Z",)"
        R"("sourceUrl":"https://src.example","issuesUrl":null,"wikiUrl":null,"discordUrl":null,)"
        R"("gallery":[{"url":"u3","rawUrl":"r3","title":"t3"},{"url":"u2","rawUrl":null,"title":null},)"
        R"({"url":"u1","rawUrl":null,"title":null},{"url":"u4","rawUrl":null,"title":null}]})");
    // The author is looked up by the project's id, P1, although the page was asked for by slug.
    EXPECT_EQ(fake.api_calls().back(), "GET /v2/search?facets=%5B%5B%22project_id%3AP1%22%5D%5D");
}

TEST_F(ModrinthTest, ProjectPageSurvivesAMissingAuthorAndCatalogue) {
    fake.answer(
        "GET", "project/abc",
        R"({"id":"P1","slug":"abc","title":"A","description":"","downloads":0,"updated":"u"})");
    // Neither a failed author search nor an unavailable catalogue fails the page: the author
    // becomes null and Modrinth's own description is kept.
    fake.answer("GET", "search", "", 500);
    auto page = modrinth_project(client, "abc", site, [] {
        return Result<Manifest>(fail(DaredoveError::manifest_unavailable()));
    });
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_NE(page->find(R"("descriptionHtml":"","iconUrl":null,"author":null)"),
              std::string::npos);
    EXPECT_NE(page->find(R"("license":null)"), std::string::npos);
    EXPECT_NE(page->find(R"("gallery":[])"), std::string::npos);

    // Without `downloads` the answer is refused, whereas a missing license or gallery has a
    // fallback.
    fake.answer("GET", "project/abc",
                R"({"id":"P1","slug":"abc","title":"A","description":"","updated":"u"})");
    EXPECT_EQ(testing::failure_of(
                  modrinth_project(client, "abc", site, [] { return catalogue_with({}); }))
                  .kind(),
              DaredoveError::Kind::Network);
    // The count taken here shows that refused ids send no request. The last one is 64 characters
    // long, so its slash is what rules it out.
    const auto before = fake.api_calls().size();
    for (const std::string& text :
         std::vector<std::string>{"", ".abc", "a/b", "a b", "é", std::string(63, '_') + "/"}) {
        EXPECT_EQ(modrinth_project(client, text, site, [] { return catalogue_with({}); })
                      .error()
                      .message(),
                  "Données de version invalides : projet Modrinth « " + text + " ».");
    }
    EXPECT_EQ(fake.api_calls().size(), before);
}

TEST_F(ModrinthTest, AProjectModrinthDoesNotHaveIsNoPageAndOtherStatusesFail) {
    fake.answer("GET", "project/gone", R"({"error":"not_found"})", 404);
    auto page = modrinth_project(client, "gone", site, [] { return catalogue_with({}); });
    ASSERT_TRUE(page) << page.error().message();
    // A 404 is a success holding the JSON text null, so a caller can tell a project that does not
    // exist from a failed request.
    EXPECT_EQ(*page, "null");
    fake.answer("GET", "project/down", "", 503);
    auto down = modrinth_project(client, "down", site, [] { return catalogue_with({}); });
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().message(),
              "Erreur réseau : 127.0.0.1 a répondu 503 (problème du serveur), réessaie plus tard");
}

TEST_F(ModrinthTest, CatalogueDescriptionReplacesModrinthsBySlugOnly) {
    fake.answer("GET", "project/abc", project_body);
    // An absent `body` and an empty one differ: the first leaves Modrinth's description in place,
    // the second replaces it with nothing.
    auto mod = [](std::string id, std::optional<std::string> body) {
        Mod entry;
        entry.id = std::move(id);
        entry.body = std::move(body);
        return entry;
    };
    auto html_of = [&](std::vector<Mod> mods) {
        auto page = modrinth_project(client, "abc", site, [&] { return catalogue_with(mods); });
        // 19 is the length of the marker searched for, so the cut starts just after the opening
        // quote. The text stays escaped as JSON, which is why the expected values are raw strings.
        const auto start = page->find(R"("descriptionHtml":")") + 19;
        return page->substr(start, page->find(R"(","iconUrl")") - start);
    };
    // Only an exact slug matches: the entry named after the project's id and the one in capitals
    // are passed over.
    EXPECT_EQ(html_of({mod("P1", "# id"), mod("ABC", "# case"), mod("abc", "*ours*")}),
              R"(<p><em>ours</em></p>\n)");
    EXPECT_EQ(html_of({mod("abc", "")}), "");
    // The first entry with the slug decides, so its missing body is not made up for by the later
    // one.
    EXPECT_EQ(
        html_of({mod("abc", std::nullopt), mod("abc", "*later*")}),
        R"(<p><strong>hi</strong> <img src=\"https://modrinth.example/x\" loading=\"lazy\"></p>\n)");
}

}  // namespace
}  // namespace daredove::modrinth
