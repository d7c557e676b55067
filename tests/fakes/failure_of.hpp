// The error of a result that a test expects to have failed. A result that succeeded has no
// error to read: the test ends there, as a failure that says so, instead of reading what is
// not there.
#pragma once

#include <expected>
#include <stdexcept>
#include <utility>

namespace daredove::testing {

// Thrown out of the test body, which GoogleTest reports as the test's failure.
class UnexpectedSuccess : public std::logic_error {
  public:
    UnexpectedSuccess() : std::logic_error("a failure was expected, the call succeeded") {}
};

template <class T, class E>
const E& failure_of(const std::expected<T, E>& result) {
    if (result) throw UnexpectedSuccess();
    return result.error();
}

// A temporary result: its error is moved out, so that it outlives the result.
template <class T, class E>
E failure_of(std::expected<T, E>&& result) {
    if (result) throw UnexpectedSuccess();
    return std::move(result).error();
}

}  // namespace daredove::testing
