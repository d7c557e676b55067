/*
 * Checks the lookup of embedded assets and the texts that go with serving them. Lookups run on a
 * small table of brotli streams compressed here, so the expected bytes are known, and a found path
 * comes back decompressed. Content types, the security policy and the preload links are compared
 * as text. The preload cases pair a piece of HTML with the header value expected from it, empty
 * when nothing may be named.
 */
#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <random>

namespace daredove {
namespace {

std::vector<std::uint8_t> brotli(const std::string& data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
    // size goes in as the room in out and comes back as the number of bytes written, to which out
    // is then cut. EXPECT is used since a fatal ASSERT cannot stand in a function that returns a
    // value.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                                      BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

class AssetTableTest : public ::testing::Test {
protected:
    AssetTableTest() {
        // Random bytes do not compress: the stored stream is larger than the file.
        std::mt19937 random(7);
        // The fixed seed gives the same 5000 bytes on each run, so the size check on the
        // compressed font does not depend on chance.
        for (int i = 0; i < 5000; ++i) font.push_back(static_cast<char>(random() & 0xff));
        index_z = brotli(index);
        font_z = brotli(font);
        // The entries hold pointers into index_z and font_z, so both streams must be complete
        // before this and must not be resized afterwards. The last number is the size of the file
        // before compression.
        entries = {{
            {"/index.html", index_z.data(), index_z.size(), index.size()},
            {"/assets/font.woff2", font_z.data(), font_z.size(), font.size()},
        }};
        table = AssetTable(entries, {});
    }

    std::string index = "<!doctype html><html lang=\"fr\"><body><div id=\"root\"></div></body>";
    std::string font;
    std::vector<std::uint8_t> index_z, font_z;
    std::array<EmbeddedAsset, 2> entries;
    AssetTable table;
};

// No case folding, no added or removed slash: a path that differs in one character is not found,
// and the empty path is simply absent.
TEST_F(AssetTableTest, LookupsCompareThePathExactly) {
    struct Case {
        std::string path;
        bool found;
    };
    for (const auto& c : std::vector<Case>{{"/index.html", true},
                                           {"index.html", false},
                                           {"/Index.html", false},
                                           {"/index.html/", false},
                                           {"/assets/font.woff2", true},
                                           {"/assets/FONT.woff2", false},
                                           {"", false}}) {
        EXPECT_EQ(table.lookup(c.path).has_value(), c.found) << c.path;
    }
}

TEST_F(AssetTableTest, LookupsReturnTheFileByteForByteEachTimeAfresh) {
    auto first = table.lookup("/index.html");
    auto second = table.lookup("/index.html");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::string(first->begin(), first->end()), index);
    EXPECT_EQ(*first, *second);
    // Different addresses show that the two results have buffers of their own, so changing one
    // cannot affect the other.
    EXPECT_NE(first->data(), second->data());

    // Makes sure the case is the intended one: a stream longer than its file, where room reckoned
    // from the wrong one of the two sizes would show.
    ASSERT_GT(font_z.size(), font.size());
    auto served = table.lookup("/assets/font.woff2");
    ASSERT_TRUE(served);
    EXPECT_EQ(std::string(served->begin(), served->end()), font);
}

TEST(AssetContentType, FollowsTheExtension) {
    EXPECT_EQ(asset_content_type("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(asset_content_type("/assets/index-CM1wPSLX.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(asset_content_type("/assets/a.css"), "text/css; charset=utf-8");
    EXPECT_EQ(asset_content_type("/assets/monogram.webp"), "image/webp");
    EXPECT_EQ(asset_content_type("/assets/f.woff2"), "font/woff2");
    EXPECT_EQ(asset_content_type("/assets/f.woff"), "font/woff");
    EXPECT_EQ(asset_content_type("/x.bin"), "application/octet-stream");
}

TEST(PagePolicy, AllowsOutsidePicturesButNoOutsideScriptsOrFrames) {
    std::string policy(page_content_security_policy());
    EXPECT_NE(policy.find("img-src 'self' https:"), std::string::npos);
    // The semicolon inside the searched text proves that nothing follows 'self' in the directive.
    // For img-src it is left out, so further sources may stand after https: there.
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos);
    EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("connect-src 'self';"), std::string::npos);
}

TEST(PagePreloadLinks, NameTheDocumentsModuleScriptsAndStylesheets) {
    // The page's own document as the build writes it.
    const std::string built =
        "<!doctype html>\n<html lang=\"fr\">\n  <head>\n    <meta charset=\"UTF-8\" />\n"
        "    <script type=\"module\" crossorigin src=\"/assets/index-CH2s5E88.js\"></script>\n"
        "    <link rel=\"stylesheet\" crossorigin href=\"/assets/index-HwKMRRv8.css\">\n"
        "  </head>\n  <body><div id=\"root\"></div></body>\n</html>\n";
    // Links follow the order of the tags. A module script gives rel=modulepreload, a stylesheet
    // rel=preload with as=style, and crossorigin is repeated just where the tag carries it.
    EXPECT_EQ(page_preload_links(built),
              "</assets/index-CH2s5E88.js>; rel=modulepreload; crossorigin, "
              "</assets/index-HwKMRRv8.css>; rel=preload; as=style; crossorigin");

    // First the document, then the expected links. In the second case /a.js comes from an unquoted
    // SRC, and the stylesheet counts since one word of its rel list matches; the last case passes
    // over a stray = and an unpaired quote and still reads href.
    const std::pair<const char*, const char*> cases[] = {
        {"<body></body>", ""},
        // Upper case, single quotes, unquoted values, a rel list, no crossorigin.
        {"<SCRIPT TYPE='Module' SRC=/a.js></SCRIPT><LINK REL='preload stylesheet' HREF=/b.css>",
         "</a.js>; rel=modulepreload, </b.css>; rel=preload; as=style"},
        // Classic scripts, other links and tags without the file's address name nothing.
        {"<script src=\"/c.js\"></script><link rel=\"icon\" href=\"/i.png\">"
         "<script type=\"module\">import \"/d.js\"</script><link rel=stylesheet>",
         ""},
        // Another site's files, queries, "..", and what a header cannot carry as it is.
        {"<script type=module src=\"https://cdn.example/e.js\"></script>"
         "<script type=module src=\"//cdn.example/f.js\"></script>"
         "<script type=module src=\"/g.js?v=2\"></script>"
         "<script type=module src=\"../up.js\"></script>"
         "<link rel=stylesheet href=\"/h.css>; rel=preload, </x\">"
         "<link rel=stylesheet href=\"/i j.css\">"
         "<link rel=stylesheet href=\"/\"><link rel=stylesheet href=\"\">",
         ""},
        // References relative to the document go as they are, the engine resolving them against
        // the document's address as it resolves the tags'; not when the document sets a base.
        {"<link rel=stylesheet href=style.css><script type=module src=\"js/main.js\"></script>",
         "<style.css>; rel=preload; as=style, <js/main.js>; rel=modulepreload"},
        {"<base href=\"https://cdn.example/\"><link rel=stylesheet href=style.css>"
         "<link rel=stylesheet href=/own.css>",
         "</own.css>; rel=preload; as=style"},
        // Markup inside a comment or a script's text is not read.
        {"<!-- <link rel=stylesheet href=/old.css> -->"
         "<script>var s = '<link rel=stylesheet href=/k.css>';</script>"
         "<link rel=stylesheet href=/l.css>",
         "</l.css>; rel=preload; as=style"},
        // Cut short: what was read whole is kept, and nothing is read past the end.
        {"<link rel=stylesheet href=/m.css><script type=module src=/n.js",
         "</m.css>; rel=preload; as=style"},
        {"<link rel=stylesheet href=/m.css><!-- <link", "</m.css>; rel=preload; as=style"},
        {"<link rel=stylesheet href=\"/o.css", ""},
        {"<", ""},
        {"<link rel=stylesheet = href=/p.css \"stray>", "</p.css>; rel=preload; as=style"},
    };
    for (const auto& [html, links] : cases) {
        EXPECT_EQ(page_preload_links(html), links) << html;
    }
}

}  // namespace
}  // namespace daredove
