// Feeds arbitrary bytes to the strict record reader. Whatever it accepts must be written and
// read back to the same value, in both written forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace daredove {
namespace {

struct Leaf {
    std::string name;
    std::optional<std::string> note;
    std::uint32_t count = 7;
    friend bool operator==(const Leaf&, const Leaf&) = default;
};
constexpr auto json_record(json::Of<Leaf>) {
    return json::record("Leaf", json::required("name", &Leaf::name),
                        json::optional("note", &Leaf::note),
                        json::defaulted("count", &Leaf::count));
}

struct Tree {
    std::uint64_t serial = 0;
    std::int32_t delta = 0;
    double ratio = 0;
    bool flag = false;
    std::vector<Leaf> leaves;
    std::optional<Leaf> single;
    std::map<std::string, std::vector<std::string>> tags;
    friend bool operator==(const Tree&, const Tree&) = default;
};
constexpr auto json_record(json::Of<Tree>) {
    return json::record(
        "Tree", json::defaulted("serial", &Tree::serial), json::defaulted("delta", &Tree::delta),
        json::defaulted("ratio", &Tree::ratio), json::defaulted("flag", &Tree::flag),
        json::defaulted("leaves", &Tree::leaves), json::optional("single", &Tree::single),
        json::defaulted("tags", &Tree::tags));
}

void check_round_trip(const Tree& tree, json::Style style) {
    const std::string text = json::write(tree, style);
    auto again = json::read<Tree>(text);
    // A NaN never compares equal; the reader cannot produce one anyway.
    if (!again || !(*again == tree)) std::abort();
}

}  // namespace
}  // namespace daredove

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace daredove;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tree = json::read<Tree>(text);
    if (tree) {
        check_round_trip(*tree, json::Style::Compact);
        check_round_trip(*tree, json::Style::Pretty);
    } else if (tree.error().line == 0) {
        std::abort();  // every fault has a place
    }
    // Any value at all, as an unknown key's value.
    std::string wrapped = "{\"unknown\":";
    wrapped.append(text);
    wrapped += "}";
    (void)json::read<Tree>(wrapped);
    return 0;
}
