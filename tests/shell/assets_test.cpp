#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <random>

namespace daredove {
namespace {

std::vector<std::uint8_t> brotli(const std::string& data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 64);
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
        for (int i = 0; i < 5000; ++i) font.push_back(static_cast<char>(random() & 0xff));
        index_z = brotli(index);
        font_z = brotli(font);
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
    EXPECT_NE(first->data(), second->data());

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
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos);
    EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("connect-src 'self';"), std::string::npos);
}

}  // namespace
}  // namespace daredove
