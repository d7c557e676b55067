/*
 * Checks how the launcher obtains its signed catalogue and what it keeps on disk. A load takes a
 * document and its signature from the content server, or from a local folder when
 * BRISEL_MANIFEST_DIR is set, and accepts the pair only if the signature, format and schema hold
 * and its serial is not below the cached one. An accepted pair is written to one cache file;
 * otherwise a valid cached pair is used, and without one the load fails. The tests cover each
 * refusal, the move from the older two-file cache, and writes that are killed or run at once.
 */
#include "game/manifest/fetch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "fakes/fake_content_server.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_keys.hpp"
#include "game/download/fetch_body.hpp"
#include "game/manifest/cache_file.hpp"
#include "game/manifest/catalogue.hpp"
#include "game/manifest/verify.hpp"
#include "sample_catalogue.hpp"

namespace daredove {
namespace {

using ::testing::HasSubstr;
using testing::sample_catalogue;
using Kind = DaredoveError::Kind;

// A missing file reads as empty text, the same as an empty one, so callers that care must test for
// existence.
std::string read(const std::filesystem::path& path) {
    std::stringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    return contents.str();
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are on disk before the next step.
    std::ofstream(path, std::ios::binary) << bytes;
}

class FetchManifest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared, not the order written here: the keys and
    // server must come before the endpoints made from them, and the endpoints before the client.
    FetchManifest()
        : endpoints_(testing::loopback_endpoints(content_.base_url(), keys_.public_key_base64())),
          client_(http_client(endpoints_)) {}

    // Signs and serves a catalogue; returns the document.
    std::string publish(std::uint64_t serial, std::string schema = "1", std::string tail = "") {
        // The tail is added before signing, so the signature covers it. It gives a copy with the
        // same serial but different bytes, such as `publish(9, "1", "  ")`.
        std::string document = sample_catalogue(serial, schema) + tail;
        content_.publish(document, keys_.sign_base64(document) + "\n");
        return document;
    }

    void put_in_cache(std::uint64_t serial, std::string schema = "1") {
        std::string document = sample_catalogue(serial, schema);
        // The signature has no final line feed here, unlike the one that `publish` serves; both
        // forms are valid.
        write(cache_ / catalogue_cache_name,
              encode_catalogue_cache({document, keys_.sign_base64(document)}));
    }

    // The two files an earlier launcher kept.
    void put_earlier_pair(std::uint64_t serial) {
        std::string document = sample_catalogue(serial);
        write(cache_ / "manifest.json", document);
        write(cache_ / "manifest.json.sig", keys_.sign_base64(document) + "\n");
    }

    // The cache holds a copy of `serial`: a load without the server uses it, and a load offered
    // an older copy keeps it.
    void expect_cached_serial(std::uint64_t serial) {
        // The first half proves that the cache can be read, the second that its serial still
        // counts. The server is left answering 200 with the older copy, so a caller must publish
        // again before its next normal load. The serial must be at least 1, as it is unsigned and
        // `serial - 1` would wrap.
        content_.set_document_status(503);
        auto [offline, printed] = fetch();
        ASSERT_TRUE(offline.has_value()) << offline.error().message();
        EXPECT_EQ(offline->serial, serial);
        content_.set_document_status(200);
        publish(serial - 1);
        auto [older, printed_older] = fetch();
        ASSERT_TRUE(older.has_value());
        EXPECT_EQ(older->serial, serial);
    }

    // What the cache holds; empty texts when it holds nothing readable.
    CatalogueCopy cached() {
        return decode_catalogue_cache(read(cache_ / catalogue_cache_name))
            .value_or(CatalogueCopy{});
    }

    // The result and everything printed on the standard error stream meanwhile.
    std::pair<Result<Manifest>, std::string> fetch() {
        ::testing::internal::CaptureStderr();
        // The result is held in a variable so that the load is over before the capture is read.
        // GoogleTest allows one capture of a stream at a time, so this helper must not run on
        // several threads.
        auto manifest = fetch_manifest(cache_, client_, endpoints_);
        return {std::move(manifest), ::testing::internal::GetCapturedStderr()};
    }

