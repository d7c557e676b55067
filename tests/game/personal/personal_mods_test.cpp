/*
 * Exercises listing, installing and updating personal mods against a fake Modrinth on the loopback
 * and a temporary folder. A test builds small jars, registers the answers the fake should give for
 * their SHA-512 digests and projects, runs one operation, then checks the result, the folder and
 * often the number of requests made. Those counts matter as much as the files: they show that
 * refusals come before downloads and that projects are not asked for twice. The update tests also
 * keep a list of disabled file names beside the folder, because a jar that changes name must stay
 * switched off.
 */
#include "game/personal/personal_mods.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/digest.hpp"
#include "fakes/failure_of.hpp"
#include "fakes/fake_modrinth.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"
#include "game/mods/jar_inspection.hpp"
#include "game/personal/modrinth_install.hpp"
#include "game/personal/personal_update.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;
using testing::FakeDependency;
using testing::FakeFile;
using testing::FakeModrinth;
using testing::version_json;

// An empty minecraft or name leaves its key out of the metadata, which is how a test gets a jar
// without a declared game version, or one listed under its id. The arguments are pasted into the
// JSON unescaped, so they must not contain quotes or backslashes.
std::string fabric_jar(const std::string& id, const std::string& minecraft,
                       const std::string& name = "") {
    std::string metadata = R"({"id":")" + id + R"(","version":"1.0")";
    if (!name.empty()) metadata += R"(,"name":")" + name + R"(")";
    if (!minecraft.empty()) metadata += R"(,"depends":{"minecraft":")" + minecraft + R"("})";
    metadata += "}";
    const auto bytes = testing::make_zip({{"fabric.mod.json", metadata}});
    return std::string(bytes.begin(), bytes.end());
}

std::string forge_jar() {
    const auto bytes = testing::make_zip({{"META-INF/mods.toml", "modLoader=\"javafml\""}});
    return std::string(bytes.begin(), bytes.end());
}

// Creates the parent first, because the fixture only names the mods folder and does not make it. A
// test that writes no jar therefore starts with the folder absent.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Members are built in the order they are declared, and later ones use earlier ones: http is made
// from endpoints, client from http and fake, folder from temp. Moving one above what it needs
// would read an object that does not exist yet.
struct PersonalModsTest : ::testing::Test {
    FakeModrinth fake;
    Endpoints endpoints = testing::loopback_endpoints("http://127.0.0.1:1");
    HttpClient http = http_client(endpoints);
    modrinth::Client client{http, fake.api(), std::chrono::milliseconds(2000)};
    testing::TempDir temp;
    fs::path folder = temp / "personal-mods";

    // By default no digest is known, so jars already in the folder belong to no project. A test
    // that needs some of them identified registers its own answer over this one.
    PersonalModsTest() { fake.answer("POST", "version_files", "{}"); }

    // A jar published on the fake: its version answers, its file is served.
    std::string publish(const std::string& project, const std::string& filename,
                        const std::string& bytes, const std::vector<FakeDependency>& needs = {},
                        const std::string& type = "release") {
        // The name served and the name declared are the same here, and the digest and size are the
        // true ones. Tests that need a mismatch, such as a wrong size or two projects sharing a
        // file name, call version_json directly instead.
        const std::string url = fake.serve_file(filename, bytes);
        return version_json(project, "2.0", type,
                            {{filename, url, sha512_hex(bytes), true, bytes.size()}}, needs);
    }
    void versions_of(const std::string& project, const std::vector<std::string>& versions) {
        std::string list = "[";
        // The list already holds "[", so a size above 1 means a version has been added and a comma
        // is due. No versions gives "[]", a project that exists but has nothing to install.
        for (const auto& version : versions) list += (list.size() > 1 ? "," : "") + version;
        fake.answer("GET", "project/" + project + "/version", list + "]");
    }
    std::string list(std::vector<std::string> disabled, std::string* printed = nullptr) {
        std::ostringstream log;
        auto mods = list_personal_mods(client, folder, disabled, "1.21.4", log);
        if (printed) *printed = log.str();
        return personal_mods_json(mods);
    }
};

