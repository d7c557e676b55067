// The check that a player-facing text carries none of a component's English: libcurl's, the JSON
// reader's, the system's, D-Bus's, Microsoft's and the updater's own words.
#pragma once

#include <regex>
#include <string>

namespace daredove::testing {

inline const std::regex& component_english_words() {
    static const std::regex words(
        R"(\b(the|of|not|no|is|was|were|failed|error|could|invalid|found|must|with|such|file|)"
        R"(directory|denied|timed|out|connect|refused|expected|value|line|column|decoding|)"
        R"(response|body|provided|larger|than|bytes|allowed|protocol|request|status|recipient|)"
        R"(disconnected|bus|replying|address|already|operation|supported|input|output|internal|)"
        R"(server|unknown|grant)\b)",
        std::regex::icase);
    return words;
}

// The first English word of a component in `text`, empty when there is none.
inline std::string component_english_in(const std::string& text) {
    std::smatch found;
    return std::regex_search(text, found, component_english_words()) ? found.str()
                                                                      : std::string();
}

}  // namespace daredove::testing
