// One row of the command table: a command's name, where it runs, the managed states it takes,
// and its body. `on_main<body>(...)` and `in_task<body>(...)` build a row from the body alone:
// the body's signature says which argument record the call is read into.
//
// A body has one of these forms (Args is an argument record of command_arguments.hpp):
//   CommandReply body(const CommandContext& context);
//   CommandReply body(const CommandContext& context, const Args& args);
//   void body(const CommandContext& context, Args args, LaterAnswer answer);  // answers later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

// Where a command runs.
enum class Runs : std::uint8_t {
    // At once on the main thread, before the dispatcher returns: quick local work only.
    main_thread,
    // A task on the runtime's blocking pool: file work and other short waits.
    local_task,
    // A task on the runtime's network pool: anything that waits on a service or a process,
    // however long; it never holds up a local task.
    network_task,
    // A task that waits on the player (the sign-in in the browser, minutes): on a pool of its
    // own, so that it never holds a thread the network calls' bounds count on.
    player_task,
};

// The managed states a command may take; missing ones answer the shell's error naming them.
enum class Takes : std::uint8_t { state, console };

struct CommandRow;
using RunCommand = void (*)(const CommandRow& row, const CommandServices& services,
                            const AppHandle& app, CommandCall& call);

struct CommandRow {
    std::string_view name;
    Runs runs = Runs::main_thread;
    std::array<Takes, 2> takes{};
    std::uint8_t take_count = 0;
    RunCommand run = nullptr;
    // When set and false, the command is not registered (a body injected by the program).
    bool (*available)(const CommandServices& services) = nullptr;
    // The command reads the call's raw body; any other refuses one.
    bool raw_body = false;
    // A network command's bound, counted from the call: a call that no thread has taken by then
    // is answered `answer_past_bound()` at that time. Zero: no bound.
    std::chrono::milliseconds bound{0};
    std::string (*answer_past_bound)() = nullptr;
    // A network command that only reads: once the document that called it has been replaced,
    // a call still waiting is dropped and a running one has its exchanges abandoned.
    bool only_reads = false;
};

namespace detail {

template <class Body>
struct BodyForm;

template <>
struct BodyForm<CommandReply (*)(const CommandContext&)> {
    using Args = NoArgs;
    static constexpr bool later = false;
};

template <class A>
struct BodyForm<CommandReply (*)(const CommandContext&, const A&)> {
    using Args = A;
    static constexpr bool later = false;
};

template <class A>
struct BodyForm<void (*)(const CommandContext&, A, LaterAnswer)> {
    using Args = A;
    static constexpr bool later = true;
};

// The first state of the row that is not registered, as its error text; empty when all are.
std::string missing_state(const CommandRow& row, const AppHandle& app);

// Reads the arguments, takes the states, runs the body and answers: on the calling thread.
template <auto Body>
void run_command(const CommandRow& row, const CommandServices& services, const AppHandle& app,
                 CommandCall& call) {
    using Form = BodyForm<decltype(Body)>;
    using Args = typename Form::Args;
    Args args{};
    if constexpr (!std::is_same_v<Args, NoArgs>) {
        auto read = read_arguments<Args>(call);
        if (!read) return call.answerer.reject(read.error());
        args = std::move(*read);
    }
    // A command with arguments has refused a raw body above, in its argument error.
    if (call.raw_body() != nullptr && !row.raw_body) {
        return call.answerer.reject(raw_body_refused_text(row.name));
    }
    if (const std::string missing = missing_state(row, app); !missing.empty()) {
        return call.answerer.reject(missing);
    }
    const CommandContext context{services, app, call};
    if constexpr (Form::later) {
        Body(context, std::move(args), std::make_shared<CallAnswerer>(std::move(call.answerer)));
    } else if constexpr (std::is_same_v<Args, NoArgs>) {
        Body(context).send(call.answerer);
    } else {
        Body(context, args).send(call.answerer);
    }
}

constexpr CommandRow make_row(std::string_view name, Runs runs, std::initializer_list<Takes> takes,
                              RunCommand run) {
    CommandRow row{name, runs, {}, 0, run, nullptr, false, {}, nullptr, false};
    for (const Takes taken : takes) row.takes[row.take_count++] = taken;
    return row;
}

}  // namespace detail

template <auto Body>
constexpr CommandRow on_main(std::string_view name, std::initializer_list<Takes> takes = {}) {
    return detail::make_row(name, Runs::main_thread, takes, &detail::run_command<Body>);
}

template <auto Body>
constexpr CommandRow in_task(std::string_view name, Runs runs,
                             std::initializer_list<Takes> takes = {}) {
    return detail::make_row(name, runs, takes, &detail::run_command<Body>);
}

// The row, registered only while `available` says so.
constexpr CommandRow only_when(CommandRow row, bool (*available)(const CommandServices&)) {
    row.available = available;
    return row;
}

// The row of a network command whose answer is due `bound` after the call, waiting or not:
// `answer` is what a call still waiting for a thread then answers.
constexpr CommandRow answered_within(CommandRow row, std::chrono::milliseconds bound,
                                     std::string (*answer)()) {
    row.bound = bound;
    row.answer_past_bound = answer;
    return row;
}

// The row of a network command that changes nothing: its calls go with their document.
constexpr CommandRow only_reads(CommandRow row) {
    row.only_reads = true;
    return row;
}

// The row of a command called with a raw byte body (and its headers) in place of arguments.
constexpr CommandRow with_raw_body(CommandRow row) {
    row.raw_body = true;
    return row;
}

}  // namespace daredove
