#pragma once
// FaultServer: an HTTP server for tests that answers any path with a chosen fault, on
// 127.0.0.1 on an ephemeral port. It speaks HTTP/1.1 over raw sockets, one request per
// connection ("Connection: close"), because most of its faults are things a proper
// server library will not do: a body shorter than its Content-Length, a reply that
// trickles, a connection that hangs or is reset.
//
// It cannot hang a test: it serves at most Limits::maxRequests connections (later ones
// are closed unanswered), a connection is given up after Limits::maxConnectionTime, and
// the destructor wakes every waiting connection and joins its threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <ostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/HttpTestServer.h"

namespace testsupport {

enum class Fault {
  Ok,              // 200 with the body (JSON content type)
  Status500,       // 500 with a body
  Status404,       // 404 with a body
  Refusal,         // 200 with a plain-text refusal ("Invalid Signature")
  Garbage,         // 200 with bytes that are neither text nor JSON
  WrongShape,      // 200 with valid JSON of the wrong shape
  OneLine,         // 200 with one JSON line where two are expected
  Truncated,       // a Content-Length larger than what is sent, then close
  Oversize,        // a chunked body far over the size caps
  Trickle,         // a reply that sends one byte a second
  Hang,            // reads the request and never answers
  Reset,           // reads the request and resets the connection
  RedirectLoop,    // 302 to the same address, again and again
  RedirectScheme,  // 302 to another scheme (file://)
};

// The fault's name as tests and reports print it ("Status500", "Trickle", ...).
std::string_view FaultName(Fault fault);
// Every fault but Ok, in declaration order.
const std::vector<Fault>& AllFaults();
// Prints the fault's name in test messages.
inline void PrintTo(Fault fault, std::ostream* os) { *os << FaultName(fault); }

struct FaultReply {
  Fault fault = Fault::Ok;
  // The body of Ok, Status500, Status404, Refusal, WrongShape and OneLine, the part of a
  // Truncated body that is sent, the Location of RedirectScheme; empty: the fault's own.
  std::string body;
};

class FaultServer {
 public:
  struct Limits {
    int maxRequests = 200;
    std::chrono::milliseconds maxConnectionTime{60000};
    std::int64_t oversizeBytes = std::int64_t(10) << 20;  // over the 8 MiB cap of replies in memory
  };

  // Listening when it returns; throws std::runtime_error when it cannot start.
  explicit FaultServer(FaultReply all = {});
  FaultServer(FaultReply all, Limits limits);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // Every path without a reply of its own gets this one.
  void AnswerAll(FaultReply reply);
  // `path` (without the query) gets this reply.
  void Answer(std::string path, FaultReply reply);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(std::string_view path = "") const;

  // [SECTION] Request log (a copy; connections are answered on their own threads)
  std::vector<LoggedRequest> Requests() const;
  int Count(std::string_view path) const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  FaultReply ReplyFor(const std::string& path) const;
  // Sleeps up to `duration`; false once the server stops or the connection's time is up.
  bool Wait(std::chrono::milliseconds duration, std::chrono::steady_clock::time_point deadline);

  Limits limits_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  FaultReply all_;
  std::map<std::string, FaultReply, std::less<>> byPath_;
  std::vector<LoggedRequest> log_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace testsupport