TEST_F(PersonalModsTest, ListingJudgesEachJarAndAsksModrinthTwiceAtMost) {
    const std::string ok = fabric_jar("okmod", ">=1.21");
    const std::string old = fabric_jar("oldmod", "1.20.1", "Old Mod");
    write(folder / "a-ok.jar", ok);
    write(folder / "b-old.jar", old);
    write(folder / "c-old-too.jar", fabric_jar("other", "~1.19"));
    write(folder / "Example.jar", forge_jar());
    write(folder / "broken.jar", "not a zip");
    // Same bytes as a-ok.jar, hence the same digest: the single entry for it in the answer below
    // has to identify both files, and both are expected with the project OKP.
    write(folder / "copy.jar", ok);
    fake.answer("POST", "version_files",
                R"({")" + sha512_hex(ok) + R"(":)" + version_json("OKP", "1", "release", {}) + "}");
    // Only the 1.20.1 jar has an entry here. That is what separates the two outdated jars in the
    // listing: b-old.jar becomes "update" with 3.1, while c-old-too.jar stays "outdated".
    fake.answer(
        "POST", "version_files/update",
        R"({")" + sha512_hex(old) + R"(":)" + version_json("OLDP", "3.1", "release", {}) + "}");

    std::string printed;
    // The second name differs from a-ok.jar in case alone, and that jar is still expected as
    // enabled: switches are matched by exact name.
    const std::string answer = list({"b-old.jar", "A-OK.JAR"}, &printed);
    // broken.jar is missing from the answer without an error or a printed line. The order is by
    // byte value, so the capital E of Example.jar comes before the lowercase names. The Forge jar
    // takes its name from the file and is marked as having the wrong loader.
    EXPECT_EQ(
        answer,
        R"([{"id":"Example.jar","name":"Example","version":null,"filename":"Example.jar",)"
        R"("source":null,"projectId":null,"enabled":true,"status":{"kind":"loader","loader":"Forge"}},)"
        R"({"id":"a-ok.jar","name":"okmod","version":"1.0","filename":"a-ok.jar","source":null,)"
        R"("projectId":"OKP","enabled":true,"status":{"kind":"ok"}},)"
        R"({"id":"b-old.jar","name":"Old Mod","version":"1.0","filename":"b-old.jar","source":null,)"
        R"("projectId":null,"enabled":false,"status":{"kind":"update","builtFor":"1.20.1","version":"3.1"}},)"
        R"({"id":"c-old-too.jar","name":"other","version":"1.0","filename":"c-old-too.jar",)"
        R"("source":null,"projectId":null,"enabled":true,"status":{"kind":"outdated","builtFor":"1.19"}},)"
        R"({"id":"copy.jar","name":"okmod","version":"1.0","filename":"copy.jar","source":null,)"
        R"("projectId":"OKP","enabled":true,"status":{"kind":"ok"}}])");
    EXPECT_EQ(printed, "");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The text searched for ends with a comma and an opening quote, so it matches only if another
    // digest follows the one of b-old.jar. Both outdated jars thus travel in one request instead
    // of one each.
    EXPECT_NE(requests[1].body.find(R"("hashes":[")" + sha512_hex(old) + R"(",")"),
              std::string::npos);
}

TEST_F(PersonalModsTest, ListingAnswersWhenModrinthIsDown) {
    std::string printed;
    // The folder does not exist yet, and that counts as an empty list, not a failure. The
    // identification request is still sent, but with nothing outdated there is no second request
    // for updates.
    EXPECT_EQ(list({}, &printed), "[]");
    EXPECT_EQ(fake.api_calls(), std::vector<std::string>{"POST /v2/version_files"});

    write(folder / "old.jar", fabric_jar("oldmod", "1.20.1"));
    fake.go_down();
    const std::string answer = list({}, &printed);
    // The status comes from the jar's own metadata, so it survives the outage. What is lost is the
    // project id and the possible update, and each of the two failed requests leaves its own line
    // in the log.
    EXPECT_NE(
        answer.find(
            R"("projectId":null,"enabled":true,"status":{"kind":"outdated","builtFor":"1.20.1"})"),
        std::string::npos);
    EXPECT_EQ(
        printed,
        "[mods] Modrinth injoignable pour identifier les mods : Erreur réseau : 127.0.0.1 a "
        "répondu 503 (problème du serveur), réessaie plus tard\n"
        "[mods] Modrinth injoignable pour les mises à jour : Erreur réseau : 127.0.0.1 a répondu "
        "503 (problème du serveur), réessaie plus tard\n");
}

