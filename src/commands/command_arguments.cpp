#include "commands/command_arguments.hpp"

namespace daredove {

// Unwraps one read argument into `target`, or returns its error from the enclosing reader.
#define DAREDOVE_READ(target, expression)                            \
    do {                                                             \
        auto read_value = (expression);                              \
        if (!read_value) return std::unexpected(read_value.error()); \
        target = std::move(*read_value);                             \
    } while (false)

Arg<AfterArgs> read_after_args(const ArgumentReader& reader) {
    AfterArgs args;
    DAREDOVE_READ(args.after, reader.u64("after"));
    return args;
}

Arg<AddSkinArgs> read_add_skin_args(const ArgumentReader& reader) {
    AddSkinArgs args;
    DAREDOVE_READ(args.bytes, reader.bytes("bytes"));
    DAREDOVE_READ(args.name, reader.string("name"));
    DAREDOVE_READ(args.model, reader.string("model"));
    return args;
}

Arg<RenameSkinArgs> read_rename_skin_args(const ArgumentReader& reader) {
    RenameSkinArgs args;
    DAREDOVE_READ(args.id, reader.string("id"));
    DAREDOVE_READ(args.name, reader.string("name"));
    return args;
}

Arg<IdArgs> read_id_args(const ArgumentReader& reader) {
    IdArgs args;
    DAREDOVE_READ(args.id, reader.string("id"));
    return args;
}

Arg<ModEnabledArgs> read_mod_enabled_args(const ArgumentReader& reader) {
    ModEnabledArgs args;
    DAREDOVE_READ(args.id, reader.string("id"));
    DAREDOVE_READ(args.enabled, reader.boolean("enabled"));
    return args;
}

Arg<PlayArgs> read_play_args(const ArgumentReader& reader) {
    PlayArgs args;
    DAREDOVE_READ(args.mode, reader.optional_string("mode"));
    DAREDOVE_READ(args.server, reader.optional_string("server"));
    return args;
}

Arg<UuidArgs> read_uuid_args(const ArgumentReader& reader) {
    UuidArgs args;
    DAREDOVE_READ(args.uuid, reader.string("uuid"));
    return args;
}

Arg<HostArgs> read_host_args(const ArgumentReader& reader) {
    HostArgs args;
    DAREDOVE_READ(args.host, reader.string("host"));
    return args;
}

Arg<ApplySkinArgs> read_apply_skin_args(const ArgumentReader& reader) {
    ApplySkinArgs args;
    DAREDOVE_READ(args.texture, reader.string("texture"));
    DAREDOVE_READ(args.model, reader.string("model"));
    DAREDOVE_READ(args.cape, reader.optional_string("cape"));
    return args;
}

Arg<SearchArgs> read_search_args(const ArgumentReader& reader) {
    SearchArgs args;
    DAREDOVE_READ(args.query, reader.string("query"));
    DAREDOVE_READ(args.offset, reader.u32("offset"));
    return args;
}

Arg<ProjectArgs> read_project_args(const ArgumentReader& reader) {
    ProjectArgs args;
    DAREDOVE_READ(args.project, reader.string("project"));
    return args;
}

#undef DAREDOVE_READ

}  // namespace daredove
