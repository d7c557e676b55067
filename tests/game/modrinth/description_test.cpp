#include "game/modrinth/description.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fakes/description_bodies.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"
#include "game/modrinth/url_filter.hpp"

namespace daredove::modrinth {
namespace {

using namespace std::chrono_literals;
using daredove::testing::open_formatting;
using daredove::testing::repeat;

constexpr const char* site_root = "https://modrinth.example/";

std::string render(const std::string& markdown) {
    return render_description_html(markdown, site_root);
}

TEST(DescriptionTest, MarkdownGoldens) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"| a | b |\n|:-:|--:|\n| 1 | 2 |\n",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
         "<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
        {"~~gone~~", "<p><del>gone</del></p>\n"},
        {"see [^1] - [ ] task \"quoted\" -- ...", "<p>see [^1] - [ ] task \"quoted\" -- ...</p>\n"},
        {"- [x] done", "<ul>\n<li>[x] done</li>\n</ul>\n"},
        {"```rust\nfn main() {}\n```\n", "<pre><code>fn main() {}\n</code></pre>\n"},
        {"<script>alert(1)</script>x<iframe src=x></iframe><font color=red>kept</font>", "xkept\n"},
        {"[doc](docs/setup)",
         "<p><a href=\"https://modrinth.example/docs/setup\" "
         "rel=\"noopener noreferrer\">doc</a></p>\n"},
        {"[f](file:///etc/passwd)", "<p><a rel=\"noopener noreferrer\">f</a></p>\n"},
        {"![i](img/a.png)",
         "<p><img src=\"https://modrinth.example/img/a.png\" alt=\"i\" "
         "loading=\"lazy\"></p>\n"},
        {"![d](data:image/png;base64,AA==)", "<p><img alt=\"d\" loading=\"lazy\"></p>\n"},
        {"<!-- hidden -->text", "text\n"},
        {"<table><tfoot><tr><td>r</td></tr></tfoot></table>",
         "<table><tr><td>r</td></tr></table>\n"},
    };
    for (const auto& [markdown, html] : cases) EXPECT_EQ(render(markdown), html) << markdown;
}

TEST(DescriptionTest, SanitiserGoldens) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Schemes read as a browser reads them.
        {"<a href=\"java\tscript:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"  JAVASCRIPT:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"java&#10;script:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"vbscript:x\" hreflang=fr>x</a>",
         "<a hreflang=\"fr\" rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"mailto:a@b.example\">m</a>",
         "<a href=\"mailto:a@b.example\" rel=\"noopener noreferrer\">m</a>"},
        {"<a href=\"//cdn.example/p\">p</a>",
         "<a href=\"https://cdn.example/p\" rel=\"noopener noreferrer\">p</a>"},
        // Event handlers, classes, styles, ids, data- and rel never pass; loading is replaced.
        {"<img src=x onerror=alert(1) loading=eager class=c>",
         "<img src=\"https://modrinth.example/x\" loading=\"lazy\">"},
        {"<a href=\"https://x.example/\" rel=opener class=c id=i style=s data-x=1 "
         "onclick=y>z</a>",
         "<a href=\"https://x.example/\" rel=\"noopener noreferrer\">z</a>"},
        {"<p title=\"a&quot;b\" lang=fr dir=rtl>t</p>", "<p title=\"a&quot;b\" lang=\"fr\">t</p>"},
        {"<bdo dir=rtl>t</bdo>", "<bdo dir=\"rtl\">t</bdo>"},
        // Text and attribute values are escaped; raw-text elements never come out.
        {"a &lt;b&gt; &amp; c", "a &lt;b&gt; &amp; c"},
        {"<textarea><img src=x onerror=1></textarea>", "&lt;img src=x onerror=1&gt;"},
        {"<style>p{}</style><p>x</p>", "<p>x</p>"},
        {"<svg><script>alert(1)</script><a href=\"https://x\">s</a></svg>", "s"},
        {"<math><mi><mglyph><style><img src=x onerror=1></style></mglyph></mi></math>", ""},
        {"<pre>\n\nkeep</pre>", "<pre>\n\nkeep</pre>"},
        {"<blockquote cite=\"javascript:x\">q</blockquote>", "<blockquote>q</blockquote>"},
        {"<td colspan=2>c</td>", "c"},
        {"<table><tr><td colspan=2 style=x>c</td></tr></table>",
         "<table><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
    };
    for (const auto& [html, clean] : cases) {
        EXPECT_EQ(sanitize_html(html, site_root), clean) << html;
    }
}

