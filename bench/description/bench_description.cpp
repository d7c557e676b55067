// Times render_description_html on real READMEs and on hostile bodies (the fuzz target's seeds),
// against cmark-gfm and gumbo alone on the same text (no budget, no sanitiser), run in a child
// under the same 256 MiB address-space bound and 10 s of CPU. Usage: bench_description [runs]
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gumbo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fakes/description_bodies.hpp"
#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"

namespace {

namespace fs = std::filesystem;
using daredove::modrinth::escaped_description;
using daredove::modrinth::render_description_html;

constexpr const char* site = "https://modrinth.com/";

// Reads in binary mode so that the sizes and text measured are exactly the file's bytes. A file
// that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// User plus system time of this process so far, over all its threads; only the difference of two
// calls means anything. Children are not in RUSAGE_SELF, so the libraries' runs in `peer` never
// enter it.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Works on its own copy, so the caller's order stays. An even count gives the upper of the two
// middle values: of four, the third. It needs at least one value, which `main` ensures by never
// passing fewer than one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the renderer did before it had budgets: both libraries with their own allocators.
void libraries_alone(const std::string& markdown) {
    // Must come before the lookups below, which find "table" and "strikethrough" only once they
    // are registered. Repeating it on each run is harmless.
    cmark_gfm_core_extensions_ensure_registered();
    // The unsafe option lets raw HTML in the body through to the output, so gumbo has it to parse
    // as well.
    const int options = CMARK_OPT_UNSAFE | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES;
    cmark_parser* parser = cmark_parser_new(options);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("strikethrough"));
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* root = cmark_parser_finish(parser);
    // The list of extensions belongs to the parser, so the parser must outlive this call.
    char* html = cmark_render_html(root, options, cmark_parser_get_syntax_extensions(parser));
    GumboOptions parse = kGumboDefaultOptions;
    // Parses the text as the contents of a div, not as a whole document.
    parse.fragment_context = GUMBO_TAG_DIV;
    parse.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&parse, html, std::strlen(html));
    // The parsed tree holds pointers into `html`, so it goes first and the buffer after it.
    gumbo_destroy_output(&parse, output);
    std::free(html);
    cmark_node_free(root);
    cmark_parser_free(parser);
}

// The libraries' median wall time over `runs` in a bounded child, or how the child died.
struct PeerResult {
    // Stays negative when there is no figure; `measure` then prints `failure` instead of a time
    // and a ratio.
    double seconds = -1;
    std::string failure;
};

// The child gets the text through fork's copy of the memory, so only one double has to come back
// through the pipe.
PeerResult peer(const std::string& markdown, int runs) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // Set after the fork, so the bounds hold for the child alone. The address space counts
        // what was already mapped when it forked, not just what the libraries allocate.
        const rlimit address_space{256u << 20, 256u << 20};
        // At 10 s the soft limit sends SIGXCPU, at 11 s the hard one SIGKILL. The budget is for
        // all the runs together: five runs have 2 s each on average.
        const rlimit cpu{10, 11};
        setrlimit(RLIMIT_AS, &address_space);
        setrlimit(RLIMIT_CPU, &cpu);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            libraries_alone(markdown);
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double result = median(times);
        // Leaves by _exit, which does not flush stdio: a normal exit could print again the text
        // still buffered when the parent forked, such as the table's heading.
        if (write(pipe_ends[1], &result, sizeof result) != sizeof result) _exit(1);
        _exit(0);
    }
    // Without this the parent would hold a write end itself, and the read below would never end if
    // the child died before writing.
    close(pipe_ends[1]);
    PeerResult result;
    double seconds = 0;
    const bool read_one = read(pipe_ends[0], &seconds, sizeof seconds) == sizeof seconds;
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A time counts only if it came whole and the child also ended normally.
    if (read_one && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.seconds = seconds;
    } else if (WIFSIGNALED(status) &&
               (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
        result.failure = "> 10 s CPU";
    } else if (WIFSIGNALED(status)) {
        // A child that aborts, for instance, gives "died: Aborted".
        result.failure = std::string("died: ") + strsignal(WTERMSIG(status));
    } else {
        result.failure = "failed";
    }
    return result;
}

