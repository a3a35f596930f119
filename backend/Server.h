#pragma once
// boatgame-backend's HTTP server (cpp-httplib): the five form endpoints (Replies.h), the
// creatives under "/vantorads/ads/", the consent lookup "/getconfig/pubvendors" and the
// reachability probe "/". Every request is logged on one line: method, path, its fields
// in wire order (the signature masked), status, and the reason of a refusal. Request
// bodies are capped (kMaxBodyBytes, a 413 beyond); each connection has a thread of its
// own, up to kMaxConnections; a malformed form, an unknown path, a
// wrong method and a creative path that leaves the creative folder get a 4xx with a
// plain-text reason, and the server goes on serving.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "backend/DataSet.h"
#include "engine/core/Result.h"

namespace backend {

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Connections served at once, each on a thread of its own, so a client that sends its
// body slowly holds only its own; more wait their turn.
inline constexpr std::size_t kMaxConnections = 512;
// Connections the system holds for the server before it accepts them.
inline constexpr int kListenBacklog = 1024;
// How long Stop lets the requests under way finish before it cuts their connections.
inline constexpr std::chrono::seconds kStopGrace{5};
inline constexpr std::uintmax_t kMaxCreativeBytes = 64 * 1024 * 1024;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8765;     // 0: any free port (port() tells which)
  bool inEea = false;  // what the consent lookup answers
  // Receives every log line (without a line break); null writes them to stdout.
  std::function<void(const std::string&)> log;
};

class Server {
 public:
  Server(DataSet data, ServerOptions options);
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts answering on a thread of its own.
  engine::Status Start();
  int port() const { return port_; }
  // "http://host:port".
  std::string BaseUrl() const;
  // Stops accepting and waits for the requests under way, at most kStopGrace; then
  // connections still open are cut.
  void Stop();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  void ServeCreative(const std::string& link, httplib::Response& res) const;
  void LogRequest(const httplib::Request& req, const httplib::Response& res);

  DataSet data_;
  ServerOptions options_;
  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
  std::mutex stopMutex_;
  std::condition_variable stopped_;
  bool listenEnded_ = false;  // the listening thread has served its last connection
  std::mutex logMutex_;
};

// Where a creative link points below `root`, or the reason it is refused: a part that is
// empty (an absolute or doubled '/'), "." or "..", a backslash or a control character, or
// a target that leaves `root` (through a link too).
engine::Result<std::filesystem::path> ResolveCreative(const std::filesystem::path& root,
                                                      std::string_view link);

}  // namespace backend
