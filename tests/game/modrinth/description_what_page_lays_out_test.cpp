// The bounds of what the page lays out and of what the line check reads, with the helpers of
// description_test.cpp (one unit with it: the folder's tests are compiled together).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/render_budget.hpp"

namespace daredove::modrinth {
namespace {

TEST(DescriptionTest, WhatThePageLaysOutIsBounded) {
    // Each shape at its bound is kept; one element or byte more and it is shown as text.
    const std::string word_at_bound(256 + max_description_long_word_bytes, 'x');
    const std::string pre_at_bound = repeat("xxx ", max_description_preformatted_bytes / 4);
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"<ul>", repeat("<li>x", max_description_elements - 1)},
        {"", repeat("<hr>", max_description_elements)},
        {"<table><tr>", repeat("<td>x", max_description_elements - 3)},
        {"<p>", repeat("x<br>", max_description_elements - 1)},
        {"<p>", word_at_bound},
        {"<p>", repeat(std::string(256 + 64, 'x') + " ", max_description_long_word_bytes / 64)},
        {"<pre>", pre_at_bound},
        {"<pre><code>", repeat("x\n", max_description_preformatted_bytes / 2)},
    };
    for (const auto& [head, body] : shapes) {
        const std::string html = head + body;
        EXPECT_TRUE(sanitize_html(html, site_root) != escaped_description(html)) << head;
        const std::string more = head + "<b>x</b>" + body + "x";
        EXPECT_TRUE(sanitize_html(more, site_root) == escaped_description(more)) << head;
    }
    // Short words, however many, and text outside `pre` count for nothing.
    const std::string words = repeat(std::string(256, 'x') + "\n", 1000);
    EXPECT_TRUE(sanitize_html("<p>" + words, site_root) == "<p>" + words + "</p>");
}

TEST(DescriptionTest, ListsNestedLineAfterLineAreCountedBeforeTheRenderer) {
    // Each list item is two elements deep: 64 nested by indentation fit the rendered tree.
    const auto nested = [](std::size_t items, std::size_t per_line, const std::string& marker) {
        std::string body;
        for (std::size_t item = 0; item < items; item += per_line) {
            body += std::string(item * marker.size(), ' ');
            body += repeat(marker, std::min(per_line, items - item)) + "x\n\n";
        }
        return body;
    };
    const std::size_t deepest = max_description_nesting / 2;
    for (const auto& [per_line, marker] : std::vector<std::pair<std::size_t, std::string>>{
             {1, "- "}, {1, "1. "}, {8, "* "}, {1, "-   "}}) {
        EXPECT_TRUE(markdown_within_bounds(nested(deepest, per_line, marker))) << marker;
        EXPECT_TRUE(render(nested(deepest, per_line, marker)).starts_with("<")) << marker;
        EXPECT_FALSE(markdown_within_bounds(nested(deepest + 1, per_line, marker))) << marker;
    }
    // A line indented less closes the items deeper than it; blank lines close none.
    std::string siblings;
    for (int i = 0; i < 200; ++i) siblings += "- a\n  - b\n\n    - c\n";
    EXPECT_TRUE(markdown_within_bounds(siblings));
    const auto start = RenderBudget::thread_cpu_time();
    EXPECT_FALSE(markdown_within_bounds(deep_list()));
    EXPECT_LT(RenderBudget::thread_cpu_time() - start, 50ms);
    // Past the line check too, the renderer stops at its deadline: it reads the clock between
    // two pieces of the body, where it walks the open items for every line without allocating.
    const auto begun = RenderBudget::thread_cpu_time();
    EXPECT_EQ(markdown_to_html(deep_list(), begun + 100ms), std::nullopt);
    EXPECT_LT(RenderBudget::thread_cpu_time() - begun, 100ms + cpu_margin());
}

TEST(DescriptionTest, WhatCodeShowsCountsForNothing) {
    // A fenced code line may show pipes or markers as many as it likes: the README around it
    // is rendered; the same lines outside a fence are beyond the bounds.
    const std::string pipes(max_description_table_cells + 1, '|');
    const std::string quotes = repeat("> ", max_description_nesting / 4 + 1) + "x";
    for (const std::string& line : {pipes, quotes}) {
        for (const std::string& fence : {std::string("```"), std::string("~~~~")}) {
            const std::string readme = "# Mod\n\nTexte.\n\n" + fence + "sh\n" + line + "\n" +
                                       fence + "\n\nFin.\n";
            EXPECT_TRUE(markdown_within_bounds(readme)) << readme;
            EXPECT_NE(render(readme).find("<pre><code"), std::string::npos) << readme;
        }
        // Indented by four spaces past the list item it is in, after a blank line: code too.
        for (const std::string& indented : {"Texte.\n\n    " + line + "\n", "- a\n\n      " + line + "\n",
                                           "    code\n\n    " + line + "\n"}) {
            EXPECT_TRUE(markdown_within_bounds(indented)) << indented;
            EXPECT_NE(render(indented).find("<pre><code>"), std::string::npos) << indented;
        }
        // Right after a paragraph, or less indented than the item's content and four more,
        // the same line is read as it stands.
        EXPECT_FALSE(markdown_within_bounds("Texte.\n    " + line + "\n"));
        EXPECT_FALSE(markdown_within_bounds("- a\n\n    " + line + "\n"));
        EXPECT_FALSE(markdown_within_bounds("# Mod\n\n" + line + "\n"));
        // A fence closes at a line of its own mark at least as long; in an HTML block, a fence
        // line is that block's text.
        EXPECT_FALSE(markdown_within_bounds("```\n``\n~~~\n```\n" + line + "\n"));
        EXPECT_FALSE(markdown_within_bounds("<div>\n```\n" + line + "\n"));
        EXPECT_FALSE(markdown_within_bounds("``` a`b\n" + line + "\n"));
    }
    const std::filesystem::path readmes =
        std::filesystem::path(DAREDOVE_SOURCE_DIR) / "tests/game/modrinth/readmes";
    const std::string lithium = read_file(readmes / "performance_mod.md");
    const std::string with_code = lithium + "\n```\n" + pipes + "\n" + quotes + "\n```\n";
    EXPECT_NE(render(with_code), escaped_description(with_code));
}

}  // namespace
}  // namespace daredove::modrinth
