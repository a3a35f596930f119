// boatgame-backend-load: many clients at once against a running boatgame-backend (README.md
// of this folder). It reads the data folder the backend serves to know what to ask, takes
// one answer to every request first, one at a time, as the reference, and then runs for a
// while:
//   - `--clients` clients, each sending the requests in turn and comparing every answer
//     with the reference (half keep their connection, half open one per request);
//   - `--slow` clients that each hold a form post half sent, a byte every quarter second,
//     until every other client has finished, and then send the rest and compare the answer;
//   - `--abandon` clients that open connections and drop them in the middle of a request
//     or of the reply (some with a reset).
// The slow clients outlast the load, so a server that gave its workers to them would
// leave the other clients without an answer, and those time out (`--timeout`).
// Afterwards every request is asked once more, one at a time: the server still serves.
// Exit code 0 when no answer differed, none failed and none timed out.
#include <httplib.h>
#include <CLI/CLI.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/DataSet.h"
#include "backend/Form.h"
#include "engine/core/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Call {
  std::string method;  // "GET" or "POST"
  std::string path;
  std::string body;  // a form for POST
  int status = 0;    // the reference answer
  std::string answer;
};

std::string FormText(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    if (!text.empty()) text += '&';
    text += name + "=" + httplib::detail::encode_query_param(value);
  }
  return text;
}

// The requests a game of the data set's first project makes, a refused one and two bad ones.
engine::Result<std::vector<Call>> CallsFor(const backend::DataSet& data) {
  for (const auto& [id, project] : data.projects) {
    if (project.platforms.empty()) continue;
    const auto& [platform, record] = *project.platforms.begin();
    const std::string pid = std::to_string(id);
    const std::string& sig = project.signature;
    std::vector<Call> calls = {
        {"POST", "/lmr/fetchproject.php",
         FormText({{"ProjectId", pid}, {"Signature", sig}, {"Version", "1.0"}, {"Platform", platform}})},
        {"POST", "/lmr/fetchadplacements.php",
         FormText({{"ProjectId", pid}, {"Signature", sig}, {"Platform", platform}})},
        {"POST", "/qn/fetchServerAdIds.php",
         FormText({{"Signature", sig}, {"ProjectId", pid}, {"Platform", platform}})},
        {"POST", "/vantorads/scripts/fetchcpproject.php",
         FormText({{"ProjectId", pid},
                   {"Signature", sig},
                   {"Platform", platform},
                   {"Brand", "Duskmere"},
                   {"Category", "Action"}})},
        {"POST", "/lmr/fetchproject.php",
         FormText(
             {{"ProjectId", pid}, {"Signature", sig + "x"}, {"Version", "1.0"}, {"Platform", platform}})},
        {"GET", "/getconfig/pubvendors", ""},
        {"GET", "/", ""},
        {"GET", "/vantorads/ads/%2e%2e/projects.json", ""},
        {"GET", "/no/such/endpoint", ""},
    };
    std::vector<std::pair<std::string, std::string>> list;
    for (std::size_t k = 0; k < record.crossPromo.size(); ++k)
      list.emplace_back("ProjectId" + std::to_string(k + 1), std::to_string(record.crossPromo[k]));
    list.emplace_back("Signature", sig);
    list.emplace_back("Platform", platform);
    list.emplace_back("Count", std::to_string(record.crossPromo.size()));
    calls.push_back({"POST", "/vantorads/scripts/fetchcpadurl.php", FormText(list)});
    for (std::int32_t app : record.crossPromo)
      if (auto it = data.promotedApps.find(app); it != data.promotedApps.end())
        for (const backend::Creative& creative : it->second.creatives)
          calls.push_back({"GET", "/vantorads/ads/" + creative.fileLink, ""});
    return calls;
  }
  return engine::Error{"the data folder has no project with a platform record", {}};
}

// [SECTION] Results

struct Tally {
  std::mutex mutex;
  std::vector<std::string> errors;  // the first few, for the report
  std::size_t errorCount = 0;
  std::size_t timeouts = 0;
  std::vector<double> latencies;  // milliseconds, of every answered request
  std::atomic<std::size_t> abandoned{0};
  std::atomic<std::size_t> slowAnswered{0};

  void Error(const std::string& what, bool timedOut = false) {
    std::lock_guard lock(mutex);
    ++errorCount;
    if (timedOut) ++timeouts;
    if (errors.size() < 10) errors.push_back(what);
  }
};

// Compares an answer with the reference; the reason when it differs.
std::string Differs(const Call& call, int status, const std::string& body) {
  if (status != call.status)
    return call.method + " " + call.path + ": status " + std::to_string(status) + ", not " +
           std::to_string(call.status);
  if (body != call.answer)
    return call.method + " " + call.path + ": a different answer (" + std::to_string(body.size()) +
           " bytes, not " + std::to_string(call.answer.size()) + ")";
  return {};
}

httplib::Result Send(httplib::Client& client, const Call& call) {
  if (call.method == "POST") return client.Post(call.path, call.body, "application/x-www-form-urlencoded");
  return client.Get(call.path);
}

