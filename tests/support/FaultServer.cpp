/*
 * A small HTTP server on the loopback address that answers requests with configured replies, many
 * of them deliberately broken, so that a client can be run against them. One thread accepts
 * connections and gives each one, up to a limit, a thread that reads a single request, logs it,
 * looks up the reply for its path, writes it and closes the socket. The mutex guards the log, the
 * replies and the list of threads while the server runs. The stopping flag and the condition
 * variable cut waits short, so that the destructor can join every thread.
 */
#include "tests/support/FaultServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <stdexcept>

namespace testsupport {

using namespace std::chrono_literals;

namespace {

// Checked before each read, so the collected data can pass this limit by up to one 4096-byte
// buffer.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// A larger Content-Length is lowered to this 1 MiB, and the rest of the body is neither awaited
// nor kept.
constexpr std::size_t kMaxRequestBody = 1 << 20;
// Applies to each single send or receive, not to the request as a whole.
constexpr auto kSocketTimeout = 5s;
constexpr auto kAcceptPoll = 20ms;

struct FaultInfo {
  Fault fault;
  std::string_view name;
};
// FaultName and AllFaults both read this table. A new fault needs a row here as well as a case in
// Serve; without the row its name is "?" and AllFaults leaves it out.
constexpr FaultInfo kFaults[] = {
    {Fault::Ok, "Ok"},
    {Fault::Status500, "Status500"},
    {Fault::Status404, "Status404"},
    {Fault::Refusal, "Refusal"},
    {Fault::Garbage, "Garbage"},
    {Fault::WrongShape, "WrongShape"},
    {Fault::OneLine, "OneLine"},
    {Fault::Truncated, "Truncated"},
    {Fault::Oversize, "Oversize"},
    {Fault::Trickle, "Trickle"},
    {Fault::Hang, "Hang"},
    {Fault::Reset, "Reset"},
    {Fault::RedirectLoop, "RedirectLoop"},
    {Fault::RedirectScheme, "RedirectScheme"},
};

// One send may take only part of the bytes, so the view shrinks until it is empty. MSG_NOSIGNAL
// turns a closed peer into an error return; without it the signal could end the whole process.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// `extra` must consist of complete header lines, each ending in CRLF, because the closing line and
// the blank line follow directly. An empty content type leaves that header out.
std::string Head(int status, std::string_view reason, std::string_view contentType, std::string_view extra) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + std::string(contentType) + "\r\n";
  head += extra;
  head += "Connection: close\r\n\r\n";
  return head;
}

// The length is counted from the body itself, so these replies are consistent: "Invalid Signature"
// is sent with Content-Length 17.
std::string Whole(int status, std::string_view reason, std::string_view contentType, std::string_view body) {
  return Head(status, reason, contentType, "Content-Length: " + std::to_string(body.size()) + "\r\n") +
         std::string(body);
}

// Bytes that are neither UTF-8 nor JSON: NULs, stray continuation bytes, control codes.
std::string GarbageBytes() {
  // The fixed seed yields the same bytes on every run, so a failure they cause can be repeated.
  std::mt19937 rng(20261223);
  std::string bytes(512, '\0');
  for (char& c : bytes) c = char(rng() & 0xff);
  // 0xFF cannot occur in UTF-8 or begin a JSON text, so the reply is unreadable as either whatever
  // the generator produced.
  bytes[0] = '\xff';
  bytes[1] = '\0';
  return bytes;
}

std::string Lower(std::string s) {
  // The parameter is unsigned because tolower is undefined for negative values, which a plain char
  // above 0x7F may have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Reads one request (headers and a Content-Length body); false when the peer sent none.
bool ReadRequest(int fd, LoggedRequest& out) {
  std::string data;
  char buf[4096];
  std::size_t headerEnd;
  // A read may end anywhere, so the blank line is searched for in all the data so far. Whatever
  // arrived after it is already the start of the body.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeaderBytes) return false;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, std::size_t(n));
  }
  const std::string head = data.substr(0, headerEnd);
  std::string body = data.substr(headerEnd + 4);
  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  std::size_t sp1 = requestLine.find(' ');
  // Splits the request line at its first two spaces: "GET /ads?x=1 HTTP/1.1" gives the method GET,
  // the path /ads and the query x=1. With fewer than two spaces the request is rejected.
  std::size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  out.method = requestLine.substr(0, sp1);
  std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t q = target.find('?');
  out.path = target.substr(0, q);
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);

