// The arguments of the commands, declared as records of the strict records layer, and their
// reading from a page call with the bridge's argument-error texts:
// "invalid args `{key}` for command `{command}`: {reason}".
//
// An argument record lists its keys in the order the command reads them: the first key that
// is missing, given twice or of the wrong shape gives the error, whatever the order the page
// wrote them in. `required` keys must be there; `optional` ones (a std::optional member) may be
// missing or null; keys no field declares are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "lib/propagate.hpp"
#include "shell/command_call.hpp"

namespace daredove {

// The argument record of a command that reads none.
struct NoArgs {};

struct AfterArgs {
    std::uint64_t after = 0;
};
constexpr auto json_record(json::Of<AfterArgs>) {
    return json::record("AfterArgs", json::required("after", &AfterArgs::after));
}

struct AddSkinArgs {
    std::vector<std::uint8_t> bytes;
    std::string name;
    std::string model;
};
constexpr auto json_record(json::Of<AddSkinArgs>) {
    return json::record("AddSkinArgs", json::required("bytes", &AddSkinArgs::bytes),
                        json::required("name", &AddSkinArgs::name),
                        json::required("model", &AddSkinArgs::model));
}

struct RenameSkinArgs {
    std::string id;
    std::string name;
};
constexpr auto json_record(json::Of<RenameSkinArgs>) {
    return json::record("RenameSkinArgs", json::required("id", &RenameSkinArgs::id),
                        json::required("name", &RenameSkinArgs::name));
}

// remove_skin, remove_personal_mod, update_personal_mod
struct IdArgs {
    std::string id;
};
constexpr auto json_record(json::Of<IdArgs>) {
    return json::record("IdArgs", json::required("id", &IdArgs::id));
}

struct ModEnabledArgs {
    std::string id;
    bool enabled = false;
};
constexpr auto json_record(json::Of<ModEnabledArgs>) {
    return json::record("ModEnabledArgs", json::required("id", &ModEnabledArgs::id),
                        json::required("enabled", &ModEnabledArgs::enabled));
}

struct PlayArgs {
    std::optional<std::string> mode;
    std::optional<std::string> server;
};
constexpr auto json_record(json::Of<PlayArgs>) {
    return json::record("PlayArgs", json::optional("mode", &PlayArgs::mode),
                        json::optional("server", &PlayArgs::server));
}

// use_account, remove_account
struct UuidArgs {
    std::string uuid;
};
constexpr auto json_record(json::Of<UuidArgs>) {
    return json::record("UuidArgs", json::required("uuid", &UuidArgs::uuid));
}

// server_status
struct HostArgs {
    std::string host;
};
constexpr auto json_record(json::Of<HostArgs>) {
    return json::record("HostArgs", json::required("host", &HostArgs::host));
}

// (ApplySkinArgs is declared beside the skin change, in skins/skin_change.hpp.)

// search_modrinth
struct SearchArgs {
    std::string query;
    std::uint32_t offset = 0;
};
constexpr auto json_record(json::Of<SearchArgs>) {
    return json::record("SearchArgs", json::required("query", &SearchArgs::query),
                        json::required("offset", &SearchArgs::offset));
}

// modrinth_project, install_modrinth_mod
struct ProjectArgs {
    std::string project;
};
constexpr auto json_record(json::Of<ProjectArgs>) {
    return json::record("ProjectArgs", json::required("project", &ProjectArgs::project));
}

// The arguments of `call` as an `Args` record, or the argument error's text.
template <json::Record Args>
std::expected<Args, std::string> read_arguments(const CommandCall& call);

// ---------------------------------------------------------------------------------------------

namespace detail {

// The text of each declared key's value in the argument object (empty when absent), or the
// error for a key given twice. A payload that is not an object has no keys.
template <std::size_t N>
std::expected<std::array<std::string_view, N>, std::string> argument_values(
    std::string_view command, std::string_view text, const std::array<std::string_view, N>& keys) {
    std::array<std::string_view, N> values{};
    json::Reader reader(text);
    if (reader.peek() != json::Token::Object) return values;
    json::Members<N> members;
    if (!json::read_members(reader, keys, members,
                            [&](std::size_t index) { return reader.skip_value(values[index]); })) {
        // A key given twice names itself; any other fault names the first key.
        const std::size_t named = members.duplicate < N ? members.duplicate : 0;
        return std::unexpected(argument_error(command, keys[named], reader.error().message));
    }
    return values;
}

}  // namespace detail

template <json::Record Args>
std::expected<Args, std::string> read_arguments(const CommandCall& call) {
    static constexpr auto type = json_record(json::Of<Args>{});
    static constexpr auto keys = json::record_keys<Args>();
    const std::string_view command = call.name;
    const std::string* text = call.json_text();
    if (text == nullptr) {
        return std::unexpected(
            argument_error(command, keys[0], raw_body_reason(command, keys[0])));
    }
    auto values = DAREDOVE_TRY(detail::argument_values(command, *text, keys));

    Args args{};
    std::string error;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... field) {
            const auto read_one = [&](const auto& one) {
                const std::string_view value = values[index++];
                if (!error.empty()) return;
                using Member = typename std::remove_cvref_t<decltype(one)>::Member;
                if (value.empty()) {
                    if (one.presence == json::Presence::Required) {
                        error = argument_error(command, one.key,
                                               missing_key_reason(command, one.key));
                    }
                    return;
                }
                json::Reader reader(value);
                if (!json::read_value<Member>(reader, args.*one.member) || !reader.finish()) {
                    error = argument_error(command, one.key, reader.error().message);
                }
            };
            (read_one(field), ...);
        },
        type.fields);
    if (!error.empty()) return std::unexpected(std::move(error));
    return args;
}

}  // namespace daredove
