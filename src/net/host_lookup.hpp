// A host name's addresses, looked up through c-ares on the calling thread (`DnsChannel`): the
// lookup ends at its deadline with nothing left running, so it holds no thread but its caller's.
#pragma once

#include <ares.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/dns_channel.hpp"

namespace daredove {

struct AddrinfoDeleter {
    void operator()(ares_addrinfo* list) const { ares_freeaddrinfo(list); }
};

// The addresses found, in the order the resolver gives them (never empty).
class HostAddresses {
  public:
    explicit HostAddresses(ares_addrinfo* list) : list_(list) {}
    const ares_addrinfo_node* first() const { return list_->nodes; }
    // Each address as text ("192.0.2.1", "2001:db8::1").
    std::vector<std::string> texts() const;

  private:
    std::unique_ptr<ares_addrinfo, AddrinfoDeleter> list_;
};

// IPv4 and IPv6 addresses of `host` for `port`, the search stopped at the deadline or once
// `keep_going` says false. A failure is c-ares's reason in a few words ("délai dépassé" past
// the deadline).
std::expected<HostAddresses, std::string> lookup_host(const std::string& host, std::uint16_t port,
                                                      const DnsSettings& dns, Deadline deadline,
                                                      const std::function<bool()>& keep_going = {});

}  // namespace daredove
