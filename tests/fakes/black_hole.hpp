// The two halves of a route that never answers, on loopback and without a thread of their own:
// a name server that takes every query and answers none, and a TCP listener that never accepts
// (once its short queue is full, the system leaves further connections unanswered). Beside them,
// the two routes that fail at once: a port bound but never listening (every connection
// refused) and a listener that closes each connection as soon as it has taken it.
#pragma once

#include <string>
#include <thread>

namespace daredove::testing {

class SilentNameServer {
  public:
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    // As c-ares takes it: "127.0.0.1:<port>".
    std::string server() const;

  private:
    int port_ = 0;  // before the socket, which sets it
    int fd_ = -1;
};

class UnacceptingListener {
  public:
    UnacceptingListener();
    ~UnacceptingListener();
    UnacceptingListener(const UnacceptingListener&) = delete;
    UnacceptingListener& operator=(const UnacceptingListener&) = delete;

    // "127.0.0.1:<port>".
    std::string address() const;

  private:
    int port_ = 0;  // before the socket, which sets it
    int fd_ = -1;
};

class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // "127.0.0.1:<port>".
    std::string address() const;

  private:
    int port_ = 0;  // before the socket, which sets it
    int fd_ = -1;
};

class ClosingListener {
  public:
    ClosingListener();
    ~ClosingListener();
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    // "127.0.0.1:<port>".
    std::string address() const;

  private:
    int port_ = 0;  // before the socket, which sets it
    int fd_ = -1;
    std::thread closer_;
};

}  // namespace daredove::testing
