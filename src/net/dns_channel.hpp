// A c-ares resolver for one lookup, run on the calling thread until its query is answered or
// the deadline passes: a name server that never answers holds the caller no longer than its
// deadline, and no thread is left behind.
#pragma once

#include <ares.h>

#include <chrono>
#include <functional>

#include "net/dns_settings.hpp"

namespace daredove {

using Deadline = std::chrono::steady_clock::time_point;

class DnsChannel {
  public:
    explicit DnsChannel(const DnsSettings& dns);
    // Ends all the channel's work: an unanswered query's callback is called with
    // ARES_EDESTRUCTION.
    ~DnsChannel();
    DnsChannel(const DnsChannel&) = delete;
    DnsChannel& operator=(const DnsChannel&) = delete;

    bool ready() const { return channel_ != nullptr; }
    ares_channel get() const { return channel_; }

    // Serves the queries started on the channel until `done` is set by their callback, the
    // deadline passes or `keep_going` (asked at least every quarter of a second) says false.
    void run(const bool& done, Deadline deadline, const std::function<bool()>& keep_going = {});

  private:
    ares_channel channel_ = nullptr;
};

}  // namespace daredove