TEST(DescriptionTest, UrlsAreReadAsBrowsersReadThem) {
    EXPECT_EQ(browser_url_text("\x01 \tjava\nscr\ript:x \x1f"), "javascript:x");
    EXPECT_EQ(url_scheme("JavaScript:x"), "javascript");
    EXPECT_EQ(url_scheme("docs/a:b"), std::nullopt);
    EXPECT_EQ(url_scheme("1http:x"), std::nullopt);
    const UrlFilter filter(site_root);
    EXPECT_EQ(filter.filter("\x01javascript:alert(1)"), std::nullopt);
    EXPECT_EQ(filter.filter(" \x0c data:text/html,x"), std::nullopt);
    EXPECT_EQ(filter.filter("https://a.example/x y"), "https://a.example/x y");
    EXPECT_EQ(filter.filter("../up?q=1#f"), "https://modrinth.example/up?q=1#f");
    EXPECT_EQ(filter.filter("xmpp:a@b"), "xmpp:a@b");
}

// Lists nested by indentation, each line opening as many items as a line may, then blank
// lines to the size bound: every blank line walks all the open items again, allocating nothing.
std::string deep_list() {
    std::string body;
    for (std::size_t line = 0; line < 74; ++line) {
        body += std::string(line * 2 * (max_description_nesting / 4), ' ');
        body += repeat("- ", max_description_nesting / 4) + "x\n";
    }
    body.resize(max_description_bytes, '\n');
    return body;
}

