/*
 * Exercises the downloader from the single file up to the batch: hashing, retries, partial files,
 * files already in place, deadlines, and the sharing of transfers among threads. Most tests give
 * download_one or download_all a BodyFetch that pushes pieces into a sink; a sink that returns
 * false tells the fetch to stop, and the fetch then reports a failure. The in-memory server counts
 * requests, so a test can tell a file accepted in place from one fetched again, and can count
 * attempts. Batch tests run several workers at once, so what their fetches share is atomic or
 * under a mutex. The tests over HTTP use a real client against a local server instead.
 */
#include "game/download/downloader.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "fakes/fake_server.hpp"
#include "fakes/file_faults.hpp"
#include "fakes/returns_by_itself.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/fetch_body.hpp"
#include "game/download/file_hasher.hpp"
#include "game/download/http_fetch.hpp"

namespace daredove {
namespace {

using testing::TempDir;

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The stream is a temporary, closed at the end of its statement, so the content is on disk before
// the caller goes on.
void write_file(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// An in-memory server: each address answers a body, or a status that fails the exchange.
struct FakeServer {
    struct Answer {
        std::string body;
        int status = 200;
    };
    std::map<std::string, Answer> answers;
    // Guards requests and the lookup in answers, since the workers of a batch fetch at the same
    // time. Tests fill answers without it, before they start a download.
    std::mutex mutex;
    std::map<std::string, int> requests;

    // The returned function keeps a pointer to this server, which must outlive each copy of it. A
    // request is counted before its answer is looked up, so failed exchanges count too.
    BodyFetch fetch() {
        return [this](const std::string& url, const PieceSink& sink) -> Result<void> {
            Answer answer;
            {
                // The answer is copied out and the lock released before the sink is called, so
                // that one slow transfer does not hold up the others.
                const std::lock_guard lock(mutex);
                ++requests[url];
                auto found = answers.find(url);
                if (found == answers.end())
                    answer.status = 404;
                else
                    answer = found->second;
            }
            // An error status ends the exchange without a call to the sink, so the downloader sees
            // a failure with no bytes at all.
            if (answer.status >= 400) {
                return fail(DaredoveError::network(
                    {"HTTP status " + std::to_string(answer.status) + " for " + url}));
            }
            // Several small pieces, to exercise the running digest.
            std::string_view rest = answer.body;
            // The 11 bytes of "hello world" arrive as "hello w" and "orld". An empty body makes no
            // call to the sink and still succeeds.
            while (!rest.empty()) {
                const auto piece = rest.substr(0, 7);
                if (!sink(piece)) return fail(DaredoveError::network({"abandoned"}));
                rest.remove_prefix(piece.size());
            }
            return {};
        };
    }
    // Asking about an address that was not requested adds an entry of zero, which leaves
    // total_requests unchanged.
    int count(const std::string& url) {
        const std::lock_guard lock(mutex);
        return requests[url];
    }
    int total_requests() {
        const std::lock_guard lock(mutex);
        int sum = 0;
        for (const auto& [url, n] : requests) sum += n;
        return sum;
    }
};

constexpr std::string_view hello = "hello world";
constexpr std::string_view hello_sha1 = "2aae6c35c94fcfb415dbe95f408b9ce91ee846ed";

TEST(FileHasher, DigestsDoNotDependOnSplitsAndCompareExactly) {
    FileHasher whole(ExpectedHash::Kind::Sha1);
    file_hasher_update(whole, hello);
    EXPECT_TRUE(file_hasher_matches(whole, hello_sha1));

    FileHasher split(ExpectedHash::Kind::Sha1);
    file_hasher_update(split, "hel");
    // An empty piece must leave the running digest as it was; fetches in the tests below also send
    // such pieces.
    file_hasher_update(split, "");
    file_hasher_update(split, "lo world");
    EXPECT_TRUE(file_hasher_matches(split, hello_sha1));

    std::string upper(hello_sha1);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FileHasher shouting(ExpectedHash::Kind::Sha1);
    file_hasher_update(shouting, hello);
    // The comparison is case-sensitive: a digest published in upper case does not match, even for
    // the right bytes.
    EXPECT_FALSE(file_hasher_matches(shouting, upper));

    // Nothing is fed to this hasher before the comparison, so a digest must be available without a
    // single update.
    FileHasher sha512(ExpectedHash::Kind::Sha512);
    EXPECT_TRUE(file_hasher_matches(sha512,
                                    "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9"
                                    "ce47d0d13c5d85f2b0ff8318d2877ee"
                                    "c2f63b931bd47417a81a538327af927da3e"));
    // The bytes cover a leading zero digit and a trailing one: 0x0f must give "0f" and not "f",
    // and 0xa0 must give "a0".
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
}

struct DownloaderTest : ::testing::Test {
    TempDir dir;
    FakeServer server;

    // Size and digest are independent, and either may be absent, which decides what the downloader
    // can check. The destination lies two folders deep in a folder that starts empty, so a
    // download has to create them unless the test did so first.
    DownloadItem item(std::string name, std::optional<std::uint64_t> size,
                      std::optional<std::string> sha1) {
        DownloadItem result;
        result.size = size;
        if (sha1) result.expected_hash = ExpectedHash::sha1(*sha1);
        result.url = "http://fake/" + name;
        result.dest = dir / "deep" / "folders" / name;
        return result;
    }
};

TEST_F(DownloaderTest, FetchesIntoMissingFoldersAndLeavesNoPartialFile) {
    server.answers["http://fake/a.txt"] = {std::string(hello)};
    const auto a = item("a.txt", hello.size(), std::string(hello_sha1));
    ASSERT_TRUE(download_one(server.fetch(), a));
    EXPECT_EQ(read_file(a.dest), hello);
    EXPECT_FALSE(std::filesystem::exists(partial_path(a.dest)));
    EXPECT_EQ(partial_path(a.dest).filename(), "a.txt.part");
}

TEST_F(DownloaderTest, APartialFileLeftByAnInterruptedRunIsEmptiedFirst) {
    // Longer than the body: a tail left behind would pass the checks, which see only the bytes
    // received.
    const auto a = item("a.txt", hello.size(), std::string(hello_sha1));
    std::filesystem::create_directories(a.dest.parent_path());
    // 4096 bytes against a body of 11: without emptying, 4085 bytes of "x" would follow the text
    // in the final file.
    write_file(partial_path(a.dest), std::string(4096, 'x'));
    server.answers["http://fake/a.txt"] = {std::string(hello)};
    ASSERT_TRUE(download_one(server.fetch(), a));
    EXPECT_EQ(read_file(a.dest), hello);
}

TEST_F(DownloaderTest, ServerErrorsAreRetriedThreeTimesThenNetwork) {
    server.answers["http://fake/a"] = {"", 500};
    const auto result = download_one(server.fetch(), item("a", std::nullopt, std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Network);
    // Three is the total number of attempts, the first included.
    EXPECT_EQ(server.count("http://fake/a"), 3);
    EXPECT_FALSE(std::filesystem::exists(partial_path(item("a", {}, {}).dest)));
}

// Each case serves the same 11 bytes and varies only what is expected of them. A mismatch is
// retried like a network failure, hence three requests, and the final error carries the address.
// Neither the destination nor the partial file may remain, or a later run could take bad bytes for
// a finished file.
TEST_F(DownloaderTest, VerificationFailuresGiveCorruptedAndRemoveThePartialFile) {
    std::string upper(hello_sha1);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        std::optional<std::uint64_t> size;
        std::optional<std::string> sha1;
    };
    const Case cases[] = {
        {"wrong digest", std::nullopt, std::string(40, '0')},
        {"upper-case digest", hello.size(), upper},
        {"short body without digest", hello.size() + 1, std::nullopt},
        {"long body", hello.size() - 1, std::string(hello_sha1)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case keeps its request count apart and its destination empty.
        const std::string name = "f" + std::to_string(n++);
        server.answers["http://fake/" + name] = {std::string(hello)};
        const auto it = item(name, c.size, c.sha1);
        const auto result = download_one(server.fetch(), it);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), DaredoveError::corrupted(it.url));
        EXPECT_EQ(server.count(it.url), 3);
        EXPECT_FALSE(std::filesystem::exists(it.dest));
        EXPECT_FALSE(std::filesystem::exists(partial_path(it.dest)));
    }
}

TEST_F(DownloaderTest, AFailureToPutTheFileInPlaceRemovesThePartialFile) {
    // The disk fills while the body is written.
    testing::SmallDisk disk(64 * 1024);
    const std::string body(200'000, 'b');
    server.answers["http://fake/big"] = {body};
    DownloadItem big = item("big", body.size(), std::nullopt);
    big.dest = disk / "big";
    const auto full = download_one(server.fetch(), big);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text(), "No space left on device (os error 28)");
    EXPECT_TRUE(testing::file_names_in(disk.path()).empty());

    // A folder stands where the file goes: the rename fails.
    server.answers["http://fake/a.txt"] = {std::string(hello)};
    const auto a = item("a.txt", hello.size(), std::string(hello_sha1));
    // The folder is given a content because a file cannot be renamed over a directory, and the
    // subfolder also keeps it from being removed as an empty one.
    std::filesystem::create_directories(a.dest / "inside");
    ASSERT_FALSE(download_one(server.fetch(), a));
    EXPECT_FALSE(std::filesystem::exists(partial_path(a.dest)));
}

// The fetch delivers "hello", looks for the partial file, then offers the rest. When the peer
// fails, all 11 bytes may have been accepted with a correct digest, yet the failed exchange must
// still keep the file from being put in place. When the batch gives up, the flag is raised between
// the two pieces.
TEST_F(DownloaderTest, AnExchangeCutAfterItsFirstBytesRemovesThePartialFile) {
    std::atomic<bool> cancelled{false};
    struct Case {
        const char* what;
        bool cancel;  // the batch gives up on the exchange, else the peer fails it
    };
    for (const Case& c : {Case{"peer fails", false}, Case{"batch gives up", true}}) {
        SCOPED_TRACE(c.what);
        // The flag is shared by both cases and the second one raises it, so it is lowered before
        // each download.
        cancelled = false;
        bool had_partial_file = false;
        const auto it = item("cut", hello.size(), std::string(hello_sha1));
        const BodyFetch fetch = [&](const std::string&, const PieceSink& sink) -> Result<void> {
            if (!sink(hello.substr(0, 5))) return fail(DaredoveError::network({"abandoned"}));
            had_partial_file = std::filesystem::exists(partial_path(it.dest));
            if (c.cancel) cancelled = true;
            if (!sink(hello.substr(5))) return fail(DaredoveError::network({"abandoned"}));
            return fail(DaredoveError::network({"connection reset"}));
        };
        ASSERT_FALSE(download_one(fetch, it, cancelled));
        // Shows that there was something to clean up; without it the empty folder below would
        // prove nothing.
        EXPECT_TRUE(had_partial_file);
        EXPECT_TRUE(testing::file_names_in(it.dest.parent_path()).empty());
    }
}

TEST_F(DownloaderTest, ALinkAtThePartialFilesNameIsNeverWrittenThrough) {
    TempDir outside;
    write_file(outside / "victim", "someone else's file");
    server.answers["http://fake/a.txt"] = {std::string(hello)};
    const auto a = item("a.txt", hello.size(), std::string(hello_sha1));
    std::filesystem::create_directories(a.dest.parent_path());
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        // The first round leaves a finished file, which would be accepted by its size in the
        // second, and the link would then go untested. In the first round there is nothing to
        // remove, which is not an error.
        std::filesystem::remove(a.dest);
        if (hard) {
            // A hard link is the same file under a second name, so emptying or writing it in place
            // would change the victim, and no test for symbolic links would notice.
            std::filesystem::create_hard_link(outside / "victim", partial_path(a.dest));
        } else {
            std::filesystem::create_symlink(outside / "victim", partial_path(a.dest));
        }
        ASSERT_TRUE(download_one(server.fetch(), a));
        EXPECT_EQ(read_file(outside / "victim"), "someone else's file");
        EXPECT_EQ(read_file(a.dest), hello);
        // Had the link itself been renamed into place, reading through it could still give some
        // content; this checks that the destination is a file of its own.
        EXPECT_FALSE(std::filesystem::is_symlink(a.dest));
        EXPECT_EQ(testing::file_names_in(a.dest.parent_path()), std::vector<std::string>{"a.txt"});
    }
}

// The server makes no call to the sink for an empty body, so the file has to be created even
// though no piece arrives.
TEST_F(DownloaderTest, EmptyBodyOfSizeZeroSucceeds) {
    server.answers["http://fake/empty"] = {""};
    const auto it = item("empty", 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    ASSERT_TRUE(download_one(server.fetch(), it));
    EXPECT_TRUE(std::filesystem::exists(it.dest));
    EXPECT_EQ(std::filesystem::file_size(it.dest), 0u);
}

// Shows which check decides for a file already in place. A known size decides alone, even if a
// digest is also known; a digest without a size makes the content be read; with neither, being
// there is enough. A file that fails its check is replaced with one request, and one that passes
// is left as it is with none.
TEST_F(DownloaderTest, ExistingFilesPassTheCheapTest) {
    server.answers["http://fake/same-size"] = {std::string(hello)};
    server.answers["http://fake/other-size"] = {std::string(hello)};
    server.answers["http://fake/hash-ok"] = {std::string(hello)};
    server.answers["http://fake/hash-bad"] = {std::string(hello)};
    server.answers["http://fake/anything"] = {std::string(hello)};

    auto same = item("same-size", hello.size(), std::string(hello_sha1));
    write_file(same.dest, "HELLO WORLD");  // same length, other content: accepted
    auto other = item("other-size", hello.size(), std::string(hello_sha1));
    write_file(other.dest, "stale");
    auto hash_ok = item("hash-ok", std::nullopt, std::string(hello_sha1));
    write_file(hash_ok.dest, hello);
    auto hash_bad = item("hash-bad", std::nullopt, std::string(hello_sha1));
    // As long as the served body, so only the digest can tell them apart; the same content passes
    // above, where the size is known.
    write_file(hash_bad.dest, "HELLO WORLD");
    auto anything = item("anything", std::nullopt, std::nullopt);
    write_file(anything.dest, "whatever");

    for (const auto* it : {&same, &other, &hash_ok, &hash_bad, &anything}) {
        ASSERT_TRUE(download_one(server.fetch(), *it)) << it->url;
    }
    EXPECT_EQ(read_file(same.dest), "HELLO WORLD");
    EXPECT_EQ(server.count(same.url), 0);
    EXPECT_EQ(read_file(other.dest), hello);
    EXPECT_EQ(server.count(other.url), 1);
    EXPECT_EQ(server.count(hash_ok.url), 0);
    EXPECT_EQ(read_file(hash_bad.dest), hello);
    EXPECT_EQ(server.count(hash_bad.url), 1);
    EXPECT_EQ(read_file(anything.dest), "whatever");
    EXPECT_EQ(server.count(anything.url), 0);
}

TEST_F(DownloaderTest, UnreadableFileToHashFailsWithIoWithoutRequest) {
    // No size is given, so the downloader must hash what stands at the destination. The read error
    // is reported at once instead of being taken as a reason to download.
    auto it = item("dir-in-the-way", std::nullopt, std::string(hello_sha1));
    std::filesystem::create_directories(it.dest);  // a folder cannot be read as a file
    const auto result = download_one(server.fetch(), it);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Io);
    EXPECT_EQ(server.total_requests(), 0);
}

TEST_F(DownloaderTest, ExecutableFilesGetTheirExecuteBits) {
    server.answers["http://fake/java"] = {std::string(hello)};
    auto it = item("java", hello.size(), std::string(hello_sha1));
    it.executable = true;
    ASSERT_TRUE(download_one(server.fetch(), it));
    const auto perms = std::filesystem::status(it.dest).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

    // Takes the execute bit away but keeps the size, so the file still counts as present.
    std::filesystem::permissions(
        it.dest, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(download_one(server.fetch(), it));  // in place: only the bits are mended
    EXPECT_EQ(server.count(it.url), 1);
    const auto mended = std::filesystem::status(it.dest).permissions();
    EXPECT_NE(mended & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST_F(DownloaderTest, EmptyBatchReportsZeroOfZero) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    ASSERT_TRUE(download_all(
        {}, server.fetch(), [&](std::uint64_t d, std::uint64_t t) { reports.emplace_back(d, t); }));
    EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
}

// Forty items give 41 reports: 0 before any file, then one for each file, up to 40. The vector has
// no lock, so the test relies on reports that do not overlap and that come in increasing order.
TEST_F(DownloaderTest, BatchOfFilesInPlaceMakesNoRequestAndCountsEach) {
    std::vector<DownloadItem> items;
    for (int i = 0; i < 40; ++i) {
        auto it = item("present" + std::to_string(i), hello.size(), std::string(hello_sha1));
        write_file(it.dest, hello);
        items.push_back(it);
    }
    std::vector<std::uint64_t> dones;
    ASSERT_TRUE(download_all(items, server.fetch(), [&](std::uint64_t d, std::uint64_t t) {
        EXPECT_EQ(t, 40u);
        dones.push_back(d);
    }));
    ASSERT_EQ(dones.size(), 41u);
    for (std::uint64_t i = 0; i <= 40; ++i) EXPECT_EQ(dones[i], i);
    EXPECT_EQ(server.total_requests(), 0);
}

// The batch holds 4 + 1 + 95 = 100 items. Its five reports are (0, 100) to (4, 100), and the
// failed item adds none.
TEST_F(DownloaderTest, BatchStopsAtTheFirstFailureAfterReportingTheSuccessesBefore) {
    // Four files are in place and finish first; the fifth to finish fails; the others would
    // need a request that blocks until the batch gives up on them.
    std::vector<DownloadItem> items;
    for (int i = 0; i < 4; ++i) {
        auto it = item("ok" + std::to_string(i), hello.size(), std::nullopt);
        write_file(it.dest, hello);
        items.push_back(it);
    }
    server.answers["http://fake/broken"] = {"", 500};
    items.push_back(item("broken", std::nullopt, std::nullopt));
    std::atomic<bool> released{false};
    std::atomic<std::size_t> reported{0};
    const BodyFetch inner = server.fetch();
    const BodyFetch fetch = [&](const std::string& url, const PieceSink& sink) -> Result<void> {
        if (url == "http://fake/broken") {
            // The failure comes fifth: only once the start and the four files in place are
            // reported, however the workers happen to be scheduled.
            while (reported < 5) std::this_thread::yield();
            return inner(url, sink);
        }
        // Stalls like a slow server, until the batch abandons the exchange.
        while (sink("")) {
            std::this_thread::yield();
            if (released) break;
        }
        return fail(DaredoveError::network({"abandoned"}));
    };
    for (int i = 0; i < 95; ++i) items.push_back(item("slow" + std::to_string(i), 5, std::nullopt));

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    const auto result = download_all(items, fetch, [&](std::uint64_t d, std::uint64_t t) {
        reports.emplace_back(d, t);
        // Raised after the report is stored, and atomic because the fetch of the broken item waits
        // on it from a worker.
        ++reported;
    });
    released = true;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Network);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (std::pair<std::uint64_t, std::uint64_t>{4, 100}));
    EXPECT_EQ(reports.size(), 5u);
    // Items after the first sixteen never started.
    EXPECT_FALSE(std::filesystem::exists(partial_path(items.back().dest)));
}

// The broken item comes first and fails without waiting, while the others hold their places until
// the batch stops. A worker that took another item between the failure and the stop would show up
// in started.
TEST_F(DownloaderTest, TheFailingWorkerStopsTheBatchBeforeAnyOtherItemStarts) {
    std::vector<DownloadItem> items;
    items.push_back(item("broken", std::nullopt, std::nullopt));
    for (int i = 0; i < 40; ++i) items.push_back(item("slow" + std::to_string(i), 5, std::nullopt));
    std::mutex mutex;
    std::vector<std::string> started;
    const BodyFetch fetch = [&](const std::string& url, const PieceSink& sink) -> Result<void> {
        {
            const std::lock_guard lock(mutex);
            started.push_back(url);
        }
        if (url == "http://fake/broken") return fail(DaredoveError::network({"404"}));
        while (sink("")) std::this_thread::yield();  // stalls until the batch gives up
        return fail(DaredoveError::network({"abandoned"}));
    };
    // Whether an extra item slips in depends on how the threads are scheduled, so the batch is run
    // several times to give the fault more chances to show.
    for (int run = 0; run < 5; ++run) {
        started.clear();
        ASSERT_FALSE(download_all(items, fetch, [](std::uint64_t, std::uint64_t) {}));
        for (const std::string& url : started) {
            // The broken item takes one place, so the slow ones may fill the rest: with sixteen in
            // flight the bound is 15, slow14 may start and slow15 may not. The broken address may
            // be listed several times, since failed attempts are retried.
            const bool among_first = url == "http://fake/broken" ||
                                     std::stoi(url.substr(std::string("http://fake/slow").size())) <
                                         static_cast<int>(max_downloads_in_flight) - 1;
            EXPECT_TRUE(among_first) << url << " started after the failure";
        }
    }
}

// What a batch's groups were handed at once, before any of them answered.
struct HandedAtOnce {
    std::mutex mutex;
    std::condition_variable all_in;
    // Filled in the order in which the groups reach the lock, which need not be the order of the
    // shares.
    std::vector<std::size_t> counts;  // one a group
    std::size_t total = 0;
};

// A fetch group that answers every transfer with one byte once it runs, after noting how many
// it was handed at once. It first waits for the batch's other groups to be handed theirs (ten
// seconds at most), so that no thread finishes the batch before another has started.
class OneByteGroup final : public FetchGroup {
  public:
    explicit OneByteGroup(HandedAtOnce& handed) : handed_(handed) {}

