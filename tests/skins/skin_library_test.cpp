/*
 * Exercises the skin library kept in the `skins` folder of a home: index.json lists the entries,
 * and each picture is a .png file named by its id. The first tests cover the image and name checks
 * that an add goes through, the next ones add, rename and remove. The rest put something
 * unexpected in the way, such as a broken index, a pipe, a link, a full disk, a kill or several
 * threads. An index that cannot be read lists as empty; a rename then refuses, while an add moves
 * it to index.json.illisible and starts a new one.
 */
#include "skins/skin_library.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/file_faults.hpp"
#include "fakes/returns_by_itself.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/fs.hpp"

namespace daredove {
namespace {

namespace fs = std::filesystem;

// Makes only what the image check reads, the signature, width and height; the rest is `fill`, so
// this is no picture a viewer could open. Another `fill` gives other bytes and so another skin id.
std::vector<std::uint8_t> png(std::uint32_t width, std::uint32_t height, std::size_t size = 64,
                              std::uint8_t fill = 0) {
    // At least 24 bytes while the header is written, because the height ends at byte 23. The
    // resize at the end then cuts down to a smaller `size`, such as 23.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(size, 24), fill);
    const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    // PNG stores both numbers with the high byte first: a width of 64 becomes 0, 0, 0, 64.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    bytes.resize(size);
    return bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SkinImage, Check) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool accepted;
        const char* what;
    };
    std::vector<std::uint8_t> odd_chunk = png(64, 64);
    // Byte 12 is where the type of the first chunk begins; the check does not look at it.
    odd_chunk[12] = 'X';
    std::vector<std::uint8_t> bad_signature = png(64, 64);
    bad_signature[1] = 'Q';
    // Both ends of the size range are accepted: 24 bytes, the least that holds the height, and
    // 262'144, which is 256 × 1024. Of the shapes tried only 64x64 and 64x32 pass.
    const Case cases[] = {
        {png(64, 64, 23), false, "23 bytes"},
        {png(64, 64, 24), true, "24 bytes"},
        {png(64, 64, 262'144), true, "256 KiB"},
        {png(64, 64, 262'145), false, "one byte over 256 KiB"},
        {png(64, 32), true, "64x32"},
        {png(64, 128), false, "64x128"},
        {png(128, 128), false, "128x128"},
        {png(32, 32), false, "32x32"},
        {odd_chunk, true, "first chunk not IHDR"},
        {bad_signature, false, "no PNG signature"},
    };
    for (const Case& c : cases) EXPECT_EQ(is_skin_image(c.bytes), c.accepted) << c.what;
}

TEST(SkinName, Cleaning) {
    std::string accented40;
    // Each "é" takes two bytes in UTF-8. The limit of 32 counts characters, so 64 bytes remain and
    // no letter is cut in half.
    for (int i = 0; i < 40; ++i) accented40 += "é";
    struct Case {
        std::string raw;
        std::string clean;
    };
    // White space goes first, Unicode spaces included, then every ".png" at the end, in lower case
    // only. There is no second trim, so "Skin .png" keeps its space. A name with nothing left
    // becomes "Skin". In the last row the first 4 KiB hold "Nom" and spaces, so the far ".png" is
    // never seen.
    const Case cases[] = {
        {"  Mon skin.png.png \t", "Mon skin"},
        {".png", "Skin"},
        {"   ", "Skin"},
        {"\u00A0Nom\u3000", "Nom"},
        {"Skin .png", "Skin "},
        {"Cape.PNG", "Cape.PNG"},
        {std::string(40, 'a'), std::string(32, 'a')},
        {accented40, accented40.substr(0, 64)},
        // Only the first 4 KiB of a name are read: what lies past them never matters.
        {std::string(1 << 20, 'x'), std::string(32, 'x')},
        {std::string(8192, ' ') + "Loin", "Skin"},
        {"Nom" + std::string(8192, ' ') + ".png", "Nom"},
    };
    for (const Case& c : cases) EXPECT_EQ(clean_skin_name(c.raw), c.clean) << c.raw;
}

TEST(SkinLibrary, AddTwiceKeepsOneEntryAtTheEnd) {
    testing::TempDir home;
    const std::vector<std::uint8_t> first = png(64, 64, 64, 1);
    const std::vector<std::uint8_t> second = png(64, 32, 64, 2);
    const auto a = add_skin(home.path(), first, "Premier.png", "classic");
    ASSERT_TRUE(a);
    ASSERT_TRUE(add_skin(home.path(), second, "Second", "slim"));
    // The id comes from the image's bytes, so the same image under another name is the same skin:
    // its entry takes the new name and model and moves to the end.
    const auto again = add_skin(home.path(), first, "Encore", "slim");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, a->id);
    EXPECT_EQ(a->id.size(), 40u);
    // The characters after the comma are the PNG signature in base64.
    EXPECT_EQ(again->texture.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
    EXPECT_EQ(
        read_skin_index(home.path()),
        (std::vector<IndexEntry>{{skin_id(second), "Second", "slim"}, {a->id, "Encore", "slim"}}));
    EXPECT_EQ(read_file(skin_file_path(home.path(), a->id)),
              std::string(first.begin(), first.end()));
    const std::string index = read_file(home / "skins/index.json");
    // The index is written with an indent of two spaces and no final newline.
    EXPECT_EQ(index.substr(0, 16), "[\n  {\n    \"id\": ");
    EXPECT_NE(index.back(), '\n');
}

TEST(SkinLibrary, RefusedImageTouchesNothing) {
    testing::TempDir home;
    const auto added = add_skin(home.path(), png(32, 32), "x", "classic");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(),
              "Ce fichier n'est pas un skin Minecraft : il faut une image .png de 64×64 pixels.");
    // The image is checked before the folder is created.
    EXPECT_FALSE(fs::exists(home / "skins"));
}

TEST(SkinLibrary, RenameAndRemove) {
    testing::TempDir home;
    const auto added = add_skin(home.path(), png(64, 64), "Ancien", "classic");
    ASSERT_TRUE(added);
    // The name returned is the cleaned one, the same that is stored.
    EXPECT_EQ(rename_skin(home.path(), added->id, " Nouveau.png "), "Nouveau");
    EXPECT_EQ(read_skin_index(home.path()).at(0).name, "Nouveau");

    // A well-formed id with a picture but no entry in the index. Removing it succeeds but leaves
    // the file: only a listed skin loses its picture.
    const std::string stray(40, 'a');
    write_file(skin_file_path(home.path(), stray), "png");
    EXPECT_TRUE(remove_skin(home.path(), stray));
    EXPECT_TRUE(fs::exists(skin_file_path(home.path(), stray)));

    EXPECT_TRUE(remove_skin(home.path(), added->id));
    EXPECT_TRUE(read_skin_index(home.path()).empty());
    EXPECT_FALSE(fs::exists(skin_file_path(home.path(), added->id)));
    EXPECT_EQ(read_file(home / "skins/index.json"), "[]");
    // A picture that is already gone is not an error.
    const auto again = add_skin(home.path(), png(64, 64), "x", "classic");
    fs::remove(skin_file_path(home.path(), again->id));
    EXPECT_TRUE(remove_skin(home.path(), again->id));
}

TEST(SkinLibrary, MalformedIndexes) {
    const std::string id(40, 'b');
    const std::string entry = R"({"id":")" + id + R"(","name":"N","model":"slim"})";
    struct Case {
        std::string text;
        std::size_t entries;
    };
    // White space after the list and unknown keys are accepted. A missing or repeated key, other
    // text after the list, a byte order mark or an object instead of a list is not. An id must
    // have exactly 40 characters, and capitals are refused, so no entry can lead to a path outside
    // the folder.
    const Case cases[] = {
        {"[" + entry + "]", 1},
        {"[" + entry + "]  \n", 1},
        {R"([{"id":")" + id + R"(","name":"N","model":"slim","extra":[1]}])", 1},
        {R"([{"id":")" + id + R"(","name":"N"}])", 0},
        {R"([{"id":")" + id + R"(","name":"N","name":"M","model":"slim"}])", 0},
        {"[" + entry + "] x", 0},
        {"\xEF\xBB\xBF[" + entry + "]", 0},
        {R"([{"id":"../../daredove","name":"N","model":"slim"}])", 0},
        {R"([{"id":")" + std::string(40, 'B') + R"(","name":"N","model":"slim"}])", 0},
        {R"([{"id":")" + std::string(41, 'b') + R"(","name":"N","model":"slim"}])", 0},
        {R"([{"id":")" + std::string(39, 'b') + R"(","name":"N","model":"slim"}])", 0},
        {"{}", 0},
    };
    for (const Case& c : cases) {
        testing::TempDir home;
        write_file(home / "skins/index.json", c.text);
        EXPECT_EQ(read_skin_index(home.path()).size(), c.entries) << c.text;
    }
}

TEST(SkinLibrary, UnsafeIdFromIndexDeletesNothingOutside) {
    testing::TempDir home;
    write_file(home / "victim.png", "keep");
    // Taken as a file name inside `skins`, this id would lead to victim.png in the home.
    write_file(home / "skins/index.json", R"([{"id":"../victim","name":"N","model":"slim"}])");
    // An id that is not listed counts as already removed, hence the success.
    EXPECT_TRUE(remove_skin(home.path(), "../victim"));
    EXPECT_TRUE(fs::exists(home / "victim.png"));
}

TEST(SkinLibrary, UnreadableIndexIsKeptAsideByTheNextAdd) {
    testing::TempDir home;
    // The entry has no model, which makes the whole index unreadable. The add must keep these
    // bytes, as they may be the only record of the player's skins.
    const std::string broken = R"([{"id":")" + std::string(40, 'c') + R"(","name":"Mien"}])";
    write_file(home / "skins/index.json", broken);
    const auto added = add_skin(home.path(), png(64, 64), "Nouveau", "classic");
    ASSERT_TRUE(added);
    EXPECT_EQ(read_skin_index(home.path()).size(), 1u);
    EXPECT_EQ(read_file(home / "skins/index.json.illisible"), broken);
    EXPECT_FALSE(fs::exists(home / "skins/index.json.tmp"));
}

TEST(SkinLibrary, ANamedPipeAtTheIndexIsKeptAsideWithoutWaitingOnIt) {
    testing::TempDir home;
    fs::create_directories(home / "skins");
    const auto pipe = home / "skins/index.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe to read it waits for a writer. Opening it for both reading and writing does
    // not wait, and it frees a reader that is stuck, so a failure here ends the test instead of
    // hanging it.
    const auto release = [&] { ::close(::open(pipe.c_str(), O_RDWR)); };
    // Filled beforehand, so that an empty list can only come from the call.
    std::vector<IndexEntry> listed{{"x", "y", "z"}};
    EXPECT_TRUE(
        testing::returns_by_itself([&] { listed = read_skin_index(home.path()); }, release));
    EXPECT_TRUE(listed.empty());

    std::optional<std::expected<SkinEntry, SkinError>> added;
    EXPECT_TRUE(testing::returns_by_itself(
        [&] { added = add_skin(home.path(), png(64, 64), "Nouveau", "classic"); }, release));
    ASSERT_TRUE(added && *added);
    EXPECT_EQ(read_skin_index(home.path()),
              (std::vector<IndexEntry>{{(*added)->id, "Nouveau", "classic"}}));
    // The pipe itself was renamed; nothing tried to copy its content.
    EXPECT_TRUE(fs::is_fifo(home / "skins/index.json.illisible"));
}

TEST(SkinLibrary, AFolderAtTheIndexsTemporaryNameStopsNoAdd) {
    testing::TempDir home;
    // No file can be opened for writing at a folder's name, so the add has to get past it.
    // Whatever it prints to stderr meanwhile is captured and dropped.
    fs::create_directories(home / "skins/index.json.tmp");
    ::testing::internal::CaptureStderr();
    const auto added = add_skin(home.path(), png(64, 64), "Nouveau", "classic");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(read_skin_index(home.path()),
              (std::vector<IndexEntry>{{added->id, "Nouveau", "classic"}}));
    EXPECT_TRUE(fs::exists(home / "skins" / (added->id + ".png")));
}

TEST(SkinLibrary, AnIndexPastTheWholeFileBoundIsUnreadable) {
    testing::TempDir home;
    // A valid index, made larger than the bound by the white space after its one entry.
    const std::string entry =
        R"({"id":")" + std::string(40, 'c') + R"(","name":"Mien","model":"slim"})";
    std::string huge = "[" + entry;
    // The text is filled up to the bound exactly, and the closing bracket makes it one byte too
    // long.
    huge.resize(max_whole_file_bytes, ' ');
    huge += "]";
    write_file(home / "skins/index.json", huge);

    EXPECT_TRUE(read_skin_index(home.path()).empty());
    // A rename must not treat the unreadable list as empty: saving would then wipe the entries. It
    // returns an error and the file keeps its size.
    const auto renamed = rename_skin(home.path(), std::string(40, 'c'), "Autre");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message(), "Erreur disque : la liste de tes skins est illisible.");
    EXPECT_EQ(fs::file_size(home / "skins/index.json"), huge.size());

    const auto added = add_skin(home.path(), png(64, 64), "Nouveau", "classic");
    ASSERT_TRUE(added);
    EXPECT_EQ(read_skin_index(home.path()),
              (std::vector<IndexEntry>{{added->id, "Nouveau", "classic"}}));
    EXPECT_EQ(fs::file_size(home / "skins/index.json.illisible"), huge.size());
}

TEST(SkinLibrary, ChangesMadeAtOnceKeepEveryEntry) {
    testing::TempDir home;
    constexpr int kThreads = 8;
    constexpr int kSkinsEach = 4;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < kSkinsEach; ++n) {
                // Gives each skin a number of its own, from 0 to 31: thread 7 with n = 3 makes 7 *
                // 4 + 3 = 31. Different fills mean different ids, so no add replaces another.
                const auto fill = static_cast<std::uint8_t>(t * kSkinsEach + n);
                const auto added = add_skin(home.path(), png(64, 64, 64, fill), "Ajouté", "slim");
                if (!added) {
                    ++failures;
                    continue;
                }
                const std::string name = "S" + std::to_string(fill);
                // Every add and rename reads the index, changes it and writes it back. If two
                // overlapped, one skin would vanish or keep the name "Ajouté", and the final
                // comparison would show it.
                if (rename_skin(home.path(), added->id, name) != name) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);

    std::vector<std::string> names;
    for (const IndexEntry& entry : read_skin_index(home.path())) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int fill = 0; fill < kThreads * kSkinsEach; ++fill) {
        expected.push_back("S" + std::to_string(fill));
    }
    // Sorted as text, like the names read back: "S10" comes before "S2".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(SkinLibrary, FolderThatCannotBeWritten) {
    testing::TempDir home;
    write_file(home / "skins", "a file where the folder should be");
    const auto added = add_skin(home.path(), png(64, 64), "x", "classic");
    ASSERT_FALSE(added);
    // Only the prefix is compared, since the rest depends on the system's error.
    EXPECT_EQ(added.error().message().rfind("Erreur disque : ", 0), 0u);
}

