// A test variant of the launcher whose page lays out, in the real web view, the descriptions the
// back end gives for the widest bodies of each shape, and the real READMEs, and reports how long
// each took ("description layout: ..." on standard error). Every other call goes to the
// launcher's commands.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/modrinth/description.hpp"
#include "game/modrinth/description_bounds.hpp"
#include "launcher_variant.hpp"

namespace {

using daredove::modrinth::escaped_description;
using daredove::modrinth::max_description_bytes;
using daredove::modrinth::render_description_html;

constexpr const char* site = "https://modrinth.example/";

void say(const std::string& line) {
    std::fprintf(stderr, "description layout: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A body of one shape: `head`, then `unit` again and again.
struct Shape {
    const char* name;
    std::string head;
    std::string unit;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"li", "<ul>\n", "<li>x"},
        {"hr", "", "<hr>"},
        {"p", "<div>\n", "<p>x"},
        {"td", "<table><tr>\n", "<td>x"},
        {"tr", "<table>\n", "<tr><td>x"},
        {"br", "", "x\\\n"},
        {"div", "<div>\n", "<div>x</div>"},
        {"b", "", "<b>x</b>"},
        {"img", "", "<img align=\"left\" width=\"20\" height=\"20\">"},
        // Text: one word, the lines of a `pre`, words in table cells.
        {"word", "<p>", "x"},
        {"pre", "<pre>\n", "xxxx "},
        {"pre lines", "<pre>\n", "x\n"},
        {"td words", "<table><tr>\n", "<td>" + repeated("xxxxxxxxx ", 10)},
    };
    return all;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string body_of(const Shape& shape, std::size_t times) {
    return shape.head + repeated(shape.unit, times);
}

bool accepted(const std::string& body) {
    return render_description_html(body, site) != escaped_description(body);
}

// How many times the shape's unit fits in a body the back end renders as elements, the most.
std::size_t widest_accepted(const Shape& shape) {
    std::size_t low = 1;  // accepted
    std::size_t high = (max_description_bytes - shape.head.size()) / shape.unit.size() + 1;
    if (accepted(body_of(shape, high - 1))) return high - 1;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (accepted(body_of(shape, middle)) ? low : high) = middle;
    }
    return low;
}

// For each shape the widest body the back end renders as elements, and the one that fills the
// size bound; hostile HTML the page is given as it is; then the READMEs of the folder given.
nlohmann::json layout_cases(const std::filesystem::path& readmes) {
    nlohmann::json cases = nlohmann::json::array();
    const auto add = [&](const std::string& name, const std::string& body) {
        cases.push_back({{"name", name}, {"html", render_description_html(body, site)}});
    };
    for (const Shape& shape : shapes()) {
        add(std::string(shape.name) + " widest accepted", body_of(shape, widest_accepted(shape)));
        add(std::string(shape.name) + " to the size bound",
            body_of(shape, (max_description_bytes - shape.head.size()) / shape.unit.size()));
    }
    // HTML the back end never gives, as if it had: the page's own copy shows it as text.
    std::string open_formatting = "<p>";
    std::string closed_by_parents;
    for (int i = 0; i < 100; ++i) open_formatting += "<b x=" + std::to_string(i) + ">";
    open_formatting += "</p>" + repeated("<p>x</p>", 100);
    for (int i = 0; i < 200; ++i) closed_by_parents += "<div><b x=" + std::to_string(i) + "></div>";
    for (const auto& [name, html] : std::vector<std::pair<std::string, std::string>>{
             {"formatting left open", open_formatting},
             {"formatting closed by their parents", closed_by_parents + "<p>x</p>"},
             {"end tags in raw text", repeated("<div><textarea></div></textarea>", 2000)},
             {"style inside MathML", "<math><mi><mglyph><style>" + open_formatting},
             {"plaintext inside SVG", "<svg><plaintext>" + repeated("<span>", 5000)},
             {"script inside SVG", "<svg><script>" + repeated("<span>", 5000)},
             {"elements", repeated("<p>x</p>", 100'000)},
         }) {
        cases.push_back({{"name", "unsanitised " + name}, {"html", html}});
    }
    for (const auto& entry : std::filesystem::directory_iterator(readmes)) {
        if (entry.path().extension() == ".md") {
            add("README " + entry.path().stem().string(), read_file(entry.path()));
        }
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    const char* readmes = std::getenv("DAREDOVE_TEST_READMES");
    return daredove::testing::run_launcher_variant(
        argc, argv,
        [readmes = std::string(readmes != nullptr ? readmes : "")](
            const daredove::AppHandle&, daredove::CommandCall& call) {
            if (call.name == "layout_cases") {
                call.answerer.resolve(layout_cases(readmes).dump());
                return true;
            }
            if (call.name == "layout_timing" || call.name == "layout_report") {
                const std::string* text = call.json_text();
                say((call.name == "layout_report" ? "report " : "timing ") +
                    (text != nullptr ? *text : std::string("{}")));
                call.answerer.resolve("null");
                return true;
            }
            return false;
        });
}
