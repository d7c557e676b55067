// The wiping of the login chain's passed-on secrets and the locked memory of those kept for the
// run, observed where a test may look: a buffer that is still owned, and the process's count of
// locked memory.
#include "auth/wiping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "auth/locked_memory.hpp"
#include "auth/session.hpp"

namespace daredove {
namespace {

bool all_zero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

// Short texts sit inside the string object, long ones on the heap: both are zeroed, spare
// capacity included, and the string keeps its buffer (so the test may look at it).
TEST(Wiping, AStringIsZeroedOverItsWholeBuffer) {
    for (const std::size_t size : {std::size_t{5}, std::size_t{4500}}) {
        std::string token(size, 't');
        token.reserve(size * 2);
        const char* buffer = token.data();
        const std::size_t capacity = token.capacity();
        wipe(token);
        EXPECT_TRUE(token.empty());
        EXPECT_EQ(token.data(), buffer);
        EXPECT_TRUE(all_zero(buffer, capacity)) << size;
    }
}

// An answer of the chain: every string inside, however deep, is zeroed in place; then the
// document is emptied.
TEST(Wiping, EveryStringOfAnAnswerIsZeroed) {
    nlohmann::json answer = {
        {"Token", std::string(900, 'x')},
        {"DisplayClaims", {{"xui", {{{"uhs", std::string(40, 'u')}}}}}},
        {"NotAfter", 12},
    };
    const std::string& token = answer["Token"].get_ref<const std::string&>();
    const std::string& hash = answer["DisplayClaims"]["xui"][0]["uhs"].get_ref<const std::string&>();
    zero_strings(answer);
    EXPECT_TRUE(all_zero(token.data(), token.size()));
    EXPECT_TRUE(all_zero(hash.data(), hash.size()));
    EXPECT_EQ(answer["NotAfter"], 12);
    wipe(answer);
    EXPECT_TRUE(answer.is_null());
}

TEST(Wiping, WipeAtExitWipesOnEveryWayOut) {
    std::string token(3000, 'k');
    const char* buffer = token.data();
    const auto use = [&](bool fail_early) {
        const WipeAtExit wipe_token(token);
        if (fail_early) return false;
        return !token.empty();
    };
    EXPECT_FALSE(use(true));
    EXPECT_TRUE(token.empty());
    EXPECT_TRUE(all_zero(buffer, 3000));
}

// The process's locked memory, from its status file (kB).
long locked_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmLck:")) return std::stol(line.substr(6));
    }
    return -1;
}

// A token kept for the run lies in memory locked against swap, given back when it goes.
TEST(LockedMemory, AKeptTokenIsInLockedMemoryUntilItGoes) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer turns mlock into a call that locks nothing.
    GTEST_SKIP() << "mlock locks nothing under the address sanitizer";
#endif
    const long before = locked_kilobytes();
    ASSERT_GE(before, 0);
    {
        const LockedString token(4500, 'r');
        EXPECT_GE(locked_kilobytes(), before + 4);
        EXPECT_EQ(std::string_view(token), std::string(4500, 'r'));
    }
    EXPECT_EQ(locked_kilobytes(), before);
}

// A session's Minecraft token, and each copy of it, sits in locked memory; it reads and writes
// as the same JSON string as before.
TEST(LockedMemory, ASessionsTokenAndItsCopiesAreInLockedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "mlock locks nothing under the address sanitizer";
#endif
    const long before = locked_kilobytes();
    ASSERT_GE(before, 0);
    {
        const Session session{{"u", "Brisel", std::nullopt, {}}, std::string(5000, 'm'), 7};
        const long one = locked_kilobytes();
        EXPECT_GE(one, before + 4);
        const Session copy = session;
        EXPECT_GE(locked_kilobytes(), one + 4);
        EXPECT_EQ(copy, session);
        const std::string text = serialize_session(session);
        EXPECT_EQ(text, R"({"profile":{"uuid":"u","name":"Brisel","skin":null,"capes":[]},)"
                        R"("minecraft_token":")" + std::string(5000, 'm') + R"(","expires_at":7})");
        EXPECT_EQ(deserialize_session(text).value(), session);
    }
    EXPECT_EQ(locked_kilobytes(), before);
}

}  // namespace
}  // namespace daredove
