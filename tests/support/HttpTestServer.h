#pragma once
// HttpTestServer: an HTTP server for tests on 127.0.0.1 on an ephemeral port, built on
// cpp-httplib. Routes (method + path) answer with a handler of the test's own or with
// scripted replies (status, body, content type, delay; a sequence of replies, one per
// request, the last one repeating). Every request is logged with its method, path and
// fields in wire order (a form post's fields from its body; other requests' from the
// query), since httplib's own parameter map is sorted by name.
//
// The server answers on its own threads: the log and the routes are guarded, and a
// route may be added or replaced while the server runs. Nothing can hang a test: start-up
// gives up after 5 s (an exception), reads and writes time out, and the destructor stops
// the server, cutting scripted delays short; a handler that waits should do so with
// Pause(), or watch Stopping().
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::chrono::milliseconds delay{0};  // before the reply goes out; cut short when the server stops
};

using Fields = std::vector<std::pair<std::string, std::string>>;

struct LoggedRequest {
  std::string method;       // "GET", "POST", ...
  std::string path;         // without the query
  Fields fields;            // decoded, in wire order
  std::string body;
  std::string contentType;

  // The first value of a field, or "" when the request has none of that name.
  std::string Field(std::string_view name) const;
  bool HasField(std::string_view name) const;
  std::vector<std::string> FieldNames() const;
};

// Decodes "a=1&b=x%20y" (form encoding: '+' is a space) into fields in their order.
Fields ParseFormFields(std::string_view encoded);

class HttpTestServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Listening when it returns; throws std::runtime_error when it cannot start.
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // [SECTION] Routes (a later route for the same method and path replaces the earlier)
  void Route(std::string method, std::string path, Handler handler);
  // Every request gets this reply.
  void Reply(std::string method, std::string path, HttpReply reply);
  // One reply per request in order; the last one answers every later request.
  void Script(std::string method, std::string path, std::vector<HttpReply> replies);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path ("/x?y=1").
  std::string Url(std::string_view path) const;

  // [SECTION] Request log (a copy: the server may be answering while a test reads)
  std::vector<LoggedRequest> Requests() const;
  std::vector<LoggedRequest> RequestsTo(std::string_view path) const;
  int Count(std::string_view path) const;
  void ClearLog();

  // [SECTION] For handlers
  bool Stopping() const { return stopping_; }
  // Sleeps up to `duration`, returning early once the server stops.
  void Pause(std::chrono::milliseconds duration) const;

 private:
  struct RouteEntry {
    Handler handler;                // a route of the test's own, or
    std::vector<HttpReply> script;  // scripted replies
    std::size_t next = 0;           // the script's reply for the next request
  };
  void Dispatch(const httplib::Request& req, httplib::Response& res);
  void SetRoute(std::string method, std::string path, std::shared_ptr<RouteEntry> entry);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<RouteEntry>>> routes_;  // "GET /path"
  std::vector<LoggedRequest> log_;
};

// A local port that was bound and closed again: nothing listens there (a refused connection).
int UnusedPort();

}  // namespace testsupport
