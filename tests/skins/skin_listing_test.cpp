#include "skins/skin_listing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "crypto/base64.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_builder.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.21.4";

void write_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string image_of(std::string_view name) { return "PNG of " + std::string(name); }

std::string entry_of(const DefaultSkin& skin) {
    return std::string("assets/minecraft/textures/entity/player/") +
           (skin.model == "slim" ? "slim/" : "wide/") + std::string(skin.name) + ".png";
}

// Every default image, except those named in `left_out`.
testing::ZipEntries default_images(std::initializer_list<std::string_view> left_out = {}) {
    testing::ZipEntries entries{{"net/minecraft/client/Main.class", "code"}};
    for (const DefaultSkin& skin : DEFAULT_SKINS) {
        if (std::find(left_out.begin(), left_out.end(), skin.name) != left_out.end()) continue;
        entries.emplace_back(entry_of(skin), image_of(skin.name));
    }
    return entries;
}

Manifest catalogue(std::string version = kVersion) {
    Manifest manifest;
    manifest.minecraft.version = std::move(version);
    return manifest;
}

fs::path jar_path(const fs::path& root) {
    return root / "versions" / kVersion / (std::string(kVersion) + ".jar");
}

std::string data_url(std::string_view bytes) {
    return "data:image/png;base64," + base64_encode(bytes);
}

std::vector<std::string> ids(const std::vector<SkinEntry>& entries) {
    std::vector<std::string> out;
    for (const SkinEntry& entry : entries) out.push_back(entry.id);
    return out;
}

// Flips the stored CRC-32 of one entry, in its local header and in the central directory.
void damage_crc(std::vector<std::uint8_t>& zip, std::string_view name) {
    const auto find_header = [&](std::uint32_t signature, std::size_t name_at, std::size_t crc_at) {
        for (std::size_t at = 0; at + name_at + name.size() <= zip.size(); ++at) {
            const std::uint32_t found = zip[at] | zip[at + 1] << 8 | zip[at + 2] << 16 |
                                        static_cast<std::uint32_t>(zip[at + 3]) << 24;
            if (found != signature) continue;
            if (std::string_view(reinterpret_cast<const char*>(&zip[at + name_at]), name.size()) ==
                name) {
                zip[at + crc_at] ^= 0xFF;
            }
        }
    };
    find_header(0x04034b50, 30, 14);
    find_header(0x02014b50, 46, 16);
}

TEST(SkinListing, DefaultSkinsComeFromTheClientJarInTableOrder) {
    const testing::TempDir root;
    write_bytes(jar_path(root.path()), testing::make_zip(default_images()));

    const SkinListing listing = list_skins_task(root.path(), catalogue());

    ASSERT_EQ(listing.defaults.size(), 9u);
    EXPECT_EQ(ids(listing.defaults),
              (std::vector<std::string>{"default-steve", "default-alex", "default-ari",
                                        "default-efe", "default-kai", "default-makena",
                                        "default-noor", "default-sunny", "default-zuri"}));
    const SkinEntry& steve = listing.defaults[0];
    EXPECT_EQ(steve.name, "Steve");
    EXPECT_EQ(steve.model, "classic");
    EXPECT_EQ(steve.texture, data_url(image_of("steve")));
    const SkinEntry& makena = listing.defaults[5];
    EXPECT_EQ(makena.name, "Makena");
    EXPECT_EQ(makena.model, "slim");
    EXPECT_EQ(makena.texture, data_url(image_of("makena")));
    EXPECT_TRUE(listing.library.empty());
}

TEST(SkinListing, MissingOrDamagedJarEntriesOnlyShortenTheDefaults) {
    const testing::TempDir root;
    std::vector<std::uint8_t> jar = testing::make_zip(default_images({"kai"}));
    damage_crc(jar, entry_of(DEFAULT_SKINS[1]));  // alex
    write_bytes(jar_path(root.path()), jar);

    const SkinListing listing = list_skins_task(root.path(), catalogue());

    EXPECT_EQ(ids(listing.defaults),
              (std::vector<std::string>{"default-steve", "default-ari", "default-efe",
                                        "default-makena", "default-noor", "default-sunny",
                                        "default-zuri"}));
}

TEST(SkinListing, NoDefaultsWithoutAnInstalledGame) {
    struct Case {
        const char* what;
        std::optional<Manifest> manifest;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"no versions folder", catalogue(), [](const fs::path&) {}},
        {"no catalogue", std::nullopt,
         [](const fs::path& at) { write_bytes(jar_path(at), testing::make_zip(default_images())); }},
        {"jar that is not a ZIP archive", catalogue(),
         [](const fs::path& at) {
             const std::string text = "not a zip";
             write_bytes(jar_path(at), std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size()));
         }},
        {"version that would leave the versions folder", catalogue(".."),
         [](const fs::path& at) {
             write_bytes(at / "...jar", testing::make_zip(default_images()));
         }},
    };
    for (const Case& c : cases) {
        const testing::TempDir case_root;
        c.prepare(case_root.path());
        const SkinListing listing = list_skins_task(case_root.path(), c.manifest);
        EXPECT_TRUE(listing.defaults.empty()) << c.what;
    }
}

std::vector<std::uint8_t> skin_png(std::uint8_t marker) {
    std::vector<std::uint8_t> bytes(64, marker);
    const std::uint8_t head[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                 'I',  'H',  'D',  'R',  0,    0,    0,    64,   0, 0, 0, 64};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    return bytes;
}

TEST(SkinListing, LibraryInIndexOrderWithoutEntriesWhoseImageIsGone) {
    const testing::TempDir root;
    const auto first = add_skin(root.path(), skin_png(1), "Premier", "classic");
    const auto gone = add_skin(root.path(), skin_png(2), "Parti", "slim");
    const auto last = add_skin(root.path(), skin_png(3), "Dernier", "slim");
    ASSERT_TRUE(first && gone && last);
    fs::remove(skin_file_path(root.path(), gone->id));

    const SkinListing listing = list_skins_task(root.path(), std::nullopt);

    ASSERT_EQ(listing.library.size(), 2u);
    EXPECT_EQ(listing.library[0].id, first->id);
    EXPECT_EQ(listing.library[0].name, "Premier");
    EXPECT_EQ(listing.library[0].texture, first->texture);
    EXPECT_EQ(listing.library[1].id, last->id);
    EXPECT_EQ(listing.library[1].model, "slim");
    EXPECT_EQ(read_skin_index(root.path()).size(), 3u);  // the index keeps the lost entry
}

TEST(SkinListing, AnswerIsTheLibraryThenTheDefaults) {
    SkinListing listing;
    listing.library.push_back(SkinEntry{"a", "A", "classic", "data:x"});
    EXPECT_EQ(json::write_compact(listing),
              R"({"library":[{"id":"a","name":"A","model":"classic","texture":"data:x"}],)"
              R"("defaults":[]})");
}

}  // namespace
}  // namespace daredove
