// A fake Minecraft server for status pings: listens on a loopback address, records the bytes of
// each connection and plays a scripted reply once the handshake and status request are in.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace daredove::testing {

class FakeMinecraft {
  public:
    enum class Then {
        Reply,        // send the reply once both packets arrived, then close
        CloseAtOnce,  // close as soon as the connection is accepted
        Silence,      // read, never answer, keep the connection open
    };

    // Port 0: one the system picks.
    explicit FakeMinecraft(std::string reply, Then then = Then::Reply,
                           const std::string& address = "127.0.0.1", int port = 0);
    ~FakeMinecraft();
    FakeMinecraft(const FakeMinecraft&) = delete;
    FakeMinecraft& operator=(const FakeMinecraft&) = delete;

    int port() const { return port_; }
    // The bytes each connection sent, in order of the connections.
    std::vector<std::string> received();

    // A status response: packet length, packet id, the JSON text's length and the text.
    static std::string status_reply(const std::string& json, int packet_id = 0);
    static std::string varint(std::uint32_t value);

  private:
    void serve();

    std::string reply_;
    Then then_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::vector<int> held_;
    std::thread thread_;
};

// Starts dnsmasq on a free loopback port (UDP and TCP), answering only from its own records (and
// refusing every other name), with every query written to its log. Throws with dnsmasq's own
// error when it cannot start.
class Dnsmasq {
  public:
    // Each entry is one "--srv-host=" value; dnsmasq answers them in reverse order. Each host
    // record ("name.test,127.0.0.1,::1") is one "--host-record=" value. Any other name under
    // .test is answered as one that does not exist.
    explicit Dnsmasq(const std::vector<std::string>& srv_hosts,
                     const std::vector<std::string>& host_records = {});
    ~Dnsmasq();
    Dnsmasq(const Dnsmasq&) = delete;
    Dnsmasq& operator=(const Dnsmasq&) = delete;

    // "127.0.0.1:{port}", as c-ares takes it.
    std::string server() const;
    // Whether dnsmasq was asked for `name` (without its final dot).
    bool was_queried(const std::string& name) const;

  private:
    // Empty once dnsmasq is ready, else why it is not (its process then ended).
    std::string start(const std::vector<std::string>& srv_hosts,
                      const std::vector<std::string>& host_records);
    void stop();

    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace daredove::testing