    // These variables are cleared for each test, so that neither a local catalogue nor a proxy set
    // on the developer's machine can divert the requests meant for the loopback server.
    testing::ScopedEnv local_folder_{"BRISEL_MANIFEST_DIR", std::nullopt};
    testing::ScopedEnv http_proxy_{"http_proxy", std::nullopt};
    testing::ScopedEnv all_proxy_{"all_proxy", std::nullopt};
    testing::ScopedEnv all_proxy_upper_{"ALL_PROXY", std::nullopt};
    testing::TempDir temp_;
    std::filesystem::path cache_ = temp_ / "data" / "manifest";
    testing::TestKeyPair keys_;
    testing::FakeContentServer content_;
    Endpoints endpoints_;
    HttpClient client_;
};

TEST_F(FetchManifest, FirstLoadCachesTheExactBytesReceived) {
    // The extra line feed is part of the signed bytes: a cache that trimmed or rewrote the
    // document would no longer match its signature.
    std::string document = publish(5, "1", "\n");

    auto [manifest, printed] = fetch();

    ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
    EXPECT_EQ(manifest->serial, 5u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(cached().document, document);
    EXPECT_EQ(cached().signature, keys_.sign_base64(document) + "\n");
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(testing::file_names_in(cache_), std::vector<std::string>{"catalogue.cache"});
}

TEST_F(FetchManifest, SendsTheLauncherUserAgent) {
    publish(5);
    fetch();
    auto requests = content_.server().requests();
    // One request for the document and one for its signature.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("User-Agent"),
                  "BriselDaredove/0.3.0 (+" + content_.base_url() + ")");
    }
}

TEST_F(FetchManifest, NewerSerialOfCacheAndServerWins) {
    put_in_cache(41);
    publish(42);
    auto [newer, printed_newer] = fetch();
    ASSERT_TRUE(newer.has_value());
    EXPECT_EQ(newer->serial, 42u);
    EXPECT_EQ(cached().document, sample_catalogue(42));

    // The serials are now the other way round: the server's copy is valid but older, so it is
    // ignored with a message and the cache keeps its bytes.
    put_in_cache(42);
    publish(41);
    auto [older, printed_older] = fetch();
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(older->serial, 42u);
    EXPECT_EQ(printed_older,
              "[manifest] manifeste reçu plus ancien que le cache (41 < 42), ignoré\n");
    EXPECT_EQ(cached().document, sample_catalogue(42));
}

TEST_F(FetchManifest, EqualSerialTakesTheReceivedCopy) {
    put_in_cache(9);
    // The serial is the same but two spaces are added, so the cached bytes tell which copy was
    // kept.
    std::string document = publish(9, "1", "  ");
    auto [manifest, printed] = fetch();
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(printed, "");
    EXPECT_EQ(cached().document, document);
}

TEST_F(FetchManifest, ServerFailuresFallBackToTheCache) {
    struct Case {
        const char* name;
        int document_status;
        int signature_status;
        const char* failure;
        const char* curl_words;  // in the log, before the player's words
    };
    // Either half of the pair can fail. In the second case the document arrives whole, but without
    // its signature it is not used.
    const Case cases[] = {
        {"document 500", 500, 200, "127.0.0.1 a répondu 500 (problème du serveur), réessaie plus tard",
         "The requested URL returned error: 500"},
        {"signature 404", 200, 404, "127.0.0.1 a répondu 404 (introuvable), réessaie plus tard",
         "The requested URL returned error: 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy is valid and newer than the cached serial 3, so only the failing status can
        // explain the fallback.
        publish(50);
        content_.set_document_status(c.document_status);
        content_.set_signature_status(c.signature_status);
        // The transfer library's own words are logged first, then the sentence meant for the
        // player. The text is the same with and without a cache, so both halves compare with it.
        std::string line =
            std::string("[réseau] 127.0.0.1 : ") + c.curl_words + "\n" +
            "[manifest] téléchargement impossible, repli sur le cache : " +
            "Erreur réseau : " + c.failure + "\n";

        // The cache is removed because the previous case left one; this half must run without any.
        std::filesystem::remove_all(cache_);
        auto [without_cache, printed_without] = fetch();
        ASSERT_FALSE(without_cache.has_value());
        EXPECT_EQ(without_cache.error().kind(), Kind::ManifestUnavailable);
        EXPECT_EQ(printed_without, line);

        put_in_cache(3);
        auto [with_cache, printed_with] = fetch();
        ASSERT_TRUE(with_cache.has_value());
        EXPECT_EQ(with_cache->serial, 3u);
        EXPECT_EQ(printed_with, line);
        // A failed download leaves the cached copy as it was.
        EXPECT_EQ(cached().document, sample_catalogue(3));
    }
}

TEST_F(FetchManifest, ADocumentPastTheCapIsAbandonedUnverified) {
    // Chunked, so the client learns the length only by reading.
    testing::FakeServer hostile;
    hostile.on_get(testing::FakeServer::exact(testing::FakeContentServer::document_path),
                   [](const httplib::Request&, httplib::Response& response) {
                       response.set_chunked_content_provider(
                           "application/json", [](std::size_t offset, httplib::DataSink& sink) {
                               const std::string piece(1 << 20, ' ');
                               // The stream ends by itself once it has sent more than the cap, so
                               // a client that ignored the cap would finish and fail the checks
                               // below instead of hanging.
                               if (offset > max_document_bytes) {
                                   sink.done();
                                   return true;
                               }
                               return sink.write(piece.data(), piece.size());
                           });
                   });
    const Endpoints endpoints =
        testing::loopback_endpoints(hostile.base_url(), keys_.public_key_base64());
    // This server has its own address, so the test needs its own endpoints and client instead of
    // the fixture's.
    const HttpClient client = http_client(endpoints);
    ::testing::internal::CaptureStderr();
    auto manifest = fetch_manifest(cache_, client, endpoints);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error().kind(), Kind::ManifestUnavailable);
    EXPECT_THAT(printed, HasSubstr("[manifest] téléchargement impossible, repli sur le cache : "));
    // The document is fetched first, and giving up on it ends the load before the signature is
    // asked for.
    EXPECT_EQ(hostile.request_count(testing::FakeContentServer::signature_path), 0u);
}