// [SECTION] Raw connections, for the clients that misbehave

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// Closes with a reset instead of the orderly end.
void Reset(int fd) {
  const linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

std::string PostText(const std::string& path, const std::string& body, bool keepAlive = false) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n" +
         (keepAlive ? "" : "Connection: close\r\n") + "\r\n" + body;
}

// Reads a whole "Connection: close" answer: its status and body (0 when unreadable).
int ReadAnswer(int fd, std::string& body, std::chrono::seconds timeout) {
  const timeval tv{timeout.count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, std::size_t(n));
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos || bytes.rfind("HTTP/1.1 ", 0) != 0) return 0;
  body = bytes.substr(end + 4);
  return std::atoi(bytes.c_str() + 9);
}

// The ways a client drops a request, in turn.
void Abandon(int port, const std::vector<Call>& calls, std::size_t round) {
  const Call& form = calls[0];
  const Call& largest = *std::max_element(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
    return a.answer.size() < b.answer.size();
  });
  const std::string request = PostText(form.path, form.body);
  const int fd = Connect(port);
  if (fd < 0) return;
  switch (round % 6) {
    case 0:  // connects and goes
      ::close(fd);
      return;
    case 1:  // half a request line
      SendAll(fd, request.substr(0, 12));
      ::close(fd);
      return;
    case 2:  // the headers, half the body
      SendAll(fd, request.substr(0, request.size() - form.body.size() / 2));
      ::close(fd);
      return;
    case 3:  // the same, reset
      SendAll(fd, request.substr(0, request.size() - form.body.size() / 2));
      Reset(fd);
      return;
    case 4: {  // a whole request for the largest answer, gone before reading it
      SendAll(fd, "GET " + largest.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      Reset(fd);
      return;
    }
    default: {  // a few bytes of the largest answer, then a reset
      SendAll(fd, "GET " + largest.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      char buffer[512];
      (void)::recv(fd, buffer, sizeof buffer, 0);
      Reset(fd);
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"boatgame-backend-load: many clients at once against a running boatgame-backend"};
  std::string host = "127.0.0.1", dataFolder;
  int port = 0, clients = 200, slow = 32, abandon = 4, seconds = 30, timeout = 10;
  double maxLatency = 0;
  cli.add_option("--port", port, "the backend's port on 127.0.0.1")->required()->check(CLI::Range(1, 65535));
  cli.add_option("--data", dataFolder, "the data folder the backend serves")->required();
  cli.add_option("--clients", clients, "clients sending requests")
      ->capture_default_str()
      ->check(CLI::Range(1, 2000));
  cli.add_option("--slow", slow, "clients holding a form post half sent")->capture_default_str();
  cli.add_option("--abandon", abandon, "clients dropping requests half-way")->capture_default_str();
  cli.add_option("--seconds", seconds, "how long the clients send")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  cli.add_option("--timeout", timeout, "seconds after which an unanswered request counts as blocked")
      ->capture_default_str();
  cli.add_option("--max-latency", maxLatency,
                 "seconds above which an answered request counts as blocked (0: off)")
      ->capture_default_str();
  CLI11_PARSE(cli, argc, argv);

  engine::Result<backend::DataSet> data = backend::LoadDataSet(dataFolder);
  if (!data) {
    std::cerr << "boatgame-backend-load: " << data.error().message << std::endl;
    return 2;
  }
  engine::Result<std::vector<Call>> made = CallsFor(*data);
  if (!made) {
    std::cerr << "boatgame-backend-load: " << made.error().message << std::endl;
    return 2;
  }
  std::vector<Call> calls = std::move(*made);

  auto client = [&](bool keepAlive) {
    auto c = std::make_unique<httplib::Client>(host, port);
    c->set_keep_alive(keepAlive);
    c->set_url_encode(false);
    c->set_connection_timeout(timeout, 0);
    c->set_read_timeout(timeout, 0);
    c->set_write_timeout(timeout, 0);
    return c;
  };

  // The reference: one answer each, one at a time; creatives must be their files.
  {
    auto c = client(false);
    for (Call& call : calls) {
      httplib::Result r = Send(*c, call);
      if (!r) {
        std::cerr << "boatgame-backend-load: " << call.method << " " << call.path
                  << " before the load: " << httplib::to_string(r.error()) << std::endl;
        return 1;
      }
      call.status = r->status;
      call.answer = r->body;
      if (call.path.rfind("/vantorads/ads/", 0) == 0 && call.status == 200) {
        engine::Result<std::string> file =
            engine::ReadFile(data->AdsFolder() / call.path.substr(15), engine::FileKind::Picture);
        if (!file || *file != call.answer) {
          std::cerr << "boatgame-backend-load: " << call.path << " is not served as its file" << std::endl;
          return 1;
        }
      }
    }
  }

  Tally tally;
  std::atomic<bool> loadDone{false}, abandonDone{false};

  // The slow clients first: each has its headers and a byte of its body in before the load.
  const Call& slowCall = calls[0];
  // Padding (an extra field the server ignores) long enough for a byte every quarter
  // second over the load and the longest wait for its end.
  const std::string slowBody =
      slowCall.body + "&Padding=" + std::string(std::size_t(seconds + timeout + 10) * 4, 'x');
  std::atomic<int> slowReady{0};
  std::vector<std::thread> slowThreads;
  for (int i = 0; i < slow; ++i) {
    slowThreads.emplace_back([&] {
      const int fd = Connect(port);
      const std::string request = PostText(slowCall.path, slowBody);
      std::size_t sent = request.size() - slowBody.size() + 1;
      if (fd < 0 || !SendAll(fd, std::string_view(request).substr(0, sent))) {
        ++slowReady;
        if (fd >= 0) ::close(fd);
        return tally.Error("a slow client could not start its request");
      }
      ++slowReady;
      while (!loadDone && sent + 1 < request.size()) {
        std::this_thread::sleep_for(250ms);
        if (!SendAll(fd, std::string_view(request).substr(sent, 1))) {
          ::close(fd);
          return tally.Error("a slow client's connection was closed half-way through its body");
        }
        ++sent;
      }
      while (!loadDone) std::this_thread::sleep_for(50ms);
      std::string body;
      const int status = SendAll(fd, std::string_view(request).substr(sent))
                             ? ReadAnswer(fd, body, std::chrono::seconds(timeout))
                             : 0;
      ::close(fd);
      if (const std::string why = Differs(slowCall, status, body); !why.empty())
        return tally.Error("a slow client: " + why);
      ++tally.slowAnswered;
    });
  }
  while (slowReady < slow) std::this_thread::sleep_for(10ms);

  std::vector<std::thread> abandonThreads;
  for (int i = 0; i < abandon; ++i)
    abandonThreads.emplace_back([&, i] {
      for (std::size_t round = std::size_t(i); !abandonDone; round += std::size_t(abandon)) {
        Abandon(port, calls, round);
        ++tally.abandoned;
      }
    });

  const auto started = Clock::now();
  const auto deadline = started + std::chrono::seconds(seconds);
  std::vector<std::thread> loadThreads;
  for (int i = 0; i < clients; ++i)
    loadThreads.emplace_back([&, i] {
      auto c = client(i % 2 == 0);
      std::vector<double> mine;
      for (std::size_t n = std::size_t(i); Clock::now() < deadline; ++n) {
        const Call& call = calls[n % calls.size()];
        const auto sent = Clock::now();
        httplib::Result r = Send(*c, call);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        if (!r) {
          const bool timedOut = r.error() == httplib::Error::Read || r.error() == httplib::Error::Connection;
          tally.Error(call.method + " " + call.path + ": " + httplib::to_string(r.error()) +
                          (timedOut ? " (no answer in " + std::to_string(timeout) + " s)" : ""),
                      timedOut);
          continue;
        }
        mine.push_back(ms);
        if (std::string why = Differs(call, r->status, r->body); !why.empty()) tally.Error(why);
        if (maxLatency > 0 && ms > maxLatency * 1000)
          tally.Error(call.method + " " + call.path + ": answered after " + std::to_string(int(ms)) + " ms",
                      true);
      }
      std::lock_guard lock(tally.mutex);
      tally.latencies.insert(tally.latencies.end(), mine.begin(), mine.end());
    });
  for (std::thread& t : loadThreads) t.join();
  const double took = std::chrono::duration<double>(Clock::now() - started).count();
  loadDone = true;
  for (std::thread& t : slowThreads) t.join();
  abandonDone = true;
  for (std::thread& t : abandonThreads) t.join();

  // Still serving, everything once more.
  std::size_t after = 0;
  {
    auto c = client(true);
    for (const Call& call : calls) {
      httplib::Result r = Send(*c, call);
      if (!r) {
        tally.Error("after the load: " + call.method + " " + call.path + ": " +
                    httplib::to_string(r.error()));
      } else if (std::string why = Differs(call, r->status, r->body); !why.empty()) {
        tally.Error("after the load: " + why);
      } else {
        ++after;
      }
    }
  }

  std::vector<double>& ms = tally.latencies;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
  };
  std::printf(
      "%zu requests answered by %d clients in %.1f s (%.0f a second): latency median %.1f ms, 99th "
      "percentile %.1f ms, max %.1f ms\n",
      ms.size(), clients, took, double(ms.size()) / took, at(0.5), at(0.99), ms.empty() ? 0.0 : ms.back());
  std::printf(
      "%zu of %d slow bodies answered in full; %zu connections dropped half-way; %zu of %zu requests "
      "answered as before after the load\n",
      tally.slowAnswered.load(), slow, tally.abandoned.load(), after, calls.size());
  std::printf("%zu errors, %zu blocked requests\n", tally.errorCount, tally.timeouts);
  for (const std::string& e : tally.errors) std::printf("  %s\n", e.c_str());
  return tally.errorCount == 0 ? 0 : 1;
}
