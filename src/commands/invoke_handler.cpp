#include "commands/invoke_handler.hpp"

#include <memory>

#include "commands/command_table.hpp"
#include "net/abandon.hpp"

namespace daredove {

std::string detail::missing_state(const CommandRow& row, const AppHandle& app) {
    for (std::uint8_t i = 0; i < row.take_count; ++i) {
        switch (row.takes[i]) {
            case Takes::state:
                if (app.states().live_store() == nullptr) {
                    return state_missing_text("state", row.name);
                }
                break;
            case Takes::console:
                if (app.states().console_state() == nullptr) {
                    return state_missing_text("console", row.name);
                }
                break;
        }
    }
    return {};
}

bool invoke_handler(const CommandServices& services, const AppHandle& app, CommandCall& call) {
    const CommandRow* row = match_command(call.name);
    if (row == nullptr || (row->available != nullptr && !row->available(services))) return false;
    if (row->runs == Runs::main_thread) {
        row->run(*row, services, app, call);
        return true;
    }
    // The whole call moves into its task; nobody waits for the task or can cancel it.
    auto moved = std::make_shared<CommandCall>(std::move(call));
    auto task = [row, &services, app, moved] {
        // A read of a document that has been replaced is dropped, and the requests of one that
        // runs as it goes are abandoned: the new document's calls need the threads. A call that
        // changes something always runs to its end.
        const AbandonFlag gone = row->only_reads ? moved->origin.document_gone : nullptr;
        if (gone && gone->load()) return;
        const AbandonWhen abandon(gone);
        row->run(*row, services, app, *moved);
    };
    if (row->runs == Runs::network_task && row->bound.count() > 0) {
        // Its answer is due at its bound even while every thread of the pool is busy.
        auto expired = [row, moved] { moved->answerer.resolve(row->answer_past_bound()); };
        app.runtime().spawn_network(std::move(task), moved->received + row->bound,
                                    std::move(expired));
    } else if (row->runs == Runs::network_task) {
        app.runtime().spawn_network(std::move(task));
    } else if (row->runs == Runs::player_task) {
        app.runtime().spawn_player_wait(std::move(task));
    } else {
        app.runtime().spawn_blocking(std::move(task));
    }
    return true;
}

InvokeHandler make_invoke_handler(const CommandServices& services) {
    return [&services](const AppHandle& app, CommandCall& call) {
        return invoke_handler(services, app, call);
    };
}

}  // namespace daredove