TEST_F(FetchManifest, UnreachableServerNamesTheClientsFailure) {
    {
        // The server lives only in this block. Its address is copied while it runs, and afterwards
        // nothing listens there, so the connection is refused.
        testing::FakeServer gone;
        endpoints_.content_server = gone.base_url();
    }
    put_in_cache(3);
    auto [manifest, printed] = fetch();
    ASSERT_TRUE(manifest.has_value());
    EXPECT_THAT(printed, HasSubstr("repli sur le cache : Erreur réseau : connexion refusée par 127.0.0.1"));
}

TEST_F(FetchManifest, BadFreshCopyNeverReplacesAGoodCache) {
    struct Case {
        const char* name;
        std::function<void()> serve;
        Kind refusal;
    };
    // The refusals come from three stages: a signature made with another key, signed bytes that do
    // not parse as a catalogue, and a well-formed catalogue whose schema is too new. The two with
    // a serial use 60, above the cached 4, so age is never the reason.
    const Case cases[] = {
        {"bad signature",
         [&] {
             content_.publish(sample_catalogue(60),
                              testing::TestKeyPair().sign_base64(sample_catalogue(60)));
         },
         Kind::ManifestSignature},
        {"signed, not a catalogue", [&] { content_.publish("{}", keys_.sign_base64("{}")); },
         Kind::Json},
        {"signed, newer schema", [&] { publish(60, "2"); }, Kind::DaredoveOutdated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();

        std::filesystem::remove_all(cache_);
        auto [without_cache, printed_without] = fetch();
        ASSERT_FALSE(without_cache.has_value());
        // With no cache to fall back on, the caller gets the precise reason and not the general
        // "unavailable" error. Nothing is printed, since the error itself carries the message.
        EXPECT_EQ(without_cache.error().kind(), c.refusal);
        EXPECT_EQ(printed_without, "");
        EXPECT_FALSE(std::filesystem::exists(cache_ / catalogue_cache_name));

        put_in_cache(4);
        auto [with_cache, printed_with] = fetch();
        ASSERT_TRUE(with_cache.has_value());
        EXPECT_EQ(with_cache->serial, 4u);
        // The message quotes the same refusal, so the text of the error from the first half is
        // reused here.
        EXPECT_EQ(printed_with, "[manifest] manifeste reçu refusé (" +
                                    without_cache.error().message() + "), repli sur le cache\n");
        EXPECT_EQ(cached().document, sample_catalogue(4));
    }
}

TEST_F(FetchManifest, RefusedCacheCountsAsNoCacheSilently) {
    content_.set_document_status(503);
    const std::string document = sample_catalogue(8);
    const std::string signature = keys_.sign_base64(document);
    const std::string file = encode_catalogue_cache({document, signature});
    // Each step spoils a good cache in one way: a newer schema, a wrong signature, a signature
    // that is not valid UTF-8, a file cut short, a header with no document to match, a missing
    // first byte, and no file at all.
    for (auto spoil : std::vector<std::function<void()>>{
             [&] { put_in_cache(8, "2"); },
             [&] {
                 write(cache_ / catalogue_cache_name, encode_catalogue_cache({document, "x"}));
             },
             [&] {
                 write(cache_ / catalogue_cache_name,
                       encode_catalogue_cache({document, "\xff\xfe"}));
             },
             [&] { write(cache_ / catalogue_cache_name, file.substr(0, 25)); },
             [&] {
                 write(cache_ / catalogue_cache_name, "daredove-catalogue\n99999\n" + signature);
             },
             [&] { write(cache_ / catalogue_cache_name, file.substr(1)); },
             [&] { std::filesystem::remove(cache_ / catalogue_cache_name); }}) {
        // A fresh good copy is written each round, so no case inherits the damage of the one
        // before.
        put_in_cache(8);
        spoil();
        auto [manifest, printed] = fetch();
        ASSERT_FALSE(manifest.has_value());
        // The error is the one for a failed download without a cache; what was wrong with the
        // cached file does not show in its kind.
        EXPECT_EQ(manifest.error().kind(), Kind::ManifestUnavailable);
        EXPECT_THAT(printed, HasSubstr("téléchargement impossible"));
    }
}

// A player who upgrades keeps the catalogue the earlier launcher cached, until a copy is
// accepted, which replaces the two files by one.
TEST_F(FetchManifest, TheEarlierPairOfFilesIsReadUntilACopyIsAccepted) {
    put_earlier_pair(30);
    // The check also offers serial 29, which is refused, so the old pair is still in place
    // afterwards.
    expect_cached_serial(30);

    publish(31);
    auto [newer, printed_newer] = fetch();
    ASSERT_TRUE(newer.has_value());
    EXPECT_EQ(newer->serial, 31u);
    // Accepting serial 31 wrote the new file and removed both old ones.
    EXPECT_EQ(testing::file_names_in(cache_), std::vector<std::string>{"catalogue.cache"});
    expect_cached_serial(31);
}

// A load stopped while the cache is written (the disk's file-size limit kills it part way
// through) leaves the previous copy readable: the next load without the server still has a
// catalogue, and its serial still refuses older ones.
TEST_F(FetchManifest, ALoadKilledWhileWritingTheCacheLeavesThePreviousCopy) {
    // Serial 20 is the copy that has to survive.
    publish(20);
    ASSERT_TRUE(fetch().first.has_value());
    std::filesystem::path local = temp_ / "local";
    const std::string document = sample_catalogue(21);
    // White space after the signature is allowed: it makes the signature the larger file, so
    // that the kill comes after the document is written.
    const std::string signature = keys_.sign_base64(document) + std::string(64 * 1024, '\n');
    write(local / "manifest.json", document);
    write(local / "manifest.json.sig", signature);
    {
        // The newer copy comes from a local folder, so the load that gets killed needs no server.
        // The block ends before the last check, which must ask the server again.
        testing::ScopedEnv use_local("BRISEL_MANIFEST_DIR", local.string());
        // The limit is 4096 bytes past the size of the document, while the signature adds more
        // than 64 KiB. The write is therefore stopped well before its end.
        ASSERT_TRUE(testing::killed_while_writing(
            document.size() + 4096, [&] { (void)fetch_manifest(cache_, client_, endpoints_); }));
    }
    expect_cached_serial(20);
}

// The first load that replaces an earlier launcher's two files by the one file, killed at any
// point of writing that file: the earlier pair is still there and read, never removed before
// the one file is whole; a load that completes then leaves the one file only.
TEST_F(FetchManifest, AnUpgradeFromTheEarlierPairKilledWhileWritingKeepsThePair) {
    const std::filesystem::path local = temp_ / "local";
    const std::string document = sample_catalogue(31);
    write(local / "manifest.json", document);
    write(local / "manifest.json.sig", keys_.sign_base64(document) + "\n");
    // Built from the same document and signature as the local folder, line feed included, so its
    // size is exactly that of the file the load will write.
    const std::string one_file =
        encode_catalogue_cache(CatalogueCopy{document, keys_.sign_base64(document) + "\n"});
    // The kill comes right after the first byte, around the middle of the document, and one byte
    // before the file is whole.
    for (const std::uint64_t limit : {std::uint64_t{1}, std::uint64_t{document.size() / 2},
                                      std::uint64_t{one_file.size() - 1}}) {
        SCOPED_TRACE("killed past byte " + std::to_string(limit));
        // Each round starts again from the old pair alone, so a leftover of the previous kill
        // cannot help or hide a failure.
        std::filesystem::remove_all(cache_);
        put_earlier_pair(30);
        {
            testing::ScopedEnv use_local("BRISEL_MANIFEST_DIR", local.string());
            ASSERT_TRUE(testing::killed_while_writing(
                limit, [&] { (void)fetch_manifest(cache_, client_, endpoints_); }));
        }
        // The child is forked once the fake server's threads sleep, even those still starting
        // at the first kill, so it holds no lock of a thread it lacks.
        EXPECT_EQ(read(cache_ / "manifest.json"), sample_catalogue(30));
        EXPECT_TRUE(std::filesystem::exists(cache_ / "manifest.json.sig"));
        EXPECT_FALSE(std::filesystem::exists(cache_ / catalogue_cache_name));
    }
    // After the last kill the old pair is not only present but still accepted as a cache.
    expect_cached_serial(30);
    // The same local copy, now loaded without a limit, completes the upgrade.
    testing::ScopedEnv use_local("BRISEL_MANIFEST_DIR", local.string());
    auto [upgraded, printed] = fetch();
    ASSERT_TRUE(upgraded.has_value()) << upgraded.error().message();
    EXPECT_EQ(upgraded->serial, 31u);
    EXPECT_EQ(testing::file_names_in(cache_), std::vector<std::string>{"catalogue.cache"});
}

TEST_F(FetchManifest, LocalFolderReplacesTheDownload) {
    std::filesystem::path local = temp_ / "local";
    std::string document = sample_catalogue(77);
    write(local / "manifest.json", document);
    // The signature ends with a Windows line ending, which is accepted and later found unchanged
    // in the cache.
    write(local / "manifest.json.sig", keys_.sign_base64(document) + "\r\n");
    // The server offers a higher serial, so a load that asked it would return 99 and not 77.
    publish(99);
    testing::ScopedEnv use_local("BRISEL_MANIFEST_DIR", local.string());

    auto [manifest, printed] = fetch();

    ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
    EXPECT_EQ(manifest->serial, 77u);
    EXPECT_EQ(content_.server().requests().size(), 0u);
    EXPECT_EQ(cached().signature, keys_.sign_base64(document) + "\r\n");
}

TEST_F(FetchManifest, LocalFolderWithoutCatalogueFallsBackWithTheDiskError) {
    // This folder is never created, so reading the catalogue from it fails with the system's "not
    // found" error.
    testing::ScopedEnv use_local("BRISEL_MANIFEST_DIR", (temp_ / "empty").string());
    put_in_cache(12);

    auto [manifest, printed] = fetch();

    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->serial, 12u);
    // The system's own words go to the log first, then the sentence for the player. A failed local
    // read counts as a failed download, but the server is not tried in its place.
    EXPECT_EQ(printed,
              "[disque] No such file or directory (os error 2)\n"
              "[manifest] téléchargement impossible, repli sur le cache : "
              "Erreur disque : un fichier ou un dossier attendu est introuvable : il a peut-être "
              "été déplacé ou supprimé. Réessaie.\n");
    EXPECT_EQ(content_.server().requests().size(), 0u);
}