TEST_F(PersonalModsTest, DigestsAreReadPieceByPieceAndMissingFilesFail) {
    write(temp / "empty", "");
    EXPECT_EQ(file_sha512_hex(temp / "empty"), sha512_hex(""));
    EXPECT_EQ(testing::failure_of(file_sha512_hex(temp / "missing")).kind(),
              DaredoveError::Kind::Io);
    // A directory can exist and still not be readable as a file, so it must end as an Io failure
    // too and not as the digest of empty content.
    EXPECT_EQ(testing::failure_of(file_sha512_hex(temp.path())).kind(), DaredoveError::Kind::Io);
}

TEST_F(PersonalModsTest, InstallFollowsRequiredDependenciesOnce) {
    // A needs B and the library L; B needs A back and L; L's only pinned by version.
    const std::string a = fabric_jar("a", ""), b = fabric_jar("b", ""), l = fabric_jar("l", "");
    // The beta comes first in the answer, yet a.jar is expected: a release is preferred to an
    // earlier entry of another type. The optional OPT has no answer registered on the fake and its
    // file does not appear in the result.
    versions_of("A",
                {publish("A", "beta-a.jar", fabric_jar("x", ""), {}, "beta"),
                 publish("A", "a.jar", a, {{"B", ""}, {"", "lib-v1"}, {"OPT", "", "optional"}})});
    // The last dependency names neither a project nor a version. It is marked required but there
    // is nothing to look up, so it must be passed over without failing the install.
    versions_of("B", {publish("B", "b.jar", b, {{"A", ""}, {"L", ""}, {"", "", "required"}})});
    versions_of("L", {publish("L", "l.jar", l)});
    // The pin only serves to learn which project is meant. The jar installed for L is the one from
    // its version list, l.jar, since the pinned version declares no file at all.
    fake.answer("GET", "version/lib-v1", version_json("L", "0.9", "release", {}));

    auto installed = install_with_dependencies(client, folder, "A", "1.21.4");
    ASSERT_TRUE(installed) << installed.error().message();
    // The vector is compared in order, so this also fixes the walk: L comes before B although A
    // names B first. A appears once even though B asks for it again.
    EXPECT_EQ(*installed, (std::vector<std::string>{"a.jar", "l.jar", "b.jar"}));
    EXPECT_EQ(read(folder / "a.jar"), a);
    EXPECT_EQ(fake.file_requests("l.jar"), 1u);
    EXPECT_EQ(fake.file_requests("beta-a.jar"), 0u);

    // Everything is present now: one identification, one version list, nothing downloaded.
    fake.answer("POST", "version_files",
                R"({")" + sha512_hex(a) + R"(":)" + version_json("A", "2.0", "release", {}) + "}");
    const auto before = fake.api_calls().size();
    auto again = install_with_dependencies(client, folder, "A", "1.21.4");
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_TRUE(again->empty());
    // The two calls are the identification and the version list of A. The identified A declares no
    // dependencies, while the published one needs B and lib-v1: following the published ones would
    // add calls, so a present project is followed by what its installed version needs.
    EXPECT_EQ(fake.api_calls().size(), before + 2);
}