TEST(SkinLibrary, ARenameThatSavesNothingIsAnError) {
    testing::TempDir home;
    const auto added = add_skin(home.path(), png(64, 64), "Ancien", "classic");
    ASSERT_TRUE(added);
    const std::string index = read_file(home / "skins/index.json");

    // Well formed but not in the index. Unlike a removal, a rename of an unknown skin is an error,
    // because the name the player typed would be lost.
    const auto unknown = rename_skin(home.path(), std::string(40, 'a'), "Rien");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(),
              "Erreur disque : ce skin n'est plus dans ta bibliothèque.");
    EXPECT_EQ(read_file(home / "skins/index.json"), index);

    // An index cut off in the middle. The rename leaves it where it is; only an add sets it aside.
    write_file(home / "skins/index.json", "[{\"id\":");
    const auto unreadable = rename_skin(home.path(), added->id, "Rien");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(), "Erreur disque : la liste de tes skins est illisible.");
    EXPECT_EQ(read_file(home / "skins/index.json"), "[{\"id\":");
}

TEST(SkinLibrary, AddingAgainWhileKilledLeavesTheListedImageWhole) {
    testing::TempDir home;
    // Larger than the 10'000 given to the helper below, so that the write is interrupted with part
    // of the image still to come.
    const std::vector<std::uint8_t> image = png(64, 64, 50'000, 7);
    const auto added = add_skin(home.path(), image, "Mien", "classic");
    ASSERT_TRUE(added);
    ASSERT_TRUE(testing::killed_while_writing(
        10'000, [&] { (void)add_skin(home.path(), image, "Mien", "classic"); }));
    // The index already lists this image, so its file must stay whole even when the second add
    // dies halfway.
    EXPECT_EQ(read_file(skin_file_path(home.path(), added->id)),
              std::string(image.begin(), image.end()));

    // The next add also clears what the killed one left: the folder holds the picture and the
    // index, nothing else.
    ASSERT_TRUE(add_skin(home.path(), image, "Mien", "slim"));
    EXPECT_EQ(testing::file_names_in(home / "skins"),
              (std::vector<std::string>{added->id + ".png", "index.json"}));
}

TEST(SkinLibrary, AFullDiskLeavesNoPartialImage) {
    testing::SmallDisk disk(64 * 1024);
    // The image is within the 262'144 bytes allowed, so it passes the check, but not within the
    // 65'536 bytes of the disk.
    const auto added = add_skin(disk.path(), png(64, 64, 100'000, 7), "Gros", "classic");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(),
              "Erreur disque : le disque est plein. Libère de la place, puis réessaie.");
    EXPECT_TRUE(testing::file_names_in(disk / "skins").empty());
}

TEST(SkinLibrary, ALinkAtTheImagesNameIsReplacedNotWrittenThrough) {
    testing::TempDir outside;
    testing::TempDir home;
    write_file(outside / "victim", "someone else's file");
    const std::vector<std::uint8_t> image = png(64, 64);
    fs::create_directories(home / "skins");
    // skin_id gives the name the picture will get, so the link can be in place before the add.
    // Opening that name for writing would follow the link and overwrite the file outside.
    fs::create_symlink(outside / "victim", skin_file_path(home.path(), skin_id(image)));

    ASSERT_TRUE(add_skin(home.path(), image, "Mien", "classic"));
    EXPECT_EQ(read_file(outside / "victim"), "someone else's file");
    const fs::path placed = skin_file_path(home.path(), skin_id(image));
    EXPECT_FALSE(fs::is_symlink(placed));
    EXPECT_EQ(read_file(placed), std::string(image.begin(), image.end()));
}

TEST(SkinLibrary, TheIndexIsNeverWrittenThroughALink) {
    testing::TempDir outside;
    testing::TempDir home;
    write_file(outside / "victim", "someone else's file");
    const auto added = add_skin(home.path(), png(64, 64), "Mien", "classic");
    ASSERT_TRUE(added);
    // This is the temporary name used for saving the index. The link is made after the first add,
    // so it is the rename that meets it.
    fs::create_symlink(outside / "victim", home / "skins/index.json.tmp");
    ASSERT_TRUE(rename_skin(home.path(), added->id, "Autre"));
    EXPECT_EQ(read_file(outside / "victim"), "someone else's file");
    // The link is gone as well, and the new index is a file of its own.
    EXPECT_EQ(testing::file_names_in(home / "skins"),
              (std::vector<std::string>{added->id + ".png", "index.json"}));
    EXPECT_EQ(read_skin_index(home.path()),
              (std::vector<IndexEntry>{{added->id, "Autre", "classic"}}));
}

TEST(SkinEntryAnswer, CompactInOrder) {
    EXPECT_EQ(serialize_skin_entry({"i", "N\"o", "slim", "data:"}),
              R"({"id":"i","name":"N\"o","model":"slim","texture":"data:"})");
    // png_data_url does not check the image. The two bytes give three base64 characters and one
    // "=" of padding.
    EXPECT_EQ(png_data_url(std::vector<std::uint8_t>{'a', 'b'}), "data:image/png;base64,YWI=");
}

}  // namespace
}  // namespace daredove
