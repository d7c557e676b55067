/*
 * Checks both directions of traffic between the page and the shell: answers going out as JSON
 * envelopes, and raw bodies coming in. An answerer wraps one call's outcome and passes a single
 * envelope to a callback, which the test collects and compares. For a body, the declared length is
 * parsed first, the gatherer decides from it whether to start, then adds pieces up to a bound and
 * finally gives the bytes away.
 */
#include "shell/bridge_wire.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numeric>

namespace daredove {
namespace {

// What one call's answerer sends, through the envelope, to the page.
struct EnvelopeCase {
    const char* name;
    std::function<void(CallAnswerer&)> answer;
    std::string envelope;
};

TEST(BridgeWire, AnswersTravelInTheEnvelopeTheBridgeScriptReads) {
    const std::vector<EnvelopeCase> cases = {
        {"nothing", [](CallAnswerer& a) { a.resolve("null"); }, R"({"ok":true,"value":null})"},
        {"a value", [](CallAnswerer& a) { a.resolve(R"({"news":[1,"deux"]})"); },
         R"({"ok":true,"value":{"news":[1,"deux"]}})"},
        {"a French sentence",
         [](CallAnswerer& a) { a.reject("Vérifie ta \"connexion\" Internet."); },
         R"({"ok":false,"error":"Vérifie ta \"connexion\" Internet."})"},
        {"an error value", [](CallAnswerer& a) { a.reject_json(R"({"code":3})"); },
         R"({"ok":false,"error":{"code":3}})"},
        {"answered twice",
         [](CallAnswerer& a) {
             // The first answer wins: 1 is delivered, and the late rejection must add no second
             // envelope.
             a.resolve("1");
             a.reject("trop tard");
         },
         R"({"ok":true,"value":1})"},
        {"lost", [](CallAnswerer&) {},
         R"({"ok":false,"error":"La commande play s'est arrêtée sans répondre."})"},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> delivered;
        {
            // The answerer gets a block of its own because the "lost" case never answers: its
            // error envelope, which names the command play, is due by the time the answerer is
            // destroyed.
            CallAnswerer answerer("play", enveloped([&](std::string envelope) {
                                      delivered.push_back(std::move(envelope));
                                  }));
            c.answer(answerer);
        }
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0], c.envelope);
        // The bridge script takes an envelope for one only with a boolean "ok".
        const auto read = nlohmann::json::parse(delivered[0]);
        ASSERT_TRUE(read.is_object());
        EXPECT_TRUE(read.at("ok").is_boolean());
        // Two keys exactly: "ok" with either "value" or "error".
        EXPECT_EQ(read.size(), 2u);
    }
}

TEST(BridgeWire, DeclaredBodyLengthsAreDecimalNumbersOnly) {
    // Parsing applies no size bound: 268435457 is one byte more than 256 MiB and still comes back
    // as a number. The 23-digit row does not fit a size_t and gives no length, just as signs and
    // spaces do.
    const std::vector<std::pair<std::string_view, std::optional<std::size_t>>> cases = {
        {"0", 0},
        {"3145733", 3145733},
        {"268435457", 268435457},
        {"", std::nullopt},
        {"12x", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(declared_body_length(text), length) << '"' << text << '"';
    }
}

TEST(BridgeWire, ADeclaredBodyAtTheBoundIsTakenAndOneByteMoreRefusedBeforeReading) {
    // The buffer is reserved, never written: the bound's 256 MiB cost no memory here.
    const std::optional<RawBodyGather> at_bound =
        RawBodyGather::start(std::to_string(max_raw_body_bytes));
    ASSERT_TRUE(at_bound);
    // Reserving exactly the declared size is what lets the body arrive without a reallocation.
    EXPECT_EQ(at_bound->body().capacity(), max_raw_body_bytes);
    EXPECT_FALSE(RawBodyGather::start(std::to_string(max_raw_body_bytes + 1)));
    EXPECT_EQ(max_raw_body_bytes, 256u << 20);
    EXPECT_EQ(nlohmann::json::parse(raw_body_too_large_json()),
              "Le fichier est trop volumineux (256 Mio au plus).");
    // A back end's own bound holds the same way.
    EXPECT_TRUE(RawBodyGather::start("8", 8));
    EXPECT_FALSE(RawBodyGather::start("9", 8));
}

struct GatherCase {
    const char* name;
    // Empty when the sender declared no length.
    std::optional<std::string_view> declared;
    std::vector<std::size_t> pieces;
    // Whether the last piece offered is accepted.
    bool taken;
};

TEST(BridgeWire, AGatheredBodyIsWholeAndWithinItsBound) {
    constexpr std::size_t bound = 8;
    const std::vector<GatherCase> cases = {
        {"declared, at the bound in one piece", "8", {8}, true},
        {"declared, at the bound in pieces", "8", {3, 0, 5}, true},
        {"undeclared, at the bound in pieces", std::nullopt, {3, 5}, true},
        {"undeclared, a byte past the bound", std::nullopt, {4, 5}, false},
        {"undeclared, a byte past in one piece", std::nullopt, {9}, false},
        {"declared shorter than sent", "2", {3, 5}, true},
        {"declared shorter, sent past the bound", "4", {8, 1}, false},
        {"declared in words", "huit", {8}, true},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A length that is not a number, such as "huit", starts a gather as a missing one does. A
        // declared 2 or 4 does not limit the body either; the bound of 8 does.
        std::optional<RawBodyGather> gather = RawBodyGather::start(c.declared, bound);
        ASSERT_TRUE(gather);
        // Taken before the first piece, to tell later whether the buffer moved.
        const std::uint8_t* buffer = gather->body().data();
        std::vector<std::uint8_t> sent;
        bool taken = true;
        for (const std::size_t size : c.pieces) {
            std::vector<std::uint8_t> piece(size);
            // Numbering continues across pieces: sizes 3, 0, 5 give 1 to 3, nothing, then 4 to 8.
            // A lost or reordered piece would therefore show in the comparison.
            std::iota(piece.begin(), piece.end(), static_cast<std::uint8_t>(sent.size() + 1));
            const std::size_t before = gather->body().size();
            taken = gather->add(piece);
            if (!taken) {
                // With pieces 4 and 5 the second would make 9 bytes, so the body must stay at 4,
                // with no part of the second added.
                EXPECT_EQ(gather->body().size(), before) << "a refused piece was kept";
                break;
            }
            sent.insert(sent.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(taken, c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(gather->body(), sent);
        // Growth is allowed when the declaration was too short or unreadable, so the buffer is
        // held to its first address only when the declared length was right.
        if (c.declared && declared_body_length(*c.declared) == sent.size()) {
            EXPECT_EQ(gather->body().data(), buffer) << "the body was copied to a larger buffer";
            EXPECT_EQ(gather->body().capacity(), sent.size());
        }
        // Comes last because take consumes the gatherer.
        EXPECT_EQ(std::move(*gather).take(), sent);
    }
}

}  // namespace
}  // namespace daredove
