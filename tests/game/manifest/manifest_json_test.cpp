/*
 * Pins how JSON text becomes a Manifest record and how that record is written back as the
 * catalogue answer. The refusal table and the accepted forms both go through json::read_document,
 * with small builders that wrap a mods or modes fragment in an otherwise complete document. The
 * last test reads the sample catalogue the same way and compares the answer character for
 * character. No signature is involved, so a failure points at the reading or writing of records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/manifest/catalogue.hpp"
#include "game/manifest/manifest.hpp"
#include "sample_catalogue.hpp"

namespace daredove {
namespace {

using ::testing::HasSubstr;

// The fragment is pasted in unescaped, so it may be malformed or of the wrong type. Everything
// around it is acceptable to the reader, which leaves the fragment as the cause of a refusal.
std::string with_mods(const std::string& mods) {
    return R"({"schema":1,"serial":1,"minDaredoveVersion":"0.3.0","minecraft":{"version":"v"},)"
           R"("fabric":{"loader":"l"},"server":{"host":"h"},"modes":[],"mods":)" +
           mods + "}";
}

std::string with_modes(const std::string& modes) {
    return R"({"schema":1,"serial":1,"minDaredoveVersion":"0.3.0","minecraft":{"version":"v"},)"
           R"("fabric":{"loader":"l"},"server":{"host":"h"},"modes":)" +
           modes + R"(,"mods":[]})";
}

TEST(ManifestRecords, RefusedDocuments) {
    struct Case {
        std::string document;
        const char* message;
    };
    // In the array form, the reported length is the position of the first element that may not be
    // left out, not the number of elements given. For a mod written as ["a","A"], positions 2 and
    // 3 may be absent but position 4 may not, hence 4. Likewise five elements give 6.
    const Case cases[] = {
        {R"({"schema":1,"serial":1,"serial":2})", "duplicate field `serial`"},
        {R"({"schema":1,"minDaredoveVersion":"0.3.0"})", "missing field `serial`"},
        {with_mods(R"([{"id":"a","name":"A","default":true,"available":true}])"),
         "missing field `hidden`"},
        {with_mods(
             R"([{"id":"a","name":"A","default":true,"hidden":false,"available":true,"requires":null}])"),
         "invalid type: null"},
        {with_mods(R"([["a","A",null,null,null,null,null,true,false,true]])"),
         "invalid length 10, expected struct Mod with 12 elements"},
        {with_mods(R"([["a","A"]])"), "invalid length 4, expected struct Mod with 12 elements"},
        {with_mods(R"([["a","A",null,null,null]])"),
         "invalid length 6, expected struct Mod with 12 elements"},
        {with_mods(R"([["a","A",null,null,null,null,null,true,false,true,null,[],1]])"),
         "trailing characters"},
        {with_modes(R"([["a","A"]])"), "invalid length 2, expected struct Mode with 4 elements"},
        {with_modes("null"), "invalid type: null"},
        {with_mods(R"([{"id":"a","name":"A","default":1,"hidden":false,"available":true}])"),
         "expected a boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        auto manifest = json::read_document<Manifest>(c.document);
        // Fatal, because error() below needs a failed result. It also ends the test, so the rows
        // after a wrongly accepted document do not run.
        ASSERT_FALSE(manifest.has_value());
        EXPECT_EQ(manifest.error().kind(), DaredoveError::Kind::Json);
        EXPECT_THAT(manifest.error().text(), HasSubstr(c.message));
    }
}

TEST(ManifestRecords, AcceptedForms) {
    // Unknown keys anywhere, the array forms, absent optional values and short arrays.
    std::string document =
        R"({"extra":{"deep":[1,{"x":null}]},"schema":1,"serial":3,"minDaredoveVersion":"0.3.0",)"
        R"("minecraft":["1.21"],"fabric":{"loader":"0.16","unknown":true},"server":{"host":"h"},)"
        R"("modes":[["m","M",null],{"id":"n","name":"N"}],)"
        R"("mods":[["a","A",null,null,null,null,null,true,false,true,)"
        R"(["a.jar","https://x.example/a.jar","ff",5]],)"
        R"({"id":"b","name":"B","default":false,"hidden":false,"available":false,"file":null}]})";
    auto manifest = json::read_document<Manifest>(document);
    ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
    EXPECT_EQ(manifest->minecraft.version, "1.21");
    ASSERT_EQ(manifest->modes.size(), 2u);
    // The first mode is a three-element array that ends before its host; the second is an object
    // without an image key. Both read as no value.
    EXPECT_FALSE(manifest->modes[0].host.has_value());
    EXPECT_FALSE(manifest->modes[1].image.has_value());
    ASSERT_EQ(manifest->mods.size(), 2u);
    // The array has eleven elements and stops before requires, which then reads as an empty list.
    // An explicit null for requires is refused, as the table above shows.
    EXPECT_TRUE(manifest->mods[0].requires_mods.empty());
    ASSERT_TRUE(manifest->mods[0].file.has_value());
    EXPECT_EQ(manifest->mods[0].file->size, 5u);
    EXPECT_FALSE(manifest->mods[1].file.has_value());

    auto empty_lists = json::read_document<Manifest>(with_mods("[]"));
    ASSERT_TRUE(empty_lists.has_value());
    EXPECT_TRUE(empty_lists->modes.empty());
}

TEST(CatalogueAnswer, WrittenFromTheRecord) {
    auto manifest = json::read_document<Manifest>(testing::sample_catalogue());
    ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
    // The answer is not an echo of the input: body is dropped, and an absent icon, version or
    // category is written as null. A mode without a host gets no host key at all, while its
    // missing image becomes null. Key order is part of the comparison.
    EXPECT_EQ(catalogue_answer(*manifest),
              R"({"schema":1,"serial":7,"minDaredoveVersion":"0.3.0",)"
              R"("minecraft":{"version":"1.21.4"},"fabric":{"loader":"0.16.9"},)"
              R"("server":{"host":"play.brisel.example"},)"
              R"("modes":[{"id":"lobby","name":"Lobby","image":"https://img.example/l.png",)"
              R"("host":"lobby.brisel.example"},{"id":"survie","name":"Survie","image":null}],)"
              R"("mods":[{"id":"sodium","name":"Sodium","icon":null,"version":null,)"
              R"("description":"Plus rapide","category":null,"default":true,"hidden":false,)"
              R"("available":true,"file":{"filename":"sodium.jar",)"
              R"("url":"https://cdn.example/sodium.jar","sha512":"ab","size":12},)"
              R"("requires":["fabric-api"]},)"
              R"({"id":"fabric-api","name":"Fabric API","icon":null,"version":null,)"
              R"("description":null,"category":null,"default":true,"hidden":true,)"
              R"("available":true,"file":null,"requires":[]}]})");
}

}  // namespace
}  // namespace daredove