// Prints one table row. The launcher's runs come first, in this process and without the child's
// limits.
void measure(const std::string& name, const std::string& markdown, int runs) {
    std::vector<double> walls;
    std::vector<double> cpus;
    bool as_text = false;
    for (int i = 0; i < runs; ++i) {
        const double cpu_start = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        const std::string html = render_description_html(markdown, site);
        walls.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(cpu_seconds() - cpu_start);
        // The renderer's answer is the escaped body itself when it is shown as plain text. The
        // comparison comes after both clocks are read, so it costs the figures nothing.
        as_text = html == escaped_description(markdown);
    }
    const double wall = median(walls);
    const PeerResult alone = peer(markdown, runs);
    std::printf("| %s | %zu | %.1f ms | %.1f ms | %s | ", name.c_str(), markdown.size(), wall * 1e3,
                median(cpus) * 1e3, as_text ? "text" : "HTML");
    if (alone.seconds >= 0) {
        // Below 1 the launcher is the faster: 2 ms against 4 ms gives 0.50.
        std::printf("%.1f ms | %.2f |\n", alone.seconds * 1e3, wall / alone.seconds);
    } else {
        std::printf("%s | |\n", alone.failure.c_str());
    }
    // Shows the row at once and leaves nothing in the buffer for the next child to inherit.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and so becomes one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path top(DAREDOVE_SOURCE_DIR);
    std::printf(
        "| body | bytes | launcher, wall | launcher, CPU | shown as | libraries alone, wall "
        "| ratio |\n| --- | --- | --- | --- | --- | --- | --- |\n");

    std::vector<fs::path> readmes;
    for (const auto& entry : fs::directory_iterator(top / "tests/game/modrinth/readmes")) {
        if (entry.path().extension() == ".md") readmes.push_back(entry.path());
    }
    // A directory is listed in no set order; sorting fixes both the rows and the joined text
    // below.
    std::sort(readmes.begin(), readmes.end());
    std::string all;
    for (const auto& path : readmes) {
        const std::string body = read_file(path);
        measure(path.filename().string(), body, runs);
        all += body + "\n\n";
    }
    // The READMEs over and over, as long as a description may be.
    std::string longest;
    while (longest.size() + all.size() <= daredove::modrinth::max_description_bytes) longest += all;
    // Only whole copies are added, so the text may stop short of the bound: 200 KiB of READMEs
    // under 512 KiB gives two copies, 400 KiB.
    measure("the READMEs to 512 KiB", longest, runs);
    // Lists nested line after line, 32 items a line, then blank lines to the size bound.
    std::string deep_list;
    for (std::size_t line = 0; line < 74; ++line) {
        // An item "- " takes two columns, so 32 of them take 64. Each line's indent thus lands
        // inside the deepest item of the line before, and 74 lines nest 2,368 levels.
        deep_list += std::string(64 * line, ' ');
        for (int item = 0; item < 32; ++item) deep_list += "- ";
        deep_list += "x\n";
    }
    // The lists take 177,748 bytes; the rest up to the bound is newlines.
    deep_list.resize(daredove::modrinth::max_description_bytes, '\n');
    measure("lists nested line after line", deep_list, runs);

    // The seeds kept as files and those written out before the fuzz target runs.
    std::vector<std::pair<std::string, std::string>> seeds =
        daredove::testing::description_seed_bodies();
    for (const auto& entry : fs::directory_iterator(top / "fuzz/corpus/description_fuzz")) {
        seeds.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
    std::sort(seeds.begin(), seeds.end());
    for (const auto& [name, body] : seeds) measure(name, body, runs);
    return 0;
}
