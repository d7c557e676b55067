/*
 * Runs one c-ares address query to its end on the calling thread and hands back the list it
 * produced. `lookup_host` starts the query on a channel of its own and drives it until the
 * callback has filled `PendingAddresses`, or until the channel is destroyed. `HostAddresses` then
 * owns the list and can print it as text.
 */
#include "net/host_lookup.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace daredove {

namespace {

struct PendingAddresses {
    bool done = false;
    int status = ARES_ETIMEOUT;
    ares_addrinfo* list = nullptr;
};

// The list belongs to the receiver from here on; `lookup_host` passes it to `HostAddresses`, which
// frees it.
void on_host_addresses(void* argument, int status, int /*timeouts*/, ares_addrinfo* result) {
    auto& pending = *static_cast<PendingAddresses*>(argument);
    pending.done = true;
    pending.status = status;
    pending.list = result;
}

}  // namespace

std::vector<std::string> HostAddresses::texts() const {
    std::vector<std::string> texts;
    for (const ares_addrinfo_node* node = first(); node != nullptr; node = node->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* address = nullptr;
        if (node->ai_family == AF_INET) {
            address = &reinterpret_cast<const sockaddr_in*>(node->ai_addr)->sin_addr;
        } else if (node->ai_family == AF_INET6) {
            address = &reinterpret_cast<const sockaddr_in6*>(node->ai_addr)->sin6_addr;
        }
        if (address != nullptr && ::inet_ntop(node->ai_family, address, text, sizeof text)) {
            texts.emplace_back(text);
        }
    }
    return texts;
}

std::expected<HostAddresses, std::string> lookup_host(const std::string& host, std::uint16_t port,
                                                      const DnsSettings& dns, Deadline deadline,
                                                      const std::function<bool()>& keep_going) {
    // `c_str()` would end at the NUL, and a shorter name than the one given would be looked up.
    if (host.find('\0') != std::string::npos) return std::unexpected("nom invalide");
    // Declared outside the channel's block, since destroying the channel can still call the
    // callback, which writes here.
    PendingAddresses pending;
    {
        DnsChannel channel(dns);
        if (!channel.ready()) return std::unexpected(ares_strerror(ARES_ENOTINITIALIZED));
        ares_addrinfo_hints hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = ARES_AI_NUMERICSERV;
        const std::string service = std::to_string(port);
        ares_getaddrinfo(channel.get(), host.c_str(), service.c_str(), &hints, on_host_addresses,
                         &pending);
        channel.run(pending.done, deadline, keep_going);
    }  // an unanswered lookup ends with the channel, its callback called with ARES_EDESTRUCTION
    // Takes the list before the checks below, so that each early return frees it. A null list is
    // fine here, as the deleter is not called for it.
    HostAddresses found(pending.list);
    if (pending.status == ARES_EDESTRUCTION) return std::unexpected("délai dépassé");
    if (pending.status != ARES_SUCCESS) return std::unexpected(ares_strerror(pending.status));
    if (pending.list == nullptr || pending.list->nodes == nullptr) {
        return std::unexpected("aucune adresse");
    }
    return found;
}

}  // namespace daredove
