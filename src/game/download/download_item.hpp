// One file to fetch and verify, and the way the downloader receives a body.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// One GET of `url`, its body handed to the sink as it arrives. Network for an address that
// cannot be used, a failed exchange or a status from 400 to 599. Called from several threads
// at once by a batch.
using BodyFetch = std::function<Result<void>(const std::string& url, const PieceSink& sink)>;

// (done, total) after each completed download of a batch.
using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace daredove