// Two projects of one install whose files have one name: refused before anything is fetched,
// rather than the second overwriting the first.
TEST_F(PersonalModsTest, TwoProjectsWhoseFilesHaveOneNameAreRefusedBeforeAnyDownload) {
    const std::string a = fabric_jar("a", ""), b = fabric_jar("b", "");
    versions_of("A", {publish("A", "same.jar", a, {{"B", ""}})});
    // Served under another name than the one declared, so that the requests for B's file can be
    // counted apart from those for A's, although both would be saved as same.jar.
    const std::string b_url = fake.serve_file("b-served.jar", b);
    versions_of("B", {version_json("B", "2.0", "release",
                                   {{"same.jar", b_url, sha512_hex(b), true, b.size()}})});

    auto installed = install_with_dependencies(client, folder, "A", "1.21.4");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(),
              "Données de version invalides : les mods « A » et « B » ont chacun un fichier "
              "nommé « same.jar », et l'un écraserait l'autre : rien n'a été installé.");
    EXPECT_EQ(fake.file_requests("same.jar"), 0u);
    EXPECT_EQ(fake.file_requests("b-served.jar"), 0u);
    EXPECT_FALSE(fs::exists(folder / "same.jar"));
}

TEST_F(PersonalModsTest, ARerunInstallsTheMissingDependenciesOfPresentProjects) {
    // An interrupted install left A and B; B needs C, which never arrived.
    const std::string a = fabric_jar("a", ""), b = fabric_jar("b", ""), c = fabric_jar("c", "");
    write(folder / "a.jar", a);
    write(folder / "b.jar", b);
    // Both present jars are identified with their needs, which lets the walk go on through them: A
    // leads to B, B leads to the version c-v1, and that version names the project C. Stopping at
    // the first project already present would leave C out again.
    fake.answer("POST", "version_files",
                R"({")" + sha512_hex(a) + R"(":)" +
                    version_json("A", "1", "release", {}, {{"B", ""}}) + R"(,")" + sha512_hex(b) +
                    R"(":)" + version_json("B", "1", "release", {}, {{"", "c-v1"}}) + "}");
    versions_of("A", {publish("A", "a.jar", a, {{"B", ""}})});
    versions_of("B", {publish("B", "b.jar", b, {{"C", ""}})});
    versions_of("C", {publish("C", "c.jar", c, {{"A", ""}})});
    fake.answer("GET", "version/c-v1", version_json("C", "1", "release", {}));

    auto installed = install_with_dependencies(client, folder, "A", "1.21.4");
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(*installed, std::vector<std::string>{"c.jar"});
    EXPECT_EQ(read(folder / "c.jar"), c);
    EXPECT_EQ(fake.file_requests("a.jar") + fake.file_requests("b.jar"), 0u);
}

TEST_F(PersonalModsTest, InstallsAndAnswersAreBounded) {
    // A file declared larger than any mod is refused before anything is fetched.
    const std::string big_url = fake.serve_file("big.jar", "x");
    // One byte is served but max_jar_bytes + 1 is declared, so it is the declared size that gets
    // refused. The served file need not be large.
    versions_of("BIG",
                {version_json("BIG", "1", "release",
                              {{"big.jar", big_url, sha512_hex("x"), true, max_jar_bytes + 1}})});
    auto big = install_with_dependencies(client, folder, "BIG", "1.21.4");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().message(),
              "Données de version invalides : fichier « big.jar » de plus de 512 Mio.");
    EXPECT_EQ(fake.file_requests("big.jar"), 0u);

    // An answer longer than the bound is abandoned, even a valid one.
    client.answer_limit = 4096;
    // The answer is 4096 spaces and two brackets, 4098 bytes against a limit of 4096, and would
    // parse as an empty list. The limit stays lowered for the rest of this test, so the SLOW
    // answer has to fit in it as well.
    fake.answer("GET", "project/HUGE/version", "[" + std::string(client.answer_limit, ' ') + "]");
    auto huge = install_with_dependencies(client, folder, "HUGE", "1.21.4");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message(), "Erreur réseau : réponse trop longue");

    // A download that keeps trickling ends at the download bound, which its retries share.
    client.download_timeout = std::chrono::milliseconds(300);
    // 64 MiB stays below the 512 MiB bound, so the size check lets the file through and the time
    // bound is what ends it. A single request shows that no retry starts once the 300 ms are
    // spent.
    const std::string slow_url = fake.serve_endless_file("slow.jar", 64u << 20);
    versions_of("SLOW", {version_json("SLOW", "1", "release",
                                      {{"slow.jar", slow_url, sha512_hex("x"), true, 64u << 20}})});
    auto slow = install_with_dependencies(client, folder, "SLOW", "1.21.4");
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(fake.file_requests("slow.jar"), 1u);
    EXPECT_FALSE(fs::exists(folder / "slow.jar"));
    EXPECT_FALSE(fs::exists(folder / "slow.jar.part"));
}