  std::size_t contentLength = 0;
  // `pos` stands on the CRLF before a header line, hence the +2 to reach its text. A request
  // without headers has no such CRLF and skips the loop.
  for (std::size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
    std::size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = Lower(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // The leading 0 makes an empty value, or one that does not start with a digit, parse as 0
      // instead of throwing; "12" becomes "012", which is still 12.
      if (name == "content-length") contentLength = std::min<std::size_t>(std::stoul("0" + value), kMaxRequestBody);
      if (name == "content-type") out.contentType = value;
    }
    pos = next;
  }
  // A peer that stops early does not void the request: it is logged with the part of the body that
  // came.
  while (body.size() < contentLength) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    body.append(buf, std::size_t(n));
  }
  // Cuts off bytes beyond the declared length. Without a Content-Length the body ends up empty.
  body.resize(std::min(body.size(), contentLength));
  out.body = body;
  // Only the start of the type is compared, so a charset after it does no harm. For other types
  // the fields come from the query string.
  out.fields = ParseFormFields(out.contentType.rfind("application/x-www-form-urlencoded", 0) == 0 ? body : query);
  return true;
}

}  // namespace

std::string_view FaultName(Fault fault) {
  for (const FaultInfo& f : kFaults)
    if (f.fault == fault) return f.name;
  return "?";
}

const std::vector<Fault>& AllFaults() {
  // Built once, on first use, in table order and without Ok. The static lifetime lets callers keep
  // the reference.
  static const std::vector<Fault> all = [] {
    std::vector<Fault> v;
    for (const FaultInfo& f : kFaults)
      if (f.fault != Fault::Ok) v.push_back(f.fault);
    return v;
  }();
  return all;
}

// [SECTION] Start and stop

FaultServer::FaultServer(FaultReply all) : FaultServer(std::move(all), Limits{}) {}

// If construction throws, the destructor does not run, so the socket is closed by hand before the
// second throw. The accepting thread starts last, when the socket is listening and the port is
// known.
FaultServer::FaultServer(FaultReply all, Limits limits) : limits_(limits), all_(std::move(all)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("FaultServer: no socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, so several servers can run side by side;
  // getsockname then reads back the one chosen.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("FaultServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultServer::~FaultServer() {
  {
    // The flag is set under the mutex so that a thread in Wait cannot test it, miss the
    // notification and then sleep on. A thread blocked in a socket call delays the joins until
    // that call returns or its 5 s run out.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  // No new connection threads once the acceptor is gone.
  for (std::thread& t : connections_) t.join();
  ::close(listenFd_);
}

// Affects requests looked up from now on, for paths without a reply of their own; a connection
// already being answered keeps its copy.
void FaultServer::AnswerAll(FaultReply reply) {
  std::lock_guard lock(mutex_);
  all_ = std::move(reply);
}

// Replaces any earlier reply for the path. The path is compared without its query string.
void FaultServer::Answer(std::string path, FaultReply reply) {
  std::lock_guard lock(mutex_);
  byPath_[std::move(path)] = std::move(reply);
}

std::string FaultServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy, because connection threads may append to the log while the caller reads it.
std::vector<LoggedRequest> FaultServer::Requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int FaultServer::Count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(log_.begin(), log_.end(), [&](const LoggedRequest& r) { return r.path == path; }));
}

// The reply is copied under the lock, so a later Answer or AnswerAll cannot change it while it is
// being sent.
FaultReply FaultServer::ReplyFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = byPath_.find(path);
  return it == byPath_.end() ? all_ : it->second;
}

// True means that the full duration passed with time to spare. A 1 s wait with the deadline 300 ms
// away returns false after 300 ms, and a stopping server returns false at once.
bool FaultServer::Wait(std::chrono::milliseconds duration, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  auto until = std::min(std::chrono::steady_clock::now() + duration, deadline);
  wake_.wait_until(lock, until, [&] { return stopping_.load(); });
  return !stopping_ && std::chrono::steady_clock::now() < deadline;
}

// [SECTION] Connections

void FaultServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Polling in steps of 20 ms lets the loop notice the stopping flag; a blocking accept could
    // wait forever for a client.
    if (::poll(&p, 1, int(kAcceptPoll.count())) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // fetch_add returns the count before this connection: with a limit of 2, the values 0 and 1
    // are served and the third connection is closed without an answer.
    if (accepted_.fetch_add(1) >= limits_.maxRequests) {
      ::close(fd);
      continue;
    }
    // Without these timeouts a silent client would hold its thread, and with it the destructor,
    // indefinitely.
    timeval tv{std::chrono::duration_cast<std::chrono::seconds>(kSocketTimeout).count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::lock_guard lock(mutex_);
    // The thread owns the descriptor and closes it after Serve on every path, so Serve can return
    // anywhere. Serve takes the same mutex, so a fast thread simply waits until this lock is
    // released.
    connections_.emplace_back([this, fd] {
      Serve(fd);
      ::close(fd);
    });
  }
}