// Bodies any author may publish that the renderer or the parser cannot take as they are; the
// fuzz target's long seeds too.
std::vector<std::pair<std::string, std::string>> hostile_bodies() {
    std::string closed_by_ancestors;
    for (int i = 0; i < 200; ++i)
        closed_by_ancestors += "<div><b x=" + std::to_string(i) + "></div>";
    closed_by_ancestors += repeat("<p>x</p>", 100);
    std::vector<std::pair<std::string, std::string>> bodies = {
        {"formatting closed by their parents", closed_by_ancestors},
        {"lists on one line", repeat("- ", 20000) + "x"},
        {"end tags in comments", repeat("<div><!-- </div> -->", 20000)},
        {"end tags in raw text", repeat("<div><textarea></div></textarea>", 20000)},
        // Raw-text names are ordinary elements in SVG and MathML: what follows them is markup.
        {"plaintext inside SVG", "<svg><plaintext>" + repeat("<span>", 5000)},
        {"lists nested line after line", deep_list()},
    };
    for (auto& seed : testing::description_seed_bodies()) {
        EXPECT_GT(seed.second.size(), 45'000u) << seed.first;
        bodies.push_back(std::move(seed));
    }
    return bodies;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GCC names the sanitizers with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool under_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool under_sanitizer = true;
#else
constexpr bool under_sanitizer = false;
#endif
#else
constexpr bool under_sanitizer = false;
#endif

// `check` in a child whose address space is bounded (not under the sanitizers, whose shadow
// memory alone passes any such bound), with a CPU bound in case it never ends (several times
// what the renderer allows itself); the child's wait status.
int in_bounded_child(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!under_sanitizer) {
            const rlimit address_space{256u << 20, 256u << 20};
            if (::setrlimit(RLIMIT_AS, &address_space) != 0) ::_exit(2);
        }
        // Both renderings of a body at their longest, and room for the child's own work.
        const auto most = 2 * description_cpu_allowance(max_description_bytes) + 2s;
        const auto seconds = static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(most).count());
        const rlimit cpu{seconds, seconds};
        if (::setrlimit(RLIMIT_CPU, &cpu) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

std::string described(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// What one rendering may take past its allowance: the work between two readings of the clock,
// and the fallback to the text; as much longer as the allowance is on this build.
std::chrono::nanoseconds cpu_margin() {
    return std::chrono::milliseconds(100) * description_cpu_allowance(0).count() /
           render_cpu_allowance(0).count();
}

// Whether `render_text` gives the body's text within the allowance of a body of its size: its
// fallback, or text alone (a Markdown body read as HTML may be nothing else).
bool text_within_allowance(const std::string& name, const std::string& body,
                           const std::function<std::string()>& render_text) {
    const auto start = RenderBudget::thread_cpu_time();
    const std::string shown = render_text();
    const bool as_text =
        shown == escaped_description(body) || shown.find('<') == std::string::npos;
    const auto used = RenderBudget::thread_cpu_time() - start;
    const auto allowed = description_cpu_allowance(body.size()) + cpu_margin();
    if (used > allowed) {
        std::fprintf(stderr, "%s: %.3f s of CPU, %.3f s allowed\n", name.c_str(),
                     std::chrono::duration<double>(used).count(),
                     std::chrono::duration<double>(allowed).count());
    }
    return as_text && used <= allowed;
}

TEST(DescriptionTest, BodiesBeyondTheBoundsAreShownAsTheirTextWithinTheAllowance) {
    for (const auto& [name, body] : hostile_bodies()) {
        const int status = in_bounded_child([&name, &body] {
            const bool rendered =
                text_within_allowance(name, body, [&body] { return render(body); });
            return text_within_allowance(
                       name, body, [&body] { return sanitize_html(body, site_root); }) &&
                   rendered;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << ": " << described(status);
    }
    EXPECT_EQ(escaped_description("<b>&x</b>\"\0"), "&lt;b&gt;&amp;x&lt;/b&gt;\"");
}

TEST(DescriptionTest, MarkupInsideForeignRawTextNamesGoesWithThem) {
    // What follows is markup, inside an SVG or MathML element of a name that goes with its
    // content: parsed within the budgets, and dropped.
    const std::string in_math = "<math><mi><mglyph><style>" + open_formatting(300);
    EXPECT_EQ(render(in_math), "<p></p>");
    EXPECT_EQ(sanitize_html(in_math, site_root), "");
    const std::string in_svg = "<svg><script>" + repeat("<span>", 1000);
    EXPECT_EQ(render(in_svg), "<p></p>\n");
    EXPECT_EQ(sanitize_html(in_svg, site_root), "");
}

TEST(DescriptionTest, RealDescriptionsRenderAsBefore) {
    const std::filesystem::path readmes =
        std::filesystem::path(DAREDOVE_SOURCE_DIR) / "tests/game/modrinth/readmes";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(readmes)) {
        if (entry.path().extension() != ".md") continue;
        ++count;
        auto golden = entry.path();
        golden.replace_extension(".html");
        const std::string markdown = read_file(entry.path());
        EXPECT_EQ(render(markdown), read_file(golden)) << entry.path().filename();
    }
    EXPECT_EQ(count, 3u);
}

struct Filling {
    RenderBudget* budget;
    std::size_t piece;
};

void allocate_forever(void* context) {
    const auto& filling = *static_cast<Filling*>(context);
    while (true) filling.budget->allocate(filling.piece);
}

TEST(DescriptionTest, ABudgetStopsItsRunAndFreesWhatItGave) {
    const auto never = std::chrono::hours(1);
    RenderBudget memory(1u << 20, RenderBudget::thread_cpu_time() + never);
    Filling filling{&memory, 1000};
    EXPECT_FALSE(memory.run(allocate_forever, &filling));
    // What was held stays counted until the budget goes: a second run is stopped at once.
    filling.piece = 1;
    EXPECT_FALSE(memory.run(allocate_forever, &filling));

    RenderBudget cpu(std::size_t{1} << 40, RenderBudget::thread_cpu_time());
    Filling freed{&cpu, 0};
    EXPECT_FALSE(cpu.run(
        [](void* context) {
            auto& f = *static_cast<Filling*>(context);
            while (true) f.budget->release(f.budget->allocate(64));
        },
        &freed));

    // While it moves, a growing block is held beside its old copy: 600 kB grown to 700 kB
    // passes 1 MiB; shrunk, it never does.
    struct Resize {
        RenderBudget* budget;
        std::size_t to;
    };
    const auto resize_from_600k = [](void* context) {
        const auto& resize = *static_cast<Resize*>(context);
        resize.budget->release(
            resize.budget->reallocate(resize.budget->allocate(600'000), resize.to));
    };
    RenderBudget grown(1u << 20, RenderBudget::thread_cpu_time() + never);
    Resize growing{&grown, 700'000};
    EXPECT_FALSE(grown.run(resize_from_600k, &growing));
    RenderBudget shrunk(1u << 20, RenderBudget::thread_cpu_time() + never);
    Resize shrinking{&shrunk, 300'000};
    EXPECT_TRUE(shrunk.run(resize_from_600k, &shrinking));

    RenderBudget plenty(1u << 20, RenderBudget::thread_cpu_time() + never);
    EXPECT_TRUE(plenty.run(
        [](void* context) {
            auto* budget = static_cast<RenderBudget*>(context);
            void* block = budget->reallocate(nullptr, 10);
            block = budget->reallocate(block, 100'000);
            budget->release(block);
        },
        &plenty));
}

TEST(DescriptionTest, BothStagesHoldToTheDeadlineTheyAreGiven) {
    // One allowance for the whole rendering: each stage stops at the deadline it is handed,
    // however much of the allowance its own input would have had.
    const std::string body = repeat("Un *mot* et [un lien](https://x.example/).\n\n", 50);
    const auto passed = RenderBudget::thread_cpu_time();
    EXPECT_EQ(markdown_to_html(body, passed), std::nullopt);
    const auto html = markdown_to_html(body);
    ASSERT_TRUE(html.has_value());
    EXPECT_EQ(sanitize_within_bounds(*html, site_root, passed), std::nullopt);
    EXPECT_NE(sanitize_within_bounds(*html, site_root), std::nullopt);
}

TEST(DescriptionTest, TheAllowanceFollowsTheMachinesSpeed) {
    using std::chrono::microseconds;
    // Noise and machines up to twice as slow keep the allowance; slower ones get one as much
    // longer, up to sixteen times.
    const std::vector<std::pair<microseconds, double>> cases = {
        {microseconds(100), 1.0}, {microseconds(200), 1.0}, {microseconds(400), 1.0},
        {microseconds(600), 3.0}, {microseconds(2000), 10.0}, {microseconds(100'000), 16.0},
    };
    for (const auto& [measured, factor] : cases) {
        EXPECT_DOUBLE_EQ(render_speed_factor(measured, microseconds(200)), factor)
            << measured.count();
    }
    EXPECT_GE(description_cpu_allowance(1000), render_cpu_allowance(1000));
    EXPECT_LE(description_cpu_allowance(1000), 16 * render_cpu_allowance(1000));
}

TEST(DescriptionTest, EveryRenderingIsBounded) {
    // Far longer than any description: only its first part is shown, as text, never cutting a
    // character in two.
    const std::string huge = repeat("é", 25u << 20);
    const std::string shown = render(huge);
    EXPECT_TRUE(shown == repeat("é", max_description_text_bytes / 2));
    EXPECT_TRUE(escaped_description("a" + huge) ==
                "a" + repeat("é", max_description_text_bytes / 2 - 1));
    EXPECT_LE(escaped_description(std::string(max_description_bytes + 1, '&')).size(),
              5 * max_description_text_bytes);

    // Within every input bound, the output and node budgets still hold.
    const std::string links = repeat("[a](b) ", max_description_bytes / 8);
    ASSERT_TRUE(markdown_within_bounds(links));
    EXPECT_TRUE(render(links) == escaped_description(links));
    const std::string row = repeat("|a", 100) + "|\n";
    const std::string cells =
        row + repeat("|-", 100) + "|\n" + repeat(row, max_description_bytes / row.size() - 2);
    ASSERT_TRUE(markdown_within_bounds(cells));
    EXPECT_TRUE(render(cells) == escaped_description(cells));
}

TEST(DescriptionTest, OrdinaryDescriptionsStayWithinTheBounds) {
    const std::string body =
        "# Title\n\n> quoted\n> > twice\n\n- a\n  - b\n    1. c\n\n| a | b |\n|---|---|\n| 1 | 2 "
        "|\n"
        "<p><b>bold <i>and</i></b> <a href=\"https://x.example/\">link</a></p>\n<ul><li>one<li>two"
        "</ul>\n<details><summary>More</summary><p>unclosed<p>paragraphs</details>\n";
    EXPECT_TRUE(markdown_within_bounds(body));
    EXPECT_NE(render(body).find("<blockquote>"), std::string::npos);
    EXPECT_NE(render(body).find("<details><summary>More</summary>"), std::string::npos);
    const std::string paragraphs = repeat("<p><b>x</b><i>y</i></p>", max_description_elements / 3);
    EXPECT_TRUE(sanitize_html(paragraphs, site_root) != escaped_description(paragraphs));
    // The parsed tree may hold elements nested as deep as the bound, never deeper.
    const std::string nested = repeat("<div>", max_description_nesting) + "x";
    EXPECT_NE(sanitize_html(nested, site_root), escaped_description(nested));
    EXPECT_NE(render(nested), escaped_description(nested));
    const std::string deeper = "<div>" + nested;
    EXPECT_EQ(sanitize_html(deeper, site_root), escaped_description(deeper));
    EXPECT_EQ(render(deeper), escaped_description(deeper));
}

TEST(DescriptionTest, DeepNestingIsParsedAndFreedWithoutRecursion) {
    // Far deeper than the tree's bound: parsed, freed with the budget, shown as text.
    const std::string deep = repeat("<span>", 50000) + "x";
    EXPECT_TRUE(sanitize_html(deep, site_root) == escaped_description(deep));
}

}  // namespace
}  // namespace daredove::modrinth