TEST_F(PersonalModsTest, AnAnswerNamingAnotherProjectEachTimeIsAskedOnce) {
    const std::string url = fake.serve_file("r.jar", fabric_jar("r", ""));
    // Built separately from the served bytes. The install passes its digest check only because
    // equal metadata gives byte-identical zips.
    const std::string r = fabric_jar("r", "");
    std::vector<std::string> turns;
    for (int i = 0; i < 200; ++i) {
        // Each answer claims another project id (R0, R1 and so on) and depends on R. If the walk
        // remembered the id in the answer instead of the id it asked for, R would look new each
        // time and be requested again, up to the 200 answers prepared.
        turns.push_back("[" +
                        version_json("R" + std::to_string(i), "1", "release",
                                     {{"r.jar", url, sha512_hex(r), true, r.size()}}, {{"R", ""}}) +
                        "]");
    }
    fake.answer_in_turn("GET", "project/R/version", turns);
    auto installed = install_with_dependencies(client, folder, "R", "1.21.4");
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(*installed, std::vector<std::string>{"r.jar"});
    // The one call is the version list of R. The folder holds no jar, so this path sends no
    // identification request, unlike the listing.
    EXPECT_EQ(fake.api_calls().size(), 1u);
}

TEST_F(PersonalModsTest, OneInstallAddsABoundedNumberOfProjects) {
    std::vector<FakeDependency> needs;
    // Twenty more than the bound, without counting ROOT itself. The message expected below spells
    // the bound as 100, so it has to be changed together with max_installed_projects.
    const std::size_t count = max_installed_projects + 20;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "D" + std::to_string(i);
        needs.push_back({id, ""});
        versions_of(id, {publish(id, id + ".jar", fabric_jar(id, ""))});
    }
    versions_of("ROOT", {publish("ROOT", "root.jar", fabric_jar("root", ""), needs)});
    auto installed = install_with_dependencies(client, folder, "ROOT", "1.21.4");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(),
              "Données de version invalides : plus de 100 mods à installer pour « ROOT ».");
    // Refused before the first download: the game would load whatever it left.
    EXPECT_TRUE(list_jar_files(folder).empty());
    EXPECT_EQ(fake.file_requests("root.jar") + fake.file_requests("D0.jar"), 0u);

    // A dependency whose file is not a mod is refused before the project's own file is fetched.
    versions_of("BAD", {version_json("BAD", "1", "release",
                                     {{"bad.exe", "http://127.0.0.1:1/bad.exe", sha512_hex("x"),
                                       true, 1}})});
    versions_of("TOP", {publish("TOP", "top.jar", fabric_jar("top", ""), {{"BAD", ""}})});
    auto refused = install_with_dependencies(client, folder, "TOP", "1.21.4");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), DaredoveError::Kind::NotAMod);
    EXPECT_TRUE(list_jar_files(folder).empty());
}

