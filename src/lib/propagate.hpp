// Handing a failure up: the one way a function passes on the error of a call it cannot go on
// without.
//
//     auto body = DAREDOVE_TRY(fetch_body(fetch, url));   // the value, or return the error
//     DAREDOVE_TRY(write_cache(folder, body));            // std::expected<void, E>: no value
//     auto secret = DAREDOVE_TRY_OR(vault.read_vault_secret(name), AuthError::vault);
//
// Each evaluates its expression, a std::expected, once. On a value it yields that value, moved
// out (nothing for std::expected<void, E>). On an error it returns `std::unexpected(error)`
// from the enclosing function or lambda; DAREDOVE_TRY_OR returns `std::unexpected(wrap(error))`,
// `wrap` being anything callable with the error: a named constructor of the outer error type, a
// function, a lambda. The error is moved in both cases; nothing is thrown. A site that does
// more than hand the error up (writes a line, cleans up, picks another kind on a condition)
// keeps its own `if`.
//
// They are GNU statement expressions (GCC and Clang), marked `__extension__` for -Wpedantic; each
// use names its own temporary, so they nest without shadowing. The expression of
// DAREDOVE_TRY_OR must hold no comma outside parentheses.
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

namespace daredove::detail {

template <typename T, typename E>
T take_value(std::expected<T, E>& result) {
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace daredove::detail

#define DAREDOVE_TRY(...) DAREDOVE_TRY_WITH_(DAREDOVE_TRY_NAME_(__COUNTER__), (__VA_ARGS__))
#define DAREDOVE_TRY_OR(expression, ...) \
    DAREDOVE_TRY_WITH_(DAREDOVE_TRY_NAME_(__COUNTER__), (expression), __VA_ARGS__)

// No `wrap` hands the error up as it is.
#define DAREDOVE_TRY_WITH_(name, expression, ...)                                \
    __extension__({                                                              \
        auto name = expression;                                                  \
        if (!name) return std::unexpected(__VA_ARGS__(std::move(name).error())); \
        ::daredove::detail::take_value(name);                                    \
    })
#define DAREDOVE_TRY_NAME_(counter) DAREDOVE_TRY_JOIN_(daredove_tried_, counter)
#define DAREDOVE_TRY_JOIN_(a, b) a##b
