/*
 * Checks the macros that unwrap a result or return its error early from the enclosing function,
 * either unchanged or converted by a callable. Source counts its calls, which shows both single
 * evaluation and early return.
 */
#include "lib/propagate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/error.hpp"

namespace daredove {
namespace {

// Counts its calls, so that a test sees the expression evaluated once.
struct Source {
    int calls = 0;
    Result<std::unique_ptr<int>> pointer(bool ok) {
        ++calls;
        if (!ok) return fail(DaredoveError::no_update());
        return std::make_unique<int>(7);
    }
    Result<void> step(bool ok) {
        ++calls;
        if (!ok) return fail(DaredoveError::io(IoFailure{"disque plein"}));
        return {};
    }
};

Result<int> both(Source& source, bool first, bool second, bool& finished) {
    // A unique_ptr can't be copied, so this compiles only if the macro moves the value out.
    std::unique_ptr<int> value = DAREDOVE_TRY(source.pointer(first));
    // With a void result there is no value to take, so the macro stands as a statement.
    DAREDOVE_TRY(source.step(second));
    finished = true;
    return *value;
}

std::expected<int, std::string> wrapped(Source& source, bool ok) {
    // The enclosing function has another error type, std::string, so the callable must turn the
    // error into one.
    auto value = DAREDOVE_TRY_OR(
        source.pointer(ok), [](const DaredoveError& error) { return "vu : " + error.message(); });
    return *value;
}

TEST(Propagate, TheValueOrTheErrorHandedUpAsItIs) {
    struct Case {
        bool first, second;
        Result<int> answer;
        int calls;
    };
    // When the first step fails the count is 1, since the second is never reached.
    const Case cases[] = {
        {true, true, 7, 2},
        {false, true, fail(DaredoveError::no_update()), 1},
        {true, false, fail(DaredoveError::io(IoFailure{"disque plein"})), 2},
    };
    for (const Case& c : cases) {
        Source source;
        bool finished = false;
        EXPECT_EQ(both(source, c.first, c.second, finished), c.answer);
        EXPECT_EQ(source.calls, c.calls);
        EXPECT_EQ(finished, c.answer.has_value());
    }
}

TEST(Propagate, TheWrappedErrorIsWhatTheWrapMakesOfIt) {
    Source source;
    EXPECT_EQ(wrapped(source, true), 7);
    const auto failed = wrapped(source, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "vu : Ce mod n'existe pas encore pour la version du serveur.");
    EXPECT_EQ(source.calls, 2);
}

}  // namespace
}  // namespace daredove
