/*
 * Reads the JSON text of the runtime index and of a runtime manifest into their structs. Plain
 * objects are described by json_record functions, while two shapes have codecs of their own: a
 * published value whose wrong type is tolerated, and a file entry whose "type" key decides which
 * other keys count. Both codecs rely on a Reader being copyable: a copy runs ahead over the value
 * while the original keeps its place, so the same bytes can be skipped or read again.
 */
#include "game/java/runtime_manifest.hpp"

#include "json/record.hpp"

namespace daredove::json {

// Read where the value has its type; otherwise skipped, its fault kept.
template <class T>
struct Codec<Published<T>> {
    // The attempt runs on a copy, so after a failure `reader` still stands at the start of the
    // value and can skip it whole. An object where a number is due leaves `value` empty and
    // `fault` set, and the surrounding record reads on. False comes back only when the value
    // cannot even be skipped.
    static bool read(Reader& reader, Published<T>& value) {
        Reader attempt = reader;
        std::optional<T> read;
        if (Codec<std::optional<T>>::read(attempt, read)) {
            reader = std::move(attempt);
            value.value = std::move(read);
            return true;
        }
        value.fault = attempt.error();
        return reader.skip_value();
    }
    // Only the value is written; a kept fault leaves no trace in the output.
    static void write(Writer& writer, const Published<T>& value) {
        Codec<std::optional<T>>::write(writer, value.value);
    }
};

}  // namespace daredove::json

namespace daredove {

namespace {

// The level between a file entry and its raw download. It exists only while an entry is read:
// read_variant moves `raw` out of it into the RuntimeFile.
struct FileDownloads {
    RawFile raw;
};

}  // namespace

// An absent sha1 or size leaves neither value nor fault, which tells it apart from one of the
// wrong type.
constexpr auto json_record(json::Of<RuntimeManifestRef>) {
    return json::record("ManifestRef", json::required("url", &RuntimeManifestRef::url),
                        json::defaulted("sha1", &RuntimeManifestRef::sha1),
                        json::defaulted("size", &RuntimeManifestRef::size));
}

constexpr auto json_record(json::Of<RuntimeEntry>) {
    return json::record("RuntimeEntry", json::required("manifest", &RuntimeEntry::manifest));
}

// Unlike in the manifest's own reference, the hash and size are required here and must have their
// right types.
constexpr auto json_record(json::Of<RawFile>) {
    return json::record("RawFile", json::required("url", &RawFile::url),
                        json::required("sha1", &RawFile::sha1),
                        json::required("size", &RawFile::size));
}

namespace {

// Stands in the unnamed namespace beside FileDownloads, because argument-dependent lookup searches
// the namespace of the type inside json::Of.
constexpr auto json_record(json::Of<FileDownloads>) {
    return json::record("FileDownloads", json::required("raw", &FileDownloads::raw));
}

}  // namespace

constexpr auto json_record(json::Of<RuntimeManifest>) {
    return json::record("RuntimeManifest", json::required("files", &RuntimeManifest::files));
}

}  // namespace daredove

namespace daredove::json {

// An object tagged by its "type" key, which may stand anywhere among the others. Only read:
// the launcher never writes a runtime manifest.
template <>
struct Codec<RuntimeFile> {
    // Two passes over the same object: find_tag reads a copy to the end to learn the type, then
    // read_variant starts again from `reader`, which has not moved. In
    // {"target":"x","type":"link"} the target is skipped by the first pass and read by the second.
    static bool read(Reader& reader, RuntimeFile& value) {
        if (reader.peek() != Token::Object) {
            return reader.fail_invalid_type("internally tagged enum RuntimeFile");
        }
        // A first look, on a copy of the reader, for the tag.
        Reader look = reader;
        std::optional<std::string> tag;
        if (!find_tag(look, tag)) {
            // The fault was recorded in the copy, so the copy has to replace the reader for the
            // caller to see it.
            reader = look;
            return false;
        }
        if (!tag) {
            reader = look;
            return reader.fail_missing_field("type");
        }
        if (*tag == "directory") {
            value.type = RuntimeFile::Type::Directory;
        } else if (*tag == "file") {
            value.type = RuntimeFile::Type::File;
        } else if (*tag == "link") {
            value.type = RuntimeFile::Type::Link;
        } else {
            reader = look;
            return reader.fail("unknown variant `" + *tag +
                               "`, expected one of `directory`, `file`, `link`");
        }
        return read_variant(reader, value);
    }