void FaultServer::Serve(int fd) {
  // The clock starts before the request is read, so a slow request uses up part of the time left
  // for Wait.
  const auto deadline = std::chrono::steady_clock::now() + limits_.maxConnectionTime;
  LoggedRequest request;
  if (!ReadRequest(fd, request)) return;
  {
    std::lock_guard lock(mutex_);
    // Logged before the reply is sent, so a client that has received its answer will find its
    // request in Requests().
    log_.push_back(request);
  }
  const FaultReply reply = ReplyFor(request.path);
  // An empty configured body selects the built-in one, so these faults cannot be given an empty
  // body; Ok sends its body as it is.
  auto bodyOr = [&](std::string_view fallback) { return reply.body.empty() ? std::string(fallback) : reply.body; };
  switch (reply.fault) {
    case Fault::Ok:
      SendAll(fd, Whole(200, "OK", "application/json", reply.body));
      return;
    case Fault::Status500:
      SendAll(fd, Whole(500, "Internal Server Error", "text/plain", bodyOr("database unavailable")));
      return;
    case Fault::Status404:
      SendAll(fd, Whole(404, "Not Found", "text/html", bodyOr("<html><body>404 Not Found</body></html>")));
      return;
    case Fault::Refusal:
      // The status is 200, so only the body tells the client that it was refused.
      SendAll(fd, Whole(200, "OK", "text/plain", bodyOr("Invalid Signature")));
      return;
    case Fault::Garbage:
      SendAll(fd, Whole(200, "OK", "application/octet-stream", GarbageBytes()));
      return;
    case Fault::WrongShape:
      SendAll(fd, Whole(200, "OK", "application/json", bodyOr(R"([{"Data":"none","is_request_in_eea_or_unknown":"maybe"}])")));
      return;
    case Fault::OneLine:
      SendAll(fd, Whole(200, "OK", "application/json", bodyOr(R"({"Data":[]})")));
      return;
    case Fault::Truncated: {
      const std::string sent = bodyOr(R"({"Data":[{"Placement":"MainMenu",)");
      // Promises 4096 bytes more than are sent, so the connection closes before the announced
      // length is reached.
      SendAll(fd, Head(200, "OK", "application/json", "Content-Length: " + std::to_string(sent.size() + 4096) + "\r\n") + sent);
      return;
    }
    case Fault::Oversize: {
      // Chunked encoding announces no total length, so the client cannot tell from the headers how
      // much will come and has to count as it reads.
      if (!SendAll(fd, Head(200, "OK", "application/json", "Transfer-Encoding: chunked\r\n"))) return;
      const std::string chunk(64 * 1024, ' ');
      char size[32];
      // Chunk sizes are written in hexadecimal: 65536 becomes "10000".
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      // Only whole chunks are sent, so the total is rounded up: a limit of 100000 bytes gives two
      // chunks, 131072 bytes.
      for (std::int64_t sentBytes = 0; sentBytes < limits_.oversizeBytes && !stopping_; sentBytes += std::int64_t(chunk.size()))
        if (!SendAll(fd, std::string(size) + chunk + "\r\n")) return;
      SendAll(fd, "0\r\n\r\n");
      return;
    }
    case Fault::Trickle: {
      const std::string body = bodyOr(R"({"Data":[],"is_request_in_eea_or_unknown":false,"padding":"................"})");
      if (!SendAll(fd, Head(200, "OK", "application/json", "Content-Length: " + std::to_string(body.size()) + "\r\n")))
        return;
      // One byte a second keeps the connection active, so a client that only times out on silence
      // keeps waiting. At the deadline the body breaks off short of its Content-Length.
      for (char c : body) {
        if (!SendAll(fd, std::string_view(&c, 1)) || !Wait(1s, deadline)) return;
      }
      return;
    }
    case Fault::Hang:
      // The request has been read and logged, but not a byte is sent before the socket closes at
      // the deadline or at shutdown.
      Wait(limits_.maxConnectionTime, deadline);
      return;
    case Fault::Reset: {
      linger l{1, 0};  // close() then sends a reset instead of an orderly end
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      return;
    }
    case Fault::RedirectLoop:
      // Points back at the same path, without the query. Each round arrives as a new connection
      // and counts towards the request limit.
      SendAll(fd, Head(302, "Found", "", "Location: " + Url(request.path) + "\r\nContent-Length: 0\r\n"));
      return;
    case Fault::RedirectScheme:
      // Here the configured body is the redirect target, not content; the reply itself has no
      // body.
      SendAll(fd, Head(302, "Found", "", "Location: " + bodyOr("file:///etc/passwd") + "\r\nContent-Length: 0\r\n"));
      return;
  }
}

}  // namespace testsupport
