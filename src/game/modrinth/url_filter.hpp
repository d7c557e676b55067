// How the sanitiser judges a URL attribute: read the way browsers read it, then kept only with
// an allowed scheme, or resolved against the site base when it is relative.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace daredove::modrinth {

// The value as a browser reads it before parsing: leading and trailing C0 controls and spaces
// stripped, every tab, line feed and carriage return removed ("java\tscript:" is "javascript:").
std::string browser_url_text(std::string_view value);

// The scheme in lower case ("javascript" for " JavaScript:x"), or none for a relative URL.
std::optional<std::string> url_scheme(std::string_view cleaned);

// One of the 25 schemes a description may link to.
bool is_allowed_scheme(std::string_view scheme);

// Resolves URL attribute values against one site base (parsed once).
class UrlFilter {
  public:
    // `site_base` must be an absolute address; one that cannot be parsed stops the program.
    explicit UrlFilter(std::string_view site_base);
    ~UrlFilter();
    UrlFilter(const UrlFilter&) = delete;
    UrlFilter& operator=(const UrlFilter&) = delete;

    // The value to write, or none when the attribute must go.
    std::optional<std::string> filter(std::string_view value) const;

  private:
    std::string base_;
};

}  // namespace daredove::modrinth