TEST_F(PersonalModsTest, DownloadChoosesThePrimaryFileAndNeedsItsSha512) {
    const std::string first = fabric_jar("first", ""), second = fabric_jar("second", "");
    const std::string url1 = fake.serve_file("first.jar", first);
    const std::string url2 = fake.serve_file("second.jar", second);
    // Goes through the same JSON reading as a real answer, so a missing digest or an empty file
    // list reaches the download in the form that the parser gives it.
    auto version = [&](std::vector<FakeFile> files) {
        return json::read<modrinth::Version>(version_json("P", "1", "release", files)).value();
    };
    auto name = download_version_file(
        http, folder,
        version({{"first.jar", url1, sha512_hex(first), false, first.size()},
                 {"second.jar", url2, sha512_hex(second), true, second.size()}}));
    EXPECT_EQ(name, "second.jar");
    // The file has an address and is the primary one, but no SHA-512 to check it against. It
    // counts as no update at all instead of being fetched unchecked.
    EXPECT_EQ(download_version_file(http, folder, version({{"first.jar", url1, "", true, 1}}))
                  .error()
                  .kind(),
              DaredoveError::Kind::NoUpdate);
    EXPECT_EQ(testing::failure_of(download_version_file(http, folder, version({}))).kind(),
              DaredoveError::Kind::NoUpdate);
    // The refused name as the text shows it: its control characters as U+FFFD.
    for (const auto& [bad, shown] : std::vector<std::pair<std::string, std::string>>{
             {"../x.jar", "../x.jar"},
             {"a/b.jar", "a/b.jar"},
             {"c:d.jar", "c:d.jar"},
             {"mod.zip", "mod.zip"},
             {"a\nb.jar", "a\uFFFDb.jar"},
             {"\u202Eraj.dom.jar", "\uFFFDraj.dom.jar"},
         }) {
        EXPECT_EQ(
            download_version_file(http, folder, version({{bad, url1, sha512_hex(first), true, 1}}))
                .error()
                .message(),
            "« " + shown + " » n'est pas un mod Minecraft (.jar).");
    }
    // Directory order is unspecified and this reads just the first entry, so it is sure to be
    // second.jar only while the refused files above have left nothing in the folder.
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "second.jar");
}

TEST_F(PersonalModsTest, AnUnrelatedJarOfTheSameNameAndSizeIsReplaced) {
    const std::string wanted = fabric_jar("wanted", "");
    std::string impostor = wanted;
    // Flipping one bit keeps the length, so a comparison of name and size would take this file for
    // the wanted one. Only the digest tells them apart.
    impostor[impostor.size() / 2] ^= 1;
    write(folder / "w.jar", impostor);
    versions_of("W", {publish("W", "w.jar", wanted)});
    auto installed = install_with_dependencies(client, folder, "W", "1.21.4");
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(read(folder / "w.jar"), wanted);
}

TEST_F(PersonalModsTest, AFailureMidwayKeepsWhatWasInstalledAndNoPartialFile) {
    const std::string a = fabric_jar("a", "");
    versions_of("A", {publish("A", "a.jar", a, {{"B", ""}})});
    const std::string b = fabric_jar("b", "");
    // The digest and size declared are those of b, but eight more bytes are served. A is
    // downloaded before B, which is why a.jar is already in place when B fails, and it is kept.
    const std::string url = fake.serve_file("b.jar", b + "tampered");
    versions_of(
        "B", {version_json("B", "1", "release", {{"b.jar", url, sha512_hex(b), true, b.size()}})});
    auto installed = install_with_dependencies(client, folder, "A", "1.21.4");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), DaredoveError::Kind::Corrupted);
    EXPECT_EQ(read(folder / "a.jar"), a);
    EXPECT_FALSE(fs::exists(folder / "b.jar"));
    EXPECT_FALSE(fs::exists(folder / "b.jar.part"));

    versions_of("C", {});
    EXPECT_EQ(testing::failure_of(install_with_dependencies(client, folder, "C", "1.21.4")).kind(),
              DaredoveError::Kind::NoUpdate);
    EXPECT_EQ(testing::failure_of(install_with_dependencies(client, folder, "..", "1.21.4")).kind(),
              DaredoveError::Kind::InvalidVersion);
    versions_of("D", {version_json("D", "1", "release", {}, {{"", ".."}})});
    EXPECT_EQ(testing::failure_of(install_with_dependencies(client, folder, "D", "1.21.4")).kind(),
              DaredoveError::Kind::NoUpdate);  // no file: nothing to follow
}

