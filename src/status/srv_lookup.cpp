#include "status/srv_lookup.hpp"

#include <ares.h>
#include <arpa/nameser.h>
#include <poll.h>

#include <array>
#include <mutex>

namespace daredove {

namespace {

struct Lookup {
    bool done = false;
    std::optional<ServerAddress> target;
};

void on_answer(void* argument, int status, int /*timeouts*/, unsigned char* answer, int length) {
    auto& lookup = *static_cast<Lookup*>(argument);
    lookup.done = true;
    if (status != ARES_SUCCESS) return;
    ares_srv_reply* records = nullptr;
    if (ares_parse_srv_reply(answer, length, &records) != ARES_SUCCESS) return;
    const ares_srv_reply* chosen = nullptr;
    for (const ares_srv_reply* record = records; record != nullptr; record = record->next) {
        if (chosen == nullptr || record->priority < chosen->priority) chosen = record;
    }
    if (chosen != nullptr) {
        std::string target = chosen->host != nullptr ? chosen->host : "";
        while (!target.empty() && target.back() == '.') target.pop_back();
        lookup.target = ServerAddress{std::move(target), chosen->port};
    }
    ares_free_data(records);
}

// One resolver for one lookup; destroying it ends all its work.
class Resolver {
  public:
    explicit Resolver(const DnsSettings& dns) {
        static std::once_flag library;
        std::call_once(library, [] { ares_library_init(ARES_LIB_INIT_ALL); });
        ares_options options{};
        options.timeout = 1000;  // the first try, in milliseconds; the call's deadline cuts the retry
        options.tries = 2;
        if (ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) !=
            ARES_SUCCESS) {
            channel_ = nullptr;
            return;
        }
        if (dns.servers && ares_set_servers_ports_csv(channel_, dns.servers->c_str()) != ARES_SUCCESS) {
            ares_destroy(channel_);
            channel_ = nullptr;
        }
    }
    ~Resolver() {
        if (channel_ != nullptr) ares_destroy(channel_);
    }
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    bool ready() const { return channel_ != nullptr; }

    // Runs the query until it is answered or the deadline passes.
    void run(const std::string& name, Lookup& lookup, Deadline deadline) {
        ares_query(channel_, name.c_str(), ns_c_in, ns_t_srv, on_answer, &lookup);
        while (!lookup.done) {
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
            timeval until_deadline = to_timeval(deadline - now);
            timeval wait{};
            ares_timeout(channel_, &until_deadline, &wait);
            const int ms = static_cast<int>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
            const int ready = ::poll(polled.data(), count, ms);
            if (ready <= 0) {
                ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs
                continue;
            }
            for (nfds_t i = 0; i < count; ++i) {
                const short got = polled[i].revents;
                ares_process_fd(channel_,
                                (got & (POLLIN | POLLERR | POLLHUP)) ? polled[i].fd : ARES_SOCKET_BAD,
                                (got & POLLOUT) ? polled[i].fd : ARES_SOCKET_BAD);
            }
        }
    }

  private:
    static timeval to_timeval(std::chrono::steady_clock::duration left) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        return {static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
    }

    ares_channel channel_ = nullptr;
};

}  // namespace

std::optional<ServerAddress> lookup_srv_target(const std::string& host, const DnsSettings& dns,
                                               Deadline deadline) {
    if (host.find('\0') != std::string::npos) return std::nullopt;
    Lookup lookup;
    {
        Resolver resolver(dns);
        if (!resolver.ready()) return std::nullopt;
        resolver.run("_minecraft._tcp." + host + ".", lookup, deadline);
    }  // an unanswered query ends here, its callback called with ARES_EDESTRUCTION
    return lookup.target;
}

}  // namespace daredove