    // Only queues the transfer; nothing is delivered before run. The sink is kept by address, so
    // it must stay alive until its transfer has been answered.
    void start(const std::string&, const PieceSink& sink,
               std::function<void(FetchResult)> ended) override {
        pending_.push_back({&sink, std::move(ended)});
    }

    void run() override {
        {
            std::unique_lock lock(handed_.mutex);
            // Noted before any transfer is answered, because ended may queue further items and the
            // number would then no longer be the share first handed out.
            handed_.counts.push_back(pending_.size());
            handed_.total += pending_.size();
            handed_.all_in.notify_all();
            // The wait gives up the lock, which lets the other groups add theirs. With shares of
            // 6, 5 and 5 the total goes 6, 11, 16, and the last group finds the condition met and
            // passes straight through. If the total is not reached, the time limit lets the batch
            // finish, so the comparison of counts can fail instead of the test hanging.
            handed_.all_in.wait_for(lock, std::chrono::seconds(10), [this] {
                return handed_.total >= max_downloads_in_flight;
            });
        }
        while (!pending_.empty()) {
            // Taken out of the queue before ended is called, since ended may call start and add to
            // the same queue. The loop then serves those additions as well, until nothing is left.
            Pending next = std::move(pending_.front());
            pending_.pop_front();
            (*next.sink)("x");
            next.ended({});  // may start the next item
        }
    }