TEST_F(FetchManifest, UnwritableCacheIsADiskError) {
    publish(5);
    // A regular file stands where a parent folder is needed, so the cache folder cannot be
    // created.
    write(temp_ / "blocked", "a file where the cache folder should be");
    cache_ = temp_ / "blocked" / "manifest";
    auto [manifest, printed] = fetch();
    ASSERT_FALSE(manifest.has_value());
    // The catalogue was received and is valid, yet the load fails: a copy that cannot be saved is
    // not handed out.
    EXPECT_EQ(manifest.error().kind(), Kind::Io);
}

// Loads that run at once each write the cache: a reader never finds a cache file half
// written or a document beside another copy's signature, and what they leave is one whole pair.
TEST_F(FetchManifest, ConcurrentLoadsNeverLeaveATornCache) {
    std::vector<std::string> documents, signatures;
    for (int i = 0; i < 2; ++i) {
        // Both copies have serial 5, so either may replace the other. They differ by 300,000
        // bytes, which makes a mix of the two easy to detect.
        documents.push_back(sample_catalogue(5) + std::string(300000 * (i + 1), ' '));
        signatures.push_back(keys_.sign_base64(documents.back()));
    }
    // A load's two requests share its client's connection, hence one remote port.
    content_.server().raw().set_pre_routing_handler(
        [&](const httplib::Request& request, httplib::Response& response) {
            // The port's parity picks the copy: an even port gets the first document and its
            // signature, an odd one the second. Choosing per request instead would serve
            // mismatched pairs.
            int copy = request.remote_port % 2;
            bool signature = request.path.ends_with(".sig");
            response.set_content(signature ? signatures[copy] : documents[copy], "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });

    std::atomic<bool> loading = true;
    std::atomic<int> failures = 0, torn_reads = 0;
    std::thread reader([&] {
        while (loading) {
            std::error_code missing;
            // Until the first load has written the file, `cached` would return empty texts and
            // count as torn, so the reader waits for it to exist.
            if (!std::filesystem::exists(cache_ / catalogue_cache_name, missing)) continue;
            const CatalogueCopy now = cached();
            // A whole copy is a document together with its own signature; the document of one
            // beside the signature of the other counts as torn.
            const bool whole = (now.document == documents[0] && now.signature == signatures[0]) ||
                               (now.document == documents[1] && now.signature == signatures[1]);
            if (!whole) ++torn_reads;
        }
    });
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> loads;
    // Four threads do six loads each, 24 in all, and each thread has its own client and so its own
    // connection.
    for (int i = 0; i < 4; ++i) {
        loads.emplace_back([&] {
            HttpClient client = http_client(endpoints_);
            for (int round = 0; round < 6; ++round) {
                // Calls the loader directly, because the `fetch` helper captures standard error
                // and captures cannot overlap. One capture surrounds all the threads.
                if (!fetch_manifest(cache_, client, endpoints_)) ++failures;
            }
        });
    }
    for (auto& load : loads) load.join();
    // Cleared only after all the loads have joined, so the reader overlaps every write; it must
    // stop before the counters are checked.
    loading = false;
    reader.join();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn_reads, 0);
    // Comparing bytes is not enough at the end: the remaining pair must also pass the real
    // signature check.
    auto cached_copy =
        verify_manifest(cached().document, cached().signature, keys_.public_key_base64());
    EXPECT_TRUE(cached_copy.has_value());
}

TEST(GetCatalogue, AnswersTheErrorTextWhenNothingCanBeHad) {
    testing::TempDir home;
    // The catalogue's default folder lies under the home folder, so a temporary home keeps the
    // test away from the player's own cache.
    testing::ScopedEnv use_home("HOME", home.path().string());
    testing::ScopedEnv no_local("BRISEL_MANIFEST_DIR", std::nullopt);
    testing::TestKeyPair keys;
    // Nothing is published yet and the new home has no cache, so the first call has no source
    // left.
    testing::FakeContentServer content;
    Endpoints endpoints = testing::loopback_endpoints(content.base_url(), keys.public_key_base64());

    ::testing::internal::CaptureStderr();
    auto answer = get_catalogue(endpoints);
    ::testing::internal::GetCapturedStderr();

    ASSERT_FALSE(answer.has_value());
    // The error is given as a JSON string, hence the quotes that are part of the text.
    EXPECT_EQ(
        error_to_string(answer.error()),
        "\"Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.\"");

    // With a copy on the server, the same call now succeeds: the earlier failure is not
    // remembered.
    std::string document = sample_catalogue(3);
    content.publish(document, keys.sign_base64(document));
    auto loaded = get_catalogue(endpoints);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // The answer is JSON text, and a mode without an image carries an explicit null.
    EXPECT_THAT(*loaded, HasSubstr(R"({"id":"survie","name":"Survie","image":null})"));
    EXPECT_TRUE(std::filesystem::exists(home / ".brisellauncher" / "manifest" / "catalogue.cache"));
}

}  // namespace
}  // namespace daredove