TEST_F(PersonalModsTest, UpdateReplacesTheJarAndKeepsItsSwitch) {
    const std::string old = fabric_jar("m", "1.20.1"), renamed = fabric_jar("m2", "");
    write(folder / "m-old.jar", old);
    fake.answer("POST", "version_files/update",
                R"({")" + sha512_hex(old) + R"(":)" + publish("M", "m-new.jar", renamed) + "}");
    auto name = replace_personal_mod(client, folder, "m-old.jar", "1.21.4");
    ASSERT_TRUE(name) << name.error().message();
    EXPECT_EQ(*name, "m-new.jar");
    EXPECT_FALSE(fs::exists(folder / "m-old.jar"));
    std::vector<std::string> disabled{"x.jar", "m-old.jar", "m-old.jar"};
    // replace_personal_mod works on the files and is not given the disabled list, so the caller
    // carries the switch over with the name it returned. Duplicate entries are both renamed, and
    // the unrelated x.jar keeps its place.
    rename_disabled_mod(disabled, "m-old.jar", *name);
    EXPECT_EQ(disabled, (std::vector<std::string>{"x.jar", "m-new.jar", "m-new.jar"}));

    // Same name: the file is replaced in place, nothing deleted.
    const std::string same_old = fabric_jar("s", "1.20"), same_new = fabric_jar("s", "1.21.4");
    write(folder / "s.jar", same_old);
    fake.answer("POST", "version_files/update",
                R"({")" + sha512_hex(same_old) + R"(":)" + publish("S", "s.jar", same_new) + "}");
    EXPECT_EQ(replace_personal_mod(client, folder, "s.jar", "1.21.4"), "s.jar");
    EXPECT_EQ(read(folder / "s.jar"), same_new);

    fake.answer("POST", "version_files/update", "{}");
    EXPECT_EQ(testing::failure_of(replace_personal_mod(client, folder, "s.jar", "1.21.4")).kind(),
              DaredoveError::Kind::NoUpdate);
    EXPECT_EQ(
        testing::failure_of(replace_personal_mod(client, folder, "none.jar", "1.21.4")).kind(),
        DaredoveError::Kind::Io);
    // The count is taken just before, to show that a name with a backslash is refused without any
    // request. none.jar above is a valid name and fails later, with Io, because there is no file
    // to read.
    const auto calls = fake.api_calls().size();
    EXPECT_EQ(
        testing::failure_of(replace_personal_mod(client, folder, "..\\x.jar", "1.21.4")).kind(),
        DaredoveError::Kind::NotAMod);
    EXPECT_EQ(fake.api_calls().size(), calls);
}

}  // namespace
}  // namespace daredove

namespace daredove {
namespace {

TEST_F(PersonalModsTest, AnUpdateNeverOverwritesAnotherOfThePlayersJars) {
    const std::string old = fabric_jar("a", "1.20"), own = fabric_jar("b", "");
    const std::string fresh = fabric_jar("a", "1.21.4");
    write(folder / "A.jar", old);
    write(folder / "B.jar", own);
    fake.answer("POST", "version_files/update",
                R"({")" + sha512_hex(old) + R"(":)" + publish("A", "B.jar", fresh) + "}");
    std::vector<std::string> saved{"A.jar"};
    // The update hands over a change and the caller decides how to load and save the list around
    // it. Here it is applied straight to a vector and reported as saved.
    const DisabledListEdit edit = [&](const auto& change) {
        change(saved);
        return Result<void>{};
    };
    auto refused = update_personal_mod(client, folder, "A.jar", "1.21.4", edit);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error.message(),
              "Erreur disque : un autre mod s'appelle déjà « B.jar »");
    EXPECT_EQ(read(folder / "A.jar"), old);
    EXPECT_EQ(read(folder / "B.jar"), own);
    // The list is as untouched as the two jars: the clash is found before the switch is carried
    // over, not only before the download.
    EXPECT_EQ(saved, std::vector<std::string>{"A.jar"});
    EXPECT_EQ(fake.file_requests("B.jar"), 0u);

