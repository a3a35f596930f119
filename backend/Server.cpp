#include "backend/Server.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>

#include "backend/Form.h"
#include "backend/Replies.h"

namespace backend {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kLoggedValueBytes = 100;
constexpr std::size_t kLoggedReasonBytes = 160;

bool IsFormPost(const httplib::Request& req) {
  return req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

// Outside text for a log line: printable ASCII stays, anything else (blanks unless
// `keepBlanks`, line breaks, '%', bytes above 0x7e) is %XX, so one request is always one
// line whose fields split at blanks.
std::string Escaped(std::string_view text, std::size_t maxBytes, bool keepBlanks = false) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == maxBytes) {
      out += "...(" + std::to_string(text.size()) + " bytes)";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c > 0x20 || (keepBlanks && c == ' ')) && c < 0x7f && c != '%') {
      out += char(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".mp4") return "video/mp4";
  return "application/octet-stream";
}

void PlainText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain");
}

bool IsInside(const std::filesystem::path& root, const std::filesystem::path& target) {
  auto r = root.begin(), t = target.begin();
  for (; r != root.end(); ++r, ++t)
    if (t == target.end() || *r != *t) return false;
  return t != target.end();
}

// httplib's task queue with a thread per connection: a connection waiting for a slow
// client's bytes holds its own thread, never one the others need (httplib's own pool has
// a thread per core, so as many slow clients would stop the server). Threads are started
// when every one is busy, up to `maxThreads`, and kept until shutdown; beyond that
// connections wait in order.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::size_t maxThreads) : maxThreads_(maxThreads) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    bool start = false;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(fn));
      // Each waiting thread takes one job; start another only when the jobs outnumber them.
      start = jobs_.size() > waiting_ + starting_ && threads_.size() + starting_ < maxThreads_;
      if (start) ++starting_;
    }
    wake_.notify_one();
    if (!start) return;
    // Outside the lock: starting a thread is slow, and the busy threads take the lock
    // whenever they finish a connection.
    std::thread thread([this] { Work(); });
    std::lock_guard lock(mutex_);
    --starting_;
    threads_.push_back(std::move(thread));
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++waiting_;
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --waiting_;
      if (jobs_.empty()) return;  // stopping, and nothing left to serve
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  // Changed under mutex_ by enqueue and joined by shutdown, both on httplib's listening
  // thread only.
  std::vector<std::thread> threads_;
  std::size_t waiting_ = 0, starting_ = 0;
  bool stopping_ = false;
};

// Calls fn(fd, listening) for every socket of this process bound locally to `port`: the
// listening socket and the connections it accepted (httplib does not hand them out).
template <class Fn>
void ForEachSocketOnPort(int port, Fn fn) {
  rlimit files{};
  const int last =
      ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? int(std::min<rlim_t>(files.rlim_cur, 65536)) : 4096;
  for (int fd = 0; fd < last; ++fd) {
    sockaddr_storage address{};
    socklen_t addressSize = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0) continue;
    int bound = 0;
    if (address.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    if (bound != port) continue;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0) continue;
    fn(fd, listening != 0);
  }
}

// httplib listens with a backlog of 5, so a burst of new connections has most of them
// dropped and tried again by their clients a second later. Listening again on the bound
// socket raises the backlog (Linux takes a second listen() as a new backlog).
void RaiseListenBacklog(int port, int backlog) {
  ForEachSocketOnPort(port, [backlog](int fd, bool listening) {
    if (listening) ::listen(fd, backlog);
  });
}

// Ends the connections still open on `port` (their reads and writes return at once), once
// the listening socket is closed: what is left then are only accepted connections.
void ShutDownConnections(int port) {
  ForEachSocketOnPort(port, [](int fd, bool listening) {
    if (!listening) ::shutdown(fd, SHUT_RDWR);
  });
}

}  // namespace

engine::Result<std::filesystem::path> ResolveCreative(const std::filesystem::path& root,
                                                      std::string_view link) {
  auto refuse = [](const std::string& why) { return engine::Error{"refused creative path: " + why, {}}; };
  if (link.empty()) return refuse("no file named");
  std::string_view rest = link;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty()) return refuse("an empty part (an absolute path or a doubled '/')");
    if (part == "." || part == "..") return refuse("a \".\" or \"..\" part");
    for (char c : part)
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        return refuse("a backslash or a control character");
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::canonical(root, ec);
  if (ec) return engine::Error{"no creative folder", ec};
  const std::filesystem::path target = std::filesystem::weakly_canonical(base / std::string(link), ec);
  if (ec || !IsInside(base, target)) return refuse("it leads out of the creative folder");
  return target;
}

Server::Server(DataSet data, ServerOptions options) : data_(std::move(data)), options_(std::move(options)) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  http_.Get(".*", handle);
  http_.Post(".*", handle);
  http_.Put(".*", handle);
  http_.Patch(".*", handle);
  http_.Delete(".*", handle);
  http_.Options(".*", handle);
  http_.new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
  http_.set_payload_max_length(kMaxBodyBytes);
  http_.set_read_timeout(5, 0);
  http_.set_write_timeout(5, 0);
  http_.set_keep_alive_timeout(2);
  // Answers httplib gives on its own (413, 414, 400 for a broken request line) get a reason.
  http_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413)
          PlainText(res, 413, "request body too large (at most " + std::to_string(kMaxBodyBytes) + " bytes)");
        else
          PlainText(res, res.status, "request refused (HTTP " + std::to_string(res.status) + ")");
        return httplib::Server::HandlerResponse::Handled;
      }));
  // Logged just before the reply goes out (httplib's logger runs after it, so a client's
  // next request could be logged first by another worker thread).
  http_.set_post_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { LogRequest(req, res); });
}

