/*
 * Runs an httplib server on a background thread and answers requests from a table of routes that
 * tests may change meanwhile. Catch-all patterns send the supported methods to one dispatcher,
 * which logs the request, looks up its route under the lock, and answers after releasing it. The
 * same mutex guards the routes, the positions in their scripts and the log. A separate atomic flag
 * tells waiting replies that the server is stopping, and it has to be set before the thread is
 * joined.
 */
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

using namespace std::chrono_literals;

namespace {

constexpr auto kStartTimeout = 5s;
// The longest single sleep in Pause, and so roughly how late a stop is noticed.
constexpr auto kPauseSlice = 5ms;

// Returns -1 for a character that is no hex digit, which the decoder uses to reject an escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape stays as it was sent.
std::string DecodeComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      // For "%2b" this is 2 * 16 + 11 = 43, a plus sign. Decoded characters are not looked at
      // again, so this one does not turn into a space.
      out += char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Routes are stored and looked up by this text, so both sides must build it here.
std::string RouteKey(std::string_view method, std::string_view path) {
  return std::string(method) + " " + std::string(path);
}

// Tests just the start, so a header that goes on with "; charset=UTF-8" still counts as a form.
bool IsFormPost(const std::string& contentType) {
  return contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

Fields ParseFormFields(std::string_view encoded) {
  Fields fields;
  while (!encoded.empty()) {
    std::size_t amp = encoded.find('&');
    // With no '&' left the length is npos, and substr then takes the whole rest.
    std::string_view pair = encoded.substr(0, amp);
    encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
    // Skips the gap in "a&&b"; a pair such as "=v" is kept, with an empty name.
    if (pair.empty()) continue;
    // Splitting at the first '=' leaves later ones in the value: "eq=a=b" gives "eq" and "a=b".
    // Decoding comes after the split, so an escaped '&' or '=' cannot act as a separator.
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos)
      fields.emplace_back(DecodeComponent(pair), "");
    else
      fields.emplace_back(DecodeComponent(pair.substr(0, eq)), DecodeComponent(pair.substr(eq + 1)));
  }
  return fields;
}

// [SECTION] LoggedRequest

std::string LoggedRequest::Field(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return v;
  return "";
}

bool LoggedRequest::HasField(std::string_view name) const {
  for (const auto& f : fields)
    if (f.first == name) return true;
  return false;
}

std::vector<std::string> LoggedRequest::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.first);
  return names;
}

// [SECTION] HttpTestServer

HttpTestServer::HttpTestServer() {
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Patch(".*", dispatch);
  server_.Delete(".*", dispatch);
  server_.Options(".*", dispatch);
  // Bounds on a client that stalls or keeps its connection open.
  server_.set_read_timeout(5, 0);
  server_.set_write_timeout(5, 0);
  server_.set_keep_alive_timeout(1);

  // Binding comes before the thread starts, so the port is known and no longer changes once
  // requests can arrive.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HttpTestServer: cannot bind to 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  if (!server_.is_running()) {
    // A constructor that throws gets no destructor call, so the thread has to be stopped and
    // joined here. Destroying a std::thread that is still joinable ends the process.
    stopping_ = true;
    server_.stop();
    thread_.join();
    throw std::runtime_error("HttpTestServer: the server did not start within 5 s");
  }
}

HttpTestServer::~HttpTestServer() {
  // The flag goes first so that a reply held in Pause wakes up; otherwise the join could last as
  // long as its delay.
  stopping_ = true;
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::SetRoute(std::string method, std::string path, std::shared_ptr<RouteEntry> entry) {
  std::string key = RouteKey(method, path);
  std::lock_guard lock(mutex_);
  for (auto& [k, e] : routes_) {
    if (k == key) {
      // Replacing the whole entry also discards the old script position, so a new script starts at
      // its first reply.
      e = std::move(entry);
      return;
    }
  }
  routes_.emplace_back(std::move(key), std::move(entry));
}

void HttpTestServer::Route(std::string method, std::string path, Handler handler) {
  auto entry = std::make_shared<RouteEntry>();
  entry->handler = std::move(handler);
  SetRoute(std::move(method), std::move(path), std::move(entry));
}

void HttpTestServer::Reply(std::string method, std::string path, HttpReply reply) {
  // A script of one reply repeats it for ever, which is just what a fixed reply needs.
  Script(std::move(method), std::move(path), {std::move(reply)});
}

void HttpTestServer::Script(std::string method, std::string path, std::vector<HttpReply> replies) {
  // Dispatch indexes the script without a size check and relies on this refusal.
  if (replies.empty()) throw std::invalid_argument("HttpTestServer::Script needs at least one reply");
  auto entry = std::make_shared<RouteEntry>();
  entry->script = std::move(replies);
  SetRoute(std::move(method), std::move(path), std::move(entry));
}

void HttpTestServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
  LoggedRequest logged;
  logged.method = req.method;
  logged.path = req.path;
  logged.body = req.body;
  logged.contentType = req.get_header_value("Content-Type");
  if (IsFormPost(logged.contentType)) {
    logged.fields = ParseFormFields(req.body);
  } else if (std::size_t q = req.target.find('?'); q != std::string::npos) {
    // The raw target still has the query in wire order and undecoded.
    logged.fields = ParseFormFields(std::string_view(req.target).substr(q + 1));
  }

  Handler handler;
  HttpReply reply;
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    // Logged before the answer is chosen, so requests without a route, or whose reply is still
    // delayed, are already counted.
    log_.push_back(std::move(logged));
    std::string key = RouteKey(req.method, req.path);
    for (auto& [k, entry] : routes_) {
      if (k != key) continue;
      found = true;
      if (entry->handler) {
        // A copy, so the handler can run without the lock even if a test replaces the route
        // meanwhile.
        handler = entry->handler;
      } else {
        reply = entry->script[entry->next];
        // Stops at the last index: with two replies the position goes 0, 1, 1.
        if (entry->next + 1 < entry->script.size()) ++entry->next;
      }
      break;
    }
  }
  // Outside the lock: a handler may read the log or wait.
  if (!found) {
    res.status = 404;
    res.set_content("No route for " + RouteKey(req.method, req.path), "text/plain");
  } else if (handler) {
    handler(req, res);
  } else {
    Pause(reply.delay);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
  }
}

void HttpTestServer::Pause(std::chrono::milliseconds duration) const {
  // A steady clock keeps the wait right if the system time is changed.
  auto end = std::chrono::steady_clock::now() + duration;
  while (!stopping_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kPauseSlice);
}

std::vector<LoggedRequest> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<LoggedRequest> HttpTestServer::RequestsTo(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const LoggedRequest& r : log_)
    if (r.path == path) out.push_back(r);
  return out;
}

int HttpTestServer::Count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const LoggedRequest& r : log_)
    if (r.path == path) ++n;
  return n;
}

// Routes and script positions stay as they are; just the logged requests go.
void HttpTestServer::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// [SECTION] UnusedPort

int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("UnusedPort: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system to pick a free port, and getsockname then reads back which one it
  // chose.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  // Closed before the check so that the failure path does not leak the descriptor.
  close(fd);
  if (!ok) throw std::runtime_error("UnusedPort: cannot bind to 127.0.0.1");
  return ntohs(addr.sin_port);
}

}  // namespace testsupport