    // The same jar under that name is the update itself, already there.
    write(folder / "B.jar", fresh);
    EXPECT_EQ(update_personal_mod(client, folder, "A.jar", "1.21.4", edit), "B.jar");
    EXPECT_FALSE(fs::exists(folder / "A.jar"));
    EXPECT_EQ(saved, std::vector<std::string>{"B.jar"});
}

TEST_F(PersonalModsTest, AnInterruptedUpdateKeepsTheSwitchAndARerunCompletesIt) {
    const std::string old = fabric_jar("m", "1.20.1"), fresh = fabric_jar("m", "1.21.4");
    const std::string version = publish("M", "m-new.jar", fresh);
    // The answer covers the digests of both jars, because the rerun may start from either. After
    // the old file is removed, it is the new jar that gets looked up, and its update is itself.
    fake.answer("POST", "version_files/update",
                R"({")" + sha512_hex(old) + R"(":)" + version + R"(,")" + sha512_hex(fresh) +
                    R"(":)" + version + "}");
    for (const UpdateStep step :
         {UpdateStep::SwitchCarried, UpdateStep::FileDownloaded, UpdateStep::OldFileRemoved}) {
        SCOPED_TRACE(static_cast<int>(step));
        fs::remove_all(folder);
        write(folder / "m-old.jar", old);
        std::vector<std::string> saved{"x.jar", "m-old.jar"};
        const DisabledListEdit edit = [&](const auto& change) {
            change(saved);
            return Result<void>{};
        };
        // The callback returns false at the chosen step, which stops the update there as a kill
        // would. The loop thereby leaves three states: the old jar alone, both jars, and the new
        // jar alone.
        auto killed = update_personal_mod(client, folder, "m-old.jar", "1.21.4", edit,
                                          [&](UpdateStep reached) { return reached != step; });
        ASSERT_FALSE(killed);
        // Whatever is in the folder now is switched off.
        for (const auto& jar : list_jar_files(folder)) {
            // This holds in the state with both jars only if the new name was added to the list
            // before the download. Otherwise an interruption would leave a new jar that the player
            // had switched off running in the game.
            EXPECT_NE(std::find(saved.begin(), saved.end(), jar.filename().string()), saved.end())
                << jar;
        }
        // The listing shows the old jar while it is there, else the new one: the rerun is on it.
        const std::string listed = fs::exists(folder / "m-old.jar") ? "m-old.jar" : "m-new.jar";
        auto rerun = update_personal_mod(client, folder, listed, "1.21.4", edit);
        ASSERT_TRUE(rerun) << rerun.error().error.message();
        EXPECT_EQ(*rerun, "m-new.jar");
        EXPECT_EQ(list_jar_files(folder), std::vector<fs::path>{folder / "m-new.jar"});
        EXPECT_EQ(read(folder / "m-new.jar"), fresh);
        EXPECT_NE(std::find(saved.begin(), saved.end(), "m-new.jar"), saved.end());
        // The exact list is compared only when the rerun was given the old name, since that is the
        // run that renames it. When the rerun starts from m-new.jar, the check above just asks
        // that the new name is still listed.
        if (listed == "m-old.jar") {
            EXPECT_EQ(saved, (std::vector<std::string>{"x.jar", "m-new.jar"}));
        }
    }
}

TEST(PersonalUpdateTest, TheSwitchIsCarriedOnceAndRenamedInPlace) {
    std::vector<std::string> disabled{"a.jar", "old.jar", "b.jar", "old.jar"};
    carry_disabled_mod(disabled, "old.jar", "new.jar");
    // The second call must add nothing, since a rerun carries the switch again. Carrying keeps
    // old.jar and puts new.jar right after it, so both names are off while both files may exist.
    carry_disabled_mod(disabled, "old.jar", "new.jar");
    EXPECT_EQ(disabled, (std::vector<std::string>{"a.jar", "old.jar", "new.jar", "b.jar", "old.jar",
                                                  "new.jar"}));
    // The new.jar entries left by the carry are dropped as the old ones are renamed, taking six
    // entries to four and not to doubled names.
    rename_disabled_mod(disabled, "old.jar", "new.jar");
    EXPECT_EQ(disabled, (std::vector<std::string>{"a.jar", "new.jar", "b.jar", "new.jar"}));
    // With the same name on both sides, dropping the existing entries for the new name would lose
    // the switch altogether. The four entries must remain.
    rename_disabled_mod(disabled, "new.jar", "new.jar");
    EXPECT_EQ(disabled.size(), 4u);
}

}  // namespace
}  // namespace daredove
