/*
 * Finds the server behind a Minecraft name with one SRV query: lookup_srv_target() runs the
 * channel until on_answer() sets done or the deadline passes, and the two share a Lookup on the
 * stack.
 */
#include "status/srv_lookup.hpp"

#include <ares.h>
#include <arpa/nameser.h>

namespace daredove {

namespace {

struct Lookup {
    bool done = false;
    std::optional<ServerAddress> target;
};

void on_answer(void* argument, int status, int /*timeouts*/, unsigned char* answer, int length) {
    auto& lookup = *static_cast<Lookup*>(argument);
    // Set before the status is looked at, so that a failed answer also ends the wait.
    lookup.done = true;
    if (status != ARES_SUCCESS) return;
    ares_srv_reply* records = nullptr;
    if (ares_parse_srv_reply(answer, length, &records) != ARES_SUCCESS) return;
    const ares_srv_reply* chosen = nullptr;
    for (const ares_srv_reply* record = records; record != nullptr; record = record->next) {
        // Strictly less keeps the first among equals: priorities 10, 5, 5 choose the second
        // record.
        if (chosen == nullptr || record->priority < chosen->priority) chosen = record;
    }
    if (chosen != nullptr) {
        std::string target = chosen->host != nullptr ? chosen->host : "";
        while (!target.empty() && target.back() == '.') target.pop_back();
        lookup.target = ServerAddress{std::move(target), chosen->port};
    }
    ares_free_data(records);
}

}  // namespace

std::optional<ServerAddress> lookup_srv_target(const std::string& host, const DnsSettings& dns,
                                               Deadline deadline) {
    // c_str() below would cut the name at a NUL and so query a different one.
    if (host.find('\0') != std::string::npos) return std::nullopt;
    // Declared outside the block because the channel's end may still call on_answer() with its
    // address.
    Lookup lookup;
    {
        DnsChannel channel(dns);
        if (!channel.ready()) return std::nullopt;
        const std::string name = "_minecraft._tcp." + host + ".";
        ares_query(channel.get(), name.c_str(), ns_c_in, ns_t_srv, on_answer, &lookup);
        channel.run(lookup.done, deadline);
    }  // an unanswered query ends here, its callback called with ARES_EDESTRUCTION
    return lookup.target;
}

}  // namespace daredove