Server::~Server() {
  Stop();
}

engine::Status Server::Start() {
  if (options_.port < 0 || options_.port > 65535)
    return engine::Error{"the port must be from 0 to 65535", {}};
  if (options_.port == 0) {
    port_ = http_.bind_to_any_port(options_.host);
  } else {
    port_ = http_.bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0)
    return engine::Error{"cannot listen on " + options_.host + ":" + std::to_string(options_.port), {}};
  RaiseListenBacklog(port_, kListenBacklog);
  listenEnded_ = false;
  thread_ = std::thread([this] {
    http_.listen_after_bind();  // returns once every connection is done
    std::lock_guard lock(stopMutex_);
    listenEnded_ = true;
    stopped_.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!http_.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  if (!http_.is_running()) {
    Stop();
    return engine::Error{"the server did not start", {}};
  }
  return {};
}

std::string Server::BaseUrl() const {
  const bool ipv6 = options_.host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

void Server::Stop() {
  http_.stop();
  if (!thread_.joinable()) return;
  // The requests under way get kStopGrace to finish; a client still sending its body or
  // reading its answer after that is cut off, so no client can keep the server from stopping.
  std::unique_lock lock(stopMutex_);
  if (!stopped_.wait_for(lock, kStopGrace, [this] { return listenEnded_; })) {
    lock.unlock();
    ShutDownConnections(port_);
  } else {
    lock.unlock();
  }
  thread_.join();
}

void Server::Handle(const httplib::Request& req, httplib::Response& res) {
  const std::string& path = req.path;
  if (IsFormEndpoint(path)) {
    if (req.method != "POST") return PlainText(res, 405, path + " takes a form post");
    if (!IsFormPost(req)) return PlainText(res, 415, "the body must be application/x-www-form-urlencoded");
    engine::Result<Form> form = ParseForm(req.body);
    if (!form) return PlainText(res, 400, form.error().message);
    const Reply reply = AnswerForm(data_, path, *form);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    return;
  }
  const bool get = req.method == "GET" || req.method == "HEAD";
  if (path == "/") {
    if (!get) return PlainText(res, 405, "/ answers GET");
    return PlainText(res, 200, "Boat Shooter development backend\n");
  }
  if (path == kConsentLookupPath) {
    if (!get) return PlainText(res, 405, std::string(kConsentLookupPath) + " answers GET");
    res.set_content(ConsentLookupReply(options_.inEea), "application/json");
    return;
  }
  if (path.rfind(kCreativesPath, 0) == 0) {
    if (!get) return PlainText(res, 405, "creatives answer GET");
    return ServeCreative(path.substr(kCreativesPath.size()), res);
  }
  PlainText(res, 404, "no endpoint at this path");
}

void Server::ServeCreative(const std::string& link, httplib::Response& res) const {
  engine::Result<std::filesystem::path> file = ResolveCreative(data_.AdsFolder(), link);
  if (!file) return PlainText(res, file.error().code ? 404 : 400, file.error().message);
  std::error_code ec;
  const auto status = std::filesystem::status(*file, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return PlainText(res, 404, "no such creative");
  const std::uintmax_t size = std::filesystem::file_size(*file, ec);
  if (ec) return PlainText(res, 404, "no such creative");
  if (size > kMaxCreativeBytes) return PlainText(res, 404, "the creative is larger than the server serves");
  std::ifstream in(*file, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), std::streamsize(size)))
    return PlainText(res, 404, "the creative cannot be read");
  res.set_content(std::move(bytes), ContentType(*file).c_str());
}

void Server::LogRequest(const httplib::Request& req, const httplib::Response& res) {
  std::string line = req.method + " " + Escaped(req.path, 200);
  std::vector<std::pair<std::string, std::string>> fields;
  bool malformed = false;
  if (IsFormPost(req)) {
    engine::Result<Form> form = ParseForm(req.body);
    if (form) fields = std::move(form->fields);
    malformed = !form;
  } else if (const std::size_t q = req.target.find('?'); q != std::string::npos) {
    line.append("?").append(Escaped(std::string_view(req.target).substr(q + 1), 200));
  }
  for (const auto& [name, value] : fields) {
    line.append(" ").append(Escaped(name, kLoggedValueBytes)).append("=");
    line.append(name == "Signature" ? "***" : Escaped(value, kLoggedValueBytes));
  }
  if (malformed) line += " (malformed form)";
  line.append(" -> ").append(std::to_string(res.status));
  // Refusals and errors are short texts: the reason goes on the line.
  const bool told = res.status >= 400 || (IsFormEndpoint(req.path) &&
                                          res.get_header_value("Content-Type").rfind("text/plain", 0) == 0);
  if (told) line.append(" \"").append(Escaped(res.body, kLoggedReasonBytes, true)).append("\"");
  std::lock_guard lock(logMutex_);
  if (options_.log) {
    options_.log(line);
  } else {
    std::cout << line << std::endl;
  }
}

}  // namespace backend