  private:
    // Goes on to the end of the object after the tag is found, so that a second "type" is refused.
    // An object without the tag is a success with `tag` empty, and the caller turns that into the
    // missing-field fault.
    static bool find_tag(Reader& reader, std::optional<std::string>& tag) {
        if (!reader.begin_object({})) return false;
        Reader::Cursor cursor;
        std::string key;
        while (true) {
            bool has = false;
            if (!reader.next_key(cursor, key, has)) return false;
            if (!has) break;
            if (key == "type" && !tag) {
                std::string text;
                if (!reader.read_string(text)) return false;
                tag = std::move(text);
            } else if (key == "type") {
                return reader.fail_duplicate_field("type");
            } else if (!reader.skip_value()) {
                return false;
            }
        }
        return reader.end_object();
    }

    // Needs `value.type` set beforehand, since it decides which keys are read. A key of another
    // type, such as "target" on a file, is skipped like an unknown one, whatever its value.
    static bool read_variant(Reader& reader, RuntimeFile& value) {
        if (!reader.begin_object({})) return false;
        Reader::Cursor cursor;
        std::string key;
        bool seen_downloads = false;
        bool seen_executable = false;
        bool seen_target = false;
        const auto type = value.type;
        while (true) {
            bool has = false;
            if (!reader.next_key(cursor, key, has)) return false;
            if (!has) break;
            // Points at the flag of the field this key fills, and so serves both to catch
            // duplicates and to choose the field to read. It stays null for a key to be skipped.
            bool* seen = nullptr;
            if (type == RuntimeFile::Type::File && key == "downloads") {
                seen = &seen_downloads;
            } else if (type == RuntimeFile::Type::File && key == "executable") {
                seen = &seen_executable;
            } else if (type == RuntimeFile::Type::Link && key == "target") {
                seen = &seen_target;
            }
            if (key == "type" || seen == nullptr) {
                if (!reader.skip_value()) return false;
                continue;
            }
            if (*seen) return reader.fail_duplicate_field(key);
            *seen = true;
            if (&*seen == &seen_downloads) {
                FileDownloads downloads;
                if (!read_value(reader, downloads)) return false;
                value.raw = std::move(downloads.raw);
            } else if (&*seen == &seen_executable) {
                if (!reader.read_bool(value.executable)) return false;
            } else if (!reader.read_string(value.target)) {
                return false;
            }
        }
        if (!reader.end_object()) return false;
        // Checked only after the whole object, as keys may come in any order. "executable" may be
        // missing and then leaves the field as it was; a directory needs no key but its type.
        if (type == RuntimeFile::Type::File && !seen_downloads) {
            return reader.fail_missing_field("downloads");
        }
        if (type == RuntimeFile::Type::Link && !seen_target) {
            return reader.fail_missing_field("target");
        }
        return true;
    }
};

}  // namespace daredove::json

namespace daredove {

// Every platform's entries are read, so one without a manifest or url fails the whole index, while
// an ill-typed sha1 or size does not.
Result<RuntimeIndex> parse_runtime_index(std::string_view text) {
    return json::read_document<RuntimeIndex>(text);
}

Result<RuntimeManifest> parse_runtime_manifest(std::string_view text) {
    return json::read_document<RuntimeManifest>(text);
}

}  // namespace daredove
