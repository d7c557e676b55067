#include "game/modrinth/description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/modrinth/url_filter.hpp"

namespace daredove::modrinth {
namespace {

constexpr const char* site = "https://modrinth.example/";

std::string render(const std::string& markdown) { return render_description_html(markdown, site); }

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
    for (const auto& [html, clean] : cases) EXPECT_EQ(sanitize_html(html, site), clean) << html;
}

TEST(DescriptionTest, UrlsAreReadAsBrowsersReadThem) {
    EXPECT_EQ(browser_url_text("\x01 \tjava\nscr\ript:x \x1f"), "javascript:x");
    EXPECT_EQ(url_scheme("JavaScript:x"), "javascript");
    EXPECT_EQ(url_scheme("docs/a:b"), std::nullopt);
    EXPECT_EQ(url_scheme("1http:x"), std::nullopt);
    const UrlFilter filter(site);
    EXPECT_EQ(filter.filter("\x01javascript:alert(1)"), std::nullopt);
    EXPECT_EQ(filter.filter(" \x0c data:text/html,x"), std::nullopt);
    EXPECT_EQ(filter.filter("https://a.example/x y"), "https://a.example/x y");
    EXPECT_EQ(filter.filter("../up?q=1#f"), "https://modrinth.example/up?q=1#f");
    EXPECT_EQ(filter.filter("xmpp:a@b"), "xmpp:a@b");
}

TEST(DescriptionTest, DeepNestingIsWalkedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "<span>";
    deep += "x";
    const std::string clean = sanitize_html(deep, site);
    EXPECT_NE(clean.find('x'), std::string::npos);
}

}  // namespace
}  // namespace daredove::modrinth
