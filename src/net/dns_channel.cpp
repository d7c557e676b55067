/*
 * Drives c-ares from the calling thread. The constructor sets up the channel, leaving it null on
 * failure, so `ready` must be checked before queries are started and `run` is called. `run` then
 * polls the channel's sockets and passes their events to c-ares, whose callbacks set `done` on
 * this same thread.
 */
#include "net/dns_channel.hpp"

#include <poll.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace daredove {

namespace {

timeval dns_timeval(std::chrono::steady_clock::duration left) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    return {static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
}

}  // namespace

DnsChannel::DnsChannel(const DnsSettings& dns) {
    static std::once_flag library;
    std::call_once(library, [] { ares_library_init(ARES_LIB_INIT_ALL); });
    ares_options options{};
    options.timeout = 1000;  // the first try, in milliseconds; the call's deadline cuts the retry
    options.tries = 2;
    if (ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) !=
        ARES_SUCCESS) {
        // A null channel makes `ready` say false and gives the destructor nothing to free.
        channel_ = nullptr;
        return;
    }
    // A server list that is refused fails the channel, rather than leaving it on the system's name
    // servers.
    if (dns.servers && ares_set_servers_ports_csv(channel_, dns.servers->c_str()) != ARES_SUCCESS) {
        ares_destroy(channel_);
        channel_ = nullptr;
    }
}

DnsChannel::~DnsChannel() {
    if (channel_ != nullptr) ares_destroy(channel_);
}

void DnsChannel::run(const bool& done, Deadline deadline,
                     const std::function<bool()>& keep_going) {
    while (!done) {
        if (keep_going && !keep_going()) return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return;
        std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
        const int bits = ares_getsock(channel_, sockets.data(), ARES_GETSOCK_MAXNUM);
        std::array<pollfd, ARES_GETSOCK_MAXNUM> polled{};
        nfds_t count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            short events = 0;
            if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
            if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
            if (events != 0) polled[count++] = {sockets[i], events, 0};
        }
        timeval until_deadline = dns_timeval(deadline - now);
        timeval wait{};
        // Gives the earlier of the next query time-out and the deadline.
        ares_timeout(channel_, &until_deadline, &wait);
        // Rounded up: 300 µs left becomes 1 ms, where 0 would make the loop spin.
        int ms = static_cast<int>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
        if (keep_going) ms = std::min(ms, 250);
        const int ready = ::poll(polled.data(), count, ms);
        if (ready <= 0) {
            // With no socket named, c-ares only handles expired tries, resending or ending the
            // query.
            ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            const short got = polled[i].revents;
            // Errors and hang-ups are passed on as readable, so that c-ares meets the failure when
            // it reads.
            ares_process_fd(channel_,
                            (got & (POLLIN | POLLERR | POLLHUP)) ? polled[i].fd : ARES_SOCKET_BAD,
                            (got & POLLOUT) ? polled[i].fd : ARES_SOCKET_BAD);
        }
    }
}

}  // namespace daredove
