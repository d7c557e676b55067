// One file to fetch and verify, and the way the downloader receives a body.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/download/file_hasher.hpp"
#include "lib/error.hpp"

namespace daredove {

struct DownloadItem {
    std::optional<std::uint64_t> size;
    std::optional<ExpectedHash> expected_hash;
    std::string url;
    std::filesystem::path dest;
    // A program: on this system the installed file gets its execute bits.
    bool executable = false;
    // A file already at `dest` is kept only when its digest matches, whatever its size: for
    // folders of the player's own, where another file may bear the same name.
    bool keep_existing_only_by_digest = false;

    friend bool operator==(const DownloadItem&, const DownloadItem&) = default;
};

// Receives the body piece by piece; answers false to abandon the exchange. While nothing
// arrives the fetch calls it with an empty piece, at least once a second, to ask whether to go on.
using PieceSink = std::function<bool(std::string_view piece)>;

using FetchResult = Result<void>;

// Fetches made together from one thread: `start` begins one, whose sink and `ended` are called
// from within `run`; `run` returns once every fetch started, from an `ended` too, has ended.
class FetchGroup {
  public:
    virtual ~FetchGroup() = default;
    // The url and the sink must live until `ended` has been called.
    virtual void start(const std::string& url, const PieceSink& sink,
                       std::function<void(FetchResult)> ended) = 0;
    virtual void run() = 0;
};

// One GET of `url`, its body handed to the sink as it arrives. Network for an address that
// cannot be used, a failed exchange or a status from 400 to 599; Corrupted for a body longer
// than `max_body_bytes`, when one is given, none of it past the bound reaching the sink.
// Called from several threads at once by a batch. A fetch that can also make groups lets a
// batch's threads serve several transfers each.
struct BodyFetch {
    using One = std::function<FetchResult(const std::string& url, const PieceSink& sink,
                                          std::optional<std::uint64_t> max_body_bytes)>;
    using Groups = std::function<std::unique_ptr<FetchGroup>()>;

    // A plain fetch of bodies that never come near a bound, which it leaves unused.
    template <typename Function>
        requires(!std::is_same_v<std::remove_cvref_t<Function>, BodyFetch> &&
                 std::is_invocable_r_v<FetchResult, Function&, const std::string&,
                                       const PieceSink&>)
    BodyFetch(Function function)  // NOLINT: converts
        : one([function = std::move(function)](const std::string& url, const PieceSink& sink,
                                               std::optional<std::uint64_t>) mutable {
              return function(url, sink);
          }) {}
    BodyFetch(One plain, Groups grouped) : one(std::move(plain)), groups(std::move(grouped)) {}

    FetchResult operator()(const std::string& url, const PieceSink& sink,
                           std::optional<std::uint64_t> max_body_bytes = std::nullopt) const {
        return one(url, sink, max_body_bytes);
    }

    One one;
    Groups groups;  // none: each fetch of a batch has a thread of its own
};

// (done, total) after each completed download of a batch.
using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace daredove
