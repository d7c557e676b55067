// The installation benchmark's driver: installs the synthetic version served on loopback into a
// data folder and prints one JSON line of figures (wall and CPU time, peak memory, requests of
// each phase). With --assets-check it also times the re-check of the asset objects alone.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/download/downloader.hpp"
#include "game/download/http_fetch.hpp"
#include "game/install/asset_index.hpp"
#include "game/install/install_version.hpp"
#include "net/http_client.hpp"

namespace {

// Covers every thread of the process, so it can exceed the wall time when downloads run in
// parallel.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Linux gives this in KiB. It is a high-water mark that never falls, so reading it at the end also
// takes in the re-check of the assets.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: bench_install DATA_ROOT BASE_URL MINECRAFT LOADER [--assets-check]\n";
        return 2;
    }
    using namespace daredove;
    const std::filesystem::path root = argv[1];
    const std::string base = argv[2];
    // Looked for only as the fifth argument; any other text there is ignored.
    const bool assets_check = argc > 5 && std::string(argv[5]) == "--assets-check";
    Endpoints endpoints;
    // The three metadata services share one base address, and the asset objects lie under its
    // "/objects".
    endpoints.mojang_piston_meta = endpoints.mojang_launcher_meta = endpoints.fabric_meta = base;
    endpoints.mojang_resources = base + "/objects";
    const InstallFolders folders{root / "versions", root / "libraries", root / "assets",
                                 root / "runtimes"};
    HttpClientOptions options;
    options.user_agent = "BriselDaredove/bench";
    const HttpClient client(std::move(options));

    std::uint64_t reports = 0;
    // Both clocks start after the client and folders are set up, so only the installation is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    auto installed = install_game_version(
        folders, body_fetch(client), argv[3], argv[4], [&](const InstallProgress&) { ++reports; },
        install_sources(endpoints));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu_start;
    if (!installed) {
        std::cerr << installed.error().message() << "\n";
        return 1;
    }

    // Stays -1 in the printed line when the re-check was not asked for, which tells it from a
    // check that took no time.
    double check = -1;
    std::size_t checked = 0;
    if (assets_check) {
        // The index is the one the installed version names, read back from the data folder, not
        // fetched again.
        const auto& ref = *installed->vanilla.asset_index;
        std::ifstream in(folders.assets / "indexes" / (ref.id + ".json"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto index = parse_asset_index(text.str());
        if (!index) return 1;
        auto items =
            asset_download_items(*index, folders.assets / "objects", endpoints.mojang_resources);
        // Each failure leaves before the printf below, so standard output holds either the whole
        // JSON line or nothing.
        if (!items) return 1;
        // Counted here because the list is moved into `download_all` below.
        checked = items->size();
        // Reading the index and building the list are done by now, so they stay out of the figure.
        const auto check_start = std::chrono::steady_clock::now();
        auto done = download_all(std::move(*items), body_fetch(client), [](auto, auto) {});
        check =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - check_start).count();
        if (!done) return 1;
    }
    // The peak goes from KiB to MiB: 51,200 KiB prints as 50.0.
    std::printf(
        "{\"wall_s\": %.4f, \"cpu_s\": %.4f, \"peak_rss_mib\": %.1f, \"reports\": %llu, "
        "\"assets_checked\": %zu, \"assets_check_s\": %.4f}\n",
        wall, cpu, static_cast<double>(peak_kib()) / 1024.0,
        static_cast<unsigned long long>(reports), checked, check);
    return 0;
}
