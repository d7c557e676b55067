// Reading a built-in command's arguments from the page's call, with the bridge's argument-error
// texts: "invalid args `{key}` for command `{command}`: {reason}".
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace daredove {

// A value read from the call, or the argument error's text.
template <typename T>
using Arg = std::expected<T, std::string>;

class ArgumentReader {
  public:
    // `arguments` is the call's JSON argument value, or nullptr when it carried a byte body.
    ArgumentReader(std::string_view command, const nlohmann::json* arguments)
        : command_(command), arguments_(arguments) {}

    Arg<std::string> string(std::string_view key) const;
    Arg<std::uint64_t> u64(std::string_view key) const;
    // The value itself, for arguments with a reader of their own.
    Arg<const nlohmann::json*> value(std::string_view key) const;

    // The error text for `key` with the given reason.
    std::string error(std::string_view key, std::string_view reason) const;

  private:
    std::string_view command_;
    const nlohmann::json* arguments_;
};

// The JSON reader's description of a value of the wrong type: "invalid type: {what the value
// is}, expected {expected}".
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace daredove