  private:
    struct Pending {
        const PieceSink* sink;
        std::function<void(FetchResult)> ended;
    };
    HandedAtOnce& handed_;
    std::deque<Pending> pending_;
};

// The calling thread, and the threads it starts, run on the first `count` cores it may use
// until this ends.
class CoresLimited {
  public:
    explicit CoresLimited(int count) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t limited;
        CPU_ZERO(&limited);
        // Stops at whichever comes first, enough cores or the end of the set. If cores 2, 3 and 5
        // are usable, a count of 2 keeps 2 and 3, and a count of 8 keeps all three.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &limited);
                ++taken;
            }
        }
        // A pid of 0 means the calling thread. Threads it creates later inherit the mask, but
        // those already running keep theirs, so the limit must be set before the batch starts its
        // workers.
        sched_setaffinity(0, sizeof limited, &limited);
    }
    ~CoresLimited() { sched_setaffinity(0, sizeof before_, &before_); }
    // A copy would restore the saved mask a second time, perhaps while another limit is in force.
    CoresLimited(const CoresLimited&) = delete;
    CoresLimited& operator=(const CoresLimited&) = delete;

  private:
    cpu_set_t before_{};
};

// The number of threads is the least of the cores, the items and four, with an unknown core count
// taken as one. The sixteen transfers are divided evenly and the remainder goes to the first
// threads: three threads get 5 each and one is left over, hence 6, 5, 5. A single item still gets
// a share of 16, because shares are limits on transfers and not numbers of items.
TEST(GroupShares, TheSixteenAreSharedWholeAmongOneThreadACoreUpToFour) {
    struct Case {
        std::size_t cores;
        std::size_t items;
        std::vector<std::size_t> shares;  // transfers at once, one a thread
    };
    const Case cases[] = {
        {0, 40, {16}},  // no core count known: one thread
        {1, 40, {16}},
        {2, 40, {8, 8}},
        {3, 40, {6, 5, 5}},
        {4, 40, {4, 4, 4, 4}},
        {5, 40, {4, 4, 4, 4}},
        {6, 40, {4, 4, 4, 4}},
        {7, 40, {4, 4, 4, 4}},
        {8, 40, {4, 4, 4, 4}},
        // Fewer items than threads: no thread without an item.
        {8, 1, {16}},
        {8, 3, {6, 5, 5}},
        {3, 2, {8, 8}},
        {8, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(group_shares(c.cores, c.items), c.shares)
            << c.cores << " cores, " << c.items << " items";
    }
}

TEST_F(DownloaderTest, ABatchHandsEachGroupItsShareOfTheCoresItMayRunOn) {
    cpu_set_t usable;
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    // Counted before any limit is set; inside the loop the mask would give the reduced number.
    const int cores = CPU_COUNT(&usable);
    // Every row runs: one that asks for more cores than the runner has runs on all it has.
    for (int given = 1; given <= 8; ++given) {
        // A limit above the usable cores changes nothing: with 4 usable cores, the rows for 5 to 8
        // all expect the shares of 4.
        const int runs_on = std::min(given, cores);
        std::vector<DownloadItem> items;
        for (int i = 0; i < 40; ++i) {
            items.push_back(item("one" + std::to_string(i), 1, std::nullopt));
        }
        HandedAtOnce handed;
        // The plain fetch fails on purpose, so the batch can succeed only through the groups. The
        // second function makes a new group at each call, and all of them report to the same
        // record.
        const BodyFetch fetch(
            [](const std::string&, const PieceSink&, std::optional<std::uint64_t>) -> FetchResult {
                return fail(DaredoveError::network({"plain fetch used"}));
            },
            [&]() -> std::unique_ptr<FetchGroup> {
                return std::make_unique<OneByteGroup>(handed);
            });
        {
            // Confined to this block so that the mask is restored before the next row sets its
            // own.
            const CoresLimited limited(given);
            ASSERT_TRUE(download_all(items, fetch, [](std::uint64_t, std::uint64_t) {}))
                << runs_on << " cores";
        }
        // Groups arrive in any order, whereas group_shares lists the larger shares first.
        std::ranges::sort(handed.counts, std::greater<>());
        EXPECT_EQ(handed.counts, group_shares(static_cast<std::size_t>(runs_on), items.size()))
            << runs_on << " cores";
        for (const auto& it : items) EXPECT_EQ(read_file(it.dest), "x");
        // The next row uses the same names, and files of the right size left in place would be
        // accepted without a transfer.
        std::filesystem::remove_all(dir / "deep");
    }
}

// The first piece is 1 MiB against a size of 22 bytes, so the sink must refuse it outright. Pieces
// are counted only once accepted, and the counter runs across all attempts.
TEST_F(DownloaderTest, ABodyLongerThanItsSizeIsCutAtOnce) {
    std::uint64_t delivered = 0;
    const BodyFetch fetch = [&](const std::string&, const PieceSink& sink) -> Result<void> {
        const std::string piece(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) {
            if (!sink(piece)) return fail(DaredoveError::network({"abandoned"}));
            delivered += piece.size();
        }
        return {};
    };
    const auto result = download_one(fetch, item("small", 22, std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Corrupted);
    EXPECT_EQ(delivered, 0u);  // not one piece past the published size, in any attempt
}

// A document is bounded by the HTTP client itself: a body past the bound, announced or found
// out by reading, is abandoned and counts as corrupted.
TEST(DownloaderOverHttp, ADocumentPastItsBoundIsCorruptedWhetherAnnouncedOrNot) {
    // This is the HTTP server from the fakes, not the in-memory struct of the same name above,
    // hence the qualified name.
    testing::FakeServer http;
    std::atomic<std::size_t> sent{0};
    http.on_get(testing::FakeServer::exact("/chunked"),
                [&sent](const httplib::Request&, httplib::Response& response) {
                    response.set_chunked_content_provider(
                        "application/json", [&sent](std::size_t offset, httplib::DataSink& sink) {
                            // Lets the body run to twice the bound before it ends, so a client
                            // that did not stop reading would push sent past the limit checked
                            // below.
                            if (offset > 2 * max_document_bytes) {
                                sink.done();
                                return true;
                            }
                            const std::string piece(1 << 20, ' ');
                            // Counted before the write, so it includes bytes the client may not
                            // have read. The counter is shared by all requests for this path, and
                            // the limit therefore holds for their sum.
                            sent += piece.size();
                            return sink.write(piece.data(), piece.size());
                        });
                });
    // One byte past the bound here and exactly the bound on the next path: together they fix the
    // limit as inclusive.
    http.serve_short("/announced", "{}", max_document_bytes + 1);
    http.serve("/fitting", std::string(max_document_bytes, ' '));
    const HttpClient client;
    for (const char* path : {"/chunked", "/announced"}) {
        SCOPED_TRACE(path);
        const auto document = fetch_body(body_fetch(client), http.url(path));
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().kind(), DaredoveError::Kind::Corrupted);
        EXPECT_EQ(document.error().text(), http.url(path));
    }
    EXPECT_LT(sent.load(), 2 * max_document_bytes);
    const auto fitting = fetch_body(body_fetch(client), http.url("/fitting"));
    ASSERT_TRUE(fitting) << fitting.error().message();
    EXPECT_EQ(fitting->size(), max_document_bytes);
}

TEST_F(DownloaderTest, TheDeadlineBoundsAllAttemptsTogether) {
    // A body that trickles for as long as the downloader takes it: only the deadline ends it.
    std::atomic<int> attempts{0};
    // Left alone, one attempt would last at least 10,000 times 5 ms, or 50 seconds. It would bring
    // 5,000 bytes, far below the expected size of 1 MiB, so the check for a body that is too long
    // cannot end it first.
    const BodyFetch trickle = [&](const std::string&, const PieceSink& sink) -> Result<void> {
        ++attempts;
        for (int i = 0; i < 10'000; ++i) {
            if (!sink(i % 2 == 0 ? "x" : "")) return fail(DaredoveError::network({"abandoned"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return fail(DaredoveError::network({"never ended"}));
    };
    const auto slow = item("slow", 1u << 20, std::nullopt);
    const auto result =
        download_one(trickle, slow, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(result.error().message(), "Erreur réseau : téléchargement trop long");
    // A transfer stopped by the deadline is not retried, unlike other network failures.
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(partial_path(slow.dest)));
    EXPECT_FALSE(std::filesystem::exists(slow.dest));

    // Past the deadline, an attempt stops at its first piece and none follows it.
    const auto late = download_one(trickle, slow, std::chrono::steady_clock::now());
    ASSERT_FALSE(late);
    // The count goes from 1 to 2: a deadline that has already passed still allows one attempt to
    // begin.
    EXPECT_EQ(attempts.load(), 2);
}

TEST(DownloaderOverHttp, AFailureDoesNotWaitForAStalledTransfer) {
    // Held in an optional so that the second function given to returns_by_itself can destroy the
    // server while the batch may still be running.
    std::optional<testing::FakeServer> http(std::in_place);
    http->respond_status("/missing", 404);
    http->serve_stalled("/stalled", "ab", 1000);
    TempDir dir;
    std::vector<DownloadItem> items(2);
    items[0].url = http->url("/stalled");
    items[0].dest = dir / "stalled";
    items[1].url = http->url("/missing");
    items[1].dest = dir / "missing";
    // The client never gives up on the stall by itself: only the other file's failure ends
    // the batch.
    HttpClientOptions patient;
    patient.limits.low_speed_time = std::chrono::hours(1);
    const HttpClient client(patient);
    bool failed = false;
    // The batch must fail because of the missing file while the other transfer is still stalled.
    // The result is kept in failed, since the check here concerns only how the call comes to
    // return.
    EXPECT_TRUE(testing::returns_by_itself(
        [&] { failed = !download_all(items, client, [](std::uint64_t, std::uint64_t) {}); },
        [&] { http.reset(); }));
    EXPECT_TRUE(failed);
}

// Eight items share one address and one destination. At 7 bytes a piece the 3 MiB body takes about
// 449,390 calls to the sink, which gives the transfers ample time to overlap. The batch must
// succeed as a whole, with one complete file and no partial one left.
TEST_F(DownloaderTest, TwoDownloadsOfOneDestinationNeverShareAPartialFile) {
    const std::string big(3 * 1024 * 1024, 'x');
    server.answers["http://fake/shared"] = {big};
    const auto it = item("shared", big.size(), std::nullopt);
    std::vector<DownloadItem> items(8, it);
    ASSERT_TRUE(download_all(items, server.fetch(), [](std::uint64_t, std::uint64_t) {}));
    EXPECT_EQ(read_file(it.dest), big);
    EXPECT_FALSE(std::filesystem::exists(partial_path(it.dest)));
}

}  // namespace
}  // namespace daredove
