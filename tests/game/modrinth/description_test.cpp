#include "game/modrinth/description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/modrinth/description_bounds.hpp"
#include "game/modrinth/url_filter.hpp"

namespace daredove::modrinth {
namespace {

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

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Bodies any author may publish that the renderer or the parser cannot take as they are.
std::vector<std::pair<std::string, std::string>> hostile_bodies() {
    std::string open_formatting = "<p>";
    for (int i = 0; i < 3650; ++i) open_formatting += "<b x=" + std::to_string(i) + ">";
    open_formatting += "</p>" + repeat("<p>x</p>", 3650);
    std::string closed_by_ancestors;
    for (int i = 0; i < 200; ++i)
        closed_by_ancestors += "<div><b x=" + std::to_string(i) + "></div>";
    closed_by_ancestors += repeat("<p>x</p>", 100);
    return {
        {"formatting left open", open_formatting},
        {"formatting closed by their parents", closed_by_ancestors},
        {"block quotes", std::string(65000, '>')},
        {"lists on one line", repeat("- ", 20000) + "x"},
        {"table row", "|a|\n|-|\n" + std::string(65000, '|')},
        {"spans", repeat("<span>", 300000)},
        {"mismatched ends", repeat("<span><div></span>", 20000)},
        {"end tags in values", repeat("<i title=\"</i>\">", 2000) + repeat("<p>x</p>", 2000)},
        {"end tags in comments", repeat("<div><!-- </div> -->", 20000)},
        {"end tags in raw text", repeat("<div><textarea></div></textarea>", 20000)},
        // Raw-text names are ordinary elements in SVG and MathML: what follows them is markup.
        {"style inside MathML", "<math><mi><mglyph><style>" + open_formatting},
        {"plaintext inside SVG", "<svg><plaintext>" + repeat("<span>", 5000)},
        {"script inside SVG", "<svg><script>" + repeat("<span>", 5000)},
    };
}

TEST(DescriptionTest, BodiesBeyondTheBoundsAreShownAsTheirText) {
    for (const auto& [name, body] : hostile_bodies()) {
        EXPECT_TRUE(render(body) == escaped_description(body)) << name;
        EXPECT_TRUE(sanitize_html(body, site_root) == escaped_description(body)) << name;
    }
    EXPECT_EQ(escaped_description("<b>&x</b>\"\0"), "&lt;b&gt;&amp;x&lt;/b&gt;\"");
}

TEST(DescriptionTest, EveryRenderingIsBounded) {
    // Far longer than any description: only its first part is shown, as text, never cutting a
    // character in two.
    const std::string huge = repeat("é", 25u << 20);
    const std::string shown = render(huge);
    EXPECT_TRUE(shown == repeat("é", max_description_bytes / 2));
    EXPECT_TRUE(escaped_description("a" + huge) ==
                "a" + repeat("é", max_description_bytes / 2 - 1));
    EXPECT_LE(escaped_description(std::string(max_description_bytes + 1, '&')).size(),
              5 * max_description_bytes);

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
    EXPECT_TRUE(html_within_bounds(markdown_to_html(body)));
    EXPECT_NE(render(body).find("<blockquote>"), std::string::npos);
    EXPECT_TRUE(html_within_bounds(repeat("<p><b>x</b><i>y</i></p>", 20000)));
}

TEST(DescriptionTest, DeepNestingIsWalkedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "<span>";
    deep += "x";
    const std::string clean = sanitize_html(deep, site_root);
    EXPECT_NE(clean.find('x'), std::string::npos);
}

}  // namespace
}  // namespace daredove::modrinth
