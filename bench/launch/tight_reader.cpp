// The output pump's peer in the launch benchmark: a tight single-threaded reader that does the
// pump's work on standard input and nothing more. Each line is checked as UTF-8, loses its
// carriage return, has the token masked, goes to the log (written in 1 MiB blocks) and becomes
// an entry of a 10,000-entry ring: log4j events (attributes, the CDATA message, over several
// lines too) or plain lines. At the end it prints its entry count.
//   tight_reader <token> <log file>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Splits a byte stream into lines and turns them into ring entries on one thread. `feed` cuts each
// chunk at its newlines and keeps an unfinished tail in `partial_`; `line` then cleans and masks
// the text, queues it in `out_` for the log and hands the same text to `parse`. `parse` is a small
// state machine over `current_` and `in_message_`, which carry an open event from one line to the
// next. `finish` has to come last, as it handles a final line without a newline and writes out
// what is still queued.
struct Entry {
    std::int64_t time = 0;
    std::string level, thread, logger, message;
};

bool valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        // Eight bytes without a high bit are all ASCII, so one test passes them together. The copy
        // into `word` keeps the load valid at an unaligned address.
        if (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char c = bytes[at];
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three. A stray continuation byte such as 0x80 fits no case, gets 0 and is
        // refused.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || at + length > size) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

class Reader {
  public:
    // The ring has its full size from the start and is never resized, which keeps `current_`
    // valid. The extra 64 KiB leave room for the line that takes `out_` past `block`.
    Reader(std::string token, int log) : token_(std::move(token)), log_(log), ring_(10'000) {
        out_.reserve(block + 64 * 1024);
    }

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const void* feed = std::memchr(bytes.data(), '\n', bytes.size());
            if (!feed) {
                partial_.append(bytes);
                return;
            }
            const std::size_t end = static_cast<const char*>(feed) - bytes.data();
            // A line that lies whole in the chunk is passed on without a copy; only one split
            // between chunks is joined first. "ab" and then "c\nd" give the line "abc" and leave
            // "d" waiting.
            if (partial_.empty()) {
                line(bytes.substr(0, end));
            } else {
                partial_.append(bytes.substr(0, end));
                line(partial_);
                partial_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }

    std::size_t finish() {
        if (!partial_.empty()) line(partial_);
        flush();
        return count_;
    }

  private:
    static constexpr std::size_t block = 1024 * 1024;

    void line(std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // One bad sequence replaces the whole line, in the log and in the entry alike.
        if (!valid_utf8(text)) text = "\xEF\xBF\xBD";
        // An empty token must not get in here: it would be found at every position without moving
        // `at`, and the loop would not end.
        if (!token_.empty() && text.find(token_) != std::string_view::npos) {
            masked_.clear();
            for (std::size_t at = 0;;) {
                const std::size_t found = text.find(token_, at);
                // After the last match `found` is npos, and the oversized length makes `substr`
                // take the rest of the line.
                masked_.append(text.substr(at, found - at));
                if (found == std::string_view::npos) break;
                masked_ += "<jeton masqué>";
                at = found + token_.size();
            }
            text = masked_;
        }
        out_.append(text);
        out_.push_back('\n');
        if (out_.size() >= block) flush();
        parse(text);
    }

    void flush() {
        for (std::size_t at = 0; at < out_.size();) {
            // A write may take only part of the block, so the next one goes on from `at`.
            const ssize_t written = ::write(log_, out_.data() + at, out_.size() - at);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        out_.clear();
    }

    // Finds name="value" with a space before the name, so a longer name that merely ends in it
    // does not match. The result is a view into `tag`, empty if the attribute or its closing quote
    // is absent.
    static std::string_view attribute(std::string_view tag, std::string_view name) {
        std::size_t at = 0;
        while ((at = tag.find(name, at)) != std::string_view::npos) {
            const std::size_t value = at + name.size();
            if (at > 0 && tag[at - 1] == ' ' && tag.substr(value, 2) == "=\"") {
                const std::size_t end = tag.find('"', value + 2);
                if (end == std::string_view::npos) return {};
                return tag.substr(value + 2, end - value - 2);
            }
            at = value;
        }
        return {};
    }

    // The slot is the running count modulo the ring size, so the entry after the first 10,000
    // reuses slot 0. It still holds the old entry: the caller has to set every field.
    Entry& next() {
        Entry& entry = ring_[count_ % ring_.size()];
        ++count_;
        return entry;
    }

    void parse(std::string_view text) {
        static constexpr std::string_view message_start = "<log4j:Message><![CDATA[";
        static constexpr std::string_view message_end = "]]></log4j:Message>";
        std::string_view rest = text;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // Comes before the other cases, so a message line that looks like a tag stays message
        // text. It takes `text`, not `rest`, to keep the indentation.
        if (in_message_) {
            const std::size_t end = text.find(message_end);
            current_->message.push_back('\n');
            current_->message.append(text.substr(0, end));
            in_message_ = end == std::string_view::npos;
            return;
        }
        if (current_) {
            if (const std::size_t start = rest.find(message_start); start != std::string_view::npos) {
                const std::string_view body = rest.substr(start + message_start.size());
                const std::size_t end = body.find(message_end);
                current_->message.assign(body.substr(0, end));
                in_message_ = end == std::string_view::npos;
            } else if (rest.starts_with("</log4j:Event>")) {
                current_ = nullptr;
            }
            return;
        }
        if (rest.starts_with("<log4j:Event")) {
            Entry& entry = next();
            entry.logger.assign(attribute(rest, "logger"));
            entry.level.assign(attribute(rest, "level"));
            entry.thread.assign(attribute(rest, "thread"));
            std::int64_t time = 0;
            // A missing timestamp is an empty view and leaves 0; "123" builds up as 1, 12, 123.
            for (const char digit : attribute(rest, "timestamp")) time = time * 10 + (digit - '0');
            entry.time = time;
            entry.message.clear();
            // The slot can't be reused while the event is open, because the branches above return
            // before `next` is reached.
            current_ = &entry;
        } else if (!rest.empty()) {
            // Blank lines reach the log but make no entry.
            Entry& entry = next();
            entry.time = 0;
            entry.level = "INFO";
            entry.thread.clear();
            entry.logger.clear();
            entry.message.assign(text);
        }
    }

    std::string token_;
    int log_;
    std::vector<Entry> ring_;
    std::size_t count_ = 0;
    Entry* current_ = nullptr;
    bool in_message_ = false;
    std::string partial_, masked_, out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tight_reader <token> <log file>\n");
        return 2;
    }
    const int log = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) return 1;
    Reader reader(argv[1], log);
    std::vector<char> buffer(1024 * 1024);
    while (true) {
        const ssize_t got = ::read(0, buffer.data(), buffer.size());
        if (got <= 0) break;
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    std::printf("%zu\n", reader.finish());
    ::close(log);
    return 0;
}
