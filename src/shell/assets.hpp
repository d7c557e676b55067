// The page's files, stored Brotli-compressed in the program and decompressed on each lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace daredove {

struct EmbeddedAsset {
    // "/" + the file's path inside the page folder, "/" as separator.
    std::string_view path;
    // A Brotli stream of the whole file.
    const std::uint8_t* compressed;
    std::size_t compressed_size;
    std::size_t file_size;
};

class AssetTable {
public:
    AssetTable() = default;
    AssetTable(std::span<const EmbeddedAsset> entries, std::span<const std::string_view> digests);

    // The file's bytes, decompressed afresh; nothing when the path (compared exactly) is not in
    // the table.
    std::optional<std::vector<std::uint8_t>> lookup(std::string_view path) const;

    std::span<const EmbeddedAsset> entries() const { return entries_; }
    // "'sha256-<base64>'" of each script file, in the form of a content-security policy source.
    std::span<const std::string_view> script_digests() const { return digests_; }

private:
    std::span<const EmbeddedAsset> entries_;
    std::span<const std::string_view> digests_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

// The content type a file is served with, chosen by its extension.
std::string_view asset_content_type(std::string_view path);

// The page's content-security policy: its own files, pictures from outside addresses.
std::string_view page_content_security_policy();

// The value of a "Link" header for a page's document that has its module scripts and
// stylesheets asked for as the document arrives ("</assets/a.js>; rel=modulepreload,
// </assets/a.css>; rel=preload; as=style"), each with "crossorigin" when its tag has it; empty
// when the document names none. Only the page's own files are named: by a path from its root,
// or relative to the document when it has no base element. The document is read as an HTML
// parser reads it (gumbo): what lies in comments and scripts' text is not markup.
// The bridge script runs at the document's start, before the parser reaches those tags: without
// the header their requests would wait for it.
std::string page_preload_links(std::string_view html);

}  // namespace daredove
