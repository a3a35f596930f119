/*
 * Exercises the HTTP test server through real httplib clients on the loopback address. The tests
 * cover how a route is chosen, how scripts advance, what the log keeps, how form fields are
 * decoded, and how the server behaves with several clients or when stopped in mid-reply. Servers
 * are created per test, so logs and routes do not mix. Within a test the order of requests
 * matters, because each one moves a script on and adds to the log.
 */
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::Fields;
using testsupport::HttpReply;
using testsupport::HttpTestServer;
using namespace std::chrono_literals;

namespace {

// The time limits turn an unanswered request into a failed result instead of a test that hangs.
httplib::Client ClientOf(const HttpTestServer& server) {
  httplib::Client client("127.0.0.1", server.port());
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  return client;
}

TEST(HttpTestServerTest, RoutesAnswerByMethodAndPathWithScriptsOrHandlers) {
  HttpTestServer server;
  // Two replies for three requests: the rows below expect 503, 200 and then 200 again.
  server.Script("GET", "/probe", {{.status = 503, .body = "busy"}, {.status = 200, .body = "ok", .contentType = "application/json"}});
  server.Reply("POST", "/probe", {.status = 201, .body = "posted"});
  server.Route("GET", "/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("you asked for " + req.get_param_value("q"), "text/plain");
  });
  auto client = ClientOf(server);
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* body;
    const char* contentType;
  };
  // The rows run in order against one server, so moving a GET of /probe changes which scripted
  // reply it meets. The last two rows differ from known routes in path and in method, and both
  // must get 404.
  const Case cases[] = {
      {"GET", "/probe", 503, "busy", "text/plain"},
      {"GET", "/probe", 200, "ok", "application/json"},
      {"GET", "/probe", 200, "ok", "application/json"},  // the last scripted reply repeats
      {"POST", "/probe", 201, "posted", "text/plain"},
      {"GET", "/echo?q=ships", 200, "you asked for ships", "text/plain"},
      {"GET", "/nothing", 404, "No route for GET /nothing", "text/plain"},
      {"DELETE", "/probe", 404, "No route for DELETE /probe", "text/plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    auto res = std::string(c.method) == "GET"    ? client.Get(c.target)
               : std::string(c.method) == "POST" ? client.Post(c.target, "", "text/plain")
                                                 : client.Delete(c.target);
    // Stops here because the lines below dereference the response, which is absent after a
    // transport error.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
  }
  // A new route for the same method and path replaces the old one and starts its script afresh.
  server.Script("GET", "/probe", {{.body = "first"}, {.body = "second"}});
  EXPECT_EQ(client.Get("/probe")->body, "first");
  EXPECT_EQ(client.Get("/probe")->body, "second");

  std::vector<std::string> logged;
  for (const auto& r : server.Requests()) logged.push_back(r.method + " " + r.path);
  EXPECT_EQ(logged, (std::vector<std::string>{"GET /probe", "GET /probe", "GET /probe", "POST /probe", "GET /echo",
                                              "GET /nothing", "DELETE /probe", "GET /probe", "GET /probe"}));
  // Count looks at the path and ignores the method: three GETs, a POST and a DELETE from the
  // table, then two more GETs. The DELETE counts although it had no route.
  EXPECT_EQ(server.Count("/probe"), 7);
  EXPECT_EQ(server.RequestsTo("/echo").size(), 1u);
  server.ClearLog();
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpTestServerTest, LogKeepsFieldsInWireOrder) {
  HttpTestServer server;
  server.Reply("POST", "/form", {.body = "ok"});
  server.Reply("GET", "/query", {.body = "ok"});
  auto client = ClientOf(server);
  // The names are out of alphabetical order and zeta comes twice, so sorting or merging would
  // show. The escapes %26 and %3D are '&' and '=' and must end up inside alpha's value.
  const std::string body = "zeta=1&alpha=a%26b%3Dc%20d&plus=x+y&empty=&zeta=2";
  ASSERT_TRUE(client.Post("/form", body, "application/x-www-form-urlencoded"));
  ASSERT_TRUE(client.Get("/query?b=2&a=1"));
  // Same route as the form post, but the content type differs, so the body is kept whole and not
  // split into fields.
  ASSERT_TRUE(client.Post("/form", "{\"a\":1}", "application/json"));

  auto log = server.Requests();
  // The checks below index the log, so a wrong size has to end the test here.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].fields, (Fields{{"zeta", "1"}, {"alpha", "a&b=c d"}, {"plus", "x y"}, {"empty", ""}, {"zeta", "2"}}));
  EXPECT_EQ(log[0].body, body);
  EXPECT_EQ(log[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(log[0].Field("zeta"), "1") << "the first value of a repeated field";
  EXPECT_TRUE(log[0].HasField("empty"));
  EXPECT_FALSE(log[0].HasField("missing"));
  EXPECT_EQ(log[0].Field("missing"), "");
  EXPECT_EQ(log[1].path, "/query");
  EXPECT_EQ(log[1].FieldNames(), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(log[2].fields.empty()) << "a body that is not a form has no fields";
  EXPECT_EQ(log[2].body, "{\"a\":1}");
}

TEST(HttpTestServerTest, ParseFormFieldsDecodesInOrderAndKeepsBadEscapes) {
  struct Case {
    const char* encoded;
    Fields fields;
  };
  // "%zz" has no hex digits and "%4" is cut short, so both stay as text. In "flag&&=v&k=" the
  // empty pair vanishes, while an empty name or value is kept. The "%2b" row tells an escaped plus
  // from a bare one, which becomes a space.
  const Case cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"k%20ey=%41%2b+%E2%9C%93", {{"k ey", "A+ \xE2\x9C\x93"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"flag&&=v&k=", {{"flag", ""}, {"", "v"}, {"k", ""}}},
      {"eq=a=b", {{"eq", "a=b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(testsupport::ParseFormFields(c.encoded), c.fields);
  }
}

TEST(HttpTestServerTest, ConcurrentRequestsAreAllLogged) {
  HttpTestServer server;
  server.Reply("POST", "/event", {.body = "ok"});
  // Six threads with ten posts apiece should leave 60 log entries.
  constexpr int kThreads = 6, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&server, t] {
      // Each thread has a client of its own, so the requests overlap at the server and not in a
      // shared client.
      auto client = ClientOf(server);
      for (int i = 0; i < kEach; ++i)
        client.Post("/event", "thread=" + std::to_string(t) + "&i=" + std::to_string(i),
                    "application/x-www-form-urlencoded");
    });
  }
  for (auto& th : threads) th.join();
  auto log = server.Requests();
  ASSERT_EQ(log.size(), std::size_t(kThreads * kEach));
  // Each thread's requests arrive in the order it sent them.
  std::vector<int> next(kThreads, 0);
  for (const auto& r : log) {
    int t = std::stoi(r.Field("thread"));
    // The entries of different threads may interleave freely. The counter of the sending thread
    // gives the number expected from it and then moves on, so a lost, doubled or swapped request
    // shows up.
    EXPECT_EQ(std::stoi(r.Field("i")), next[t]++);
  }
}

TEST(HttpTestServerTest, DelayHoldsTheReplyAndStoppingCutsItShort) {
  // Held by pointer so that the test can destroy the server at a chosen moment, while a client is
  // still waiting.
  auto server = std::make_unique<HttpTestServer>();
  server->Reply("GET", "/late", {.body = "late", .delay = 30s});
  server->Reply("GET", "/soon", {.body = "soon", .delay = 20ms});
  auto client = ClientOf(*server);
  auto soon = client.Get("/soon");
  ASSERT_TRUE(soon);
  EXPECT_EQ(soon->body, "soon");

  httplib::Client impatient("127.0.0.1", server->port());
  // The limit is 0 seconds plus 200000 microseconds, so this client gives up after 0.2 s of a 30 s
  // delay.
  impatient.set_read_timeout(0, 200000);
  auto late = impatient.Get("/late");
  EXPECT_FALSE(late) << "nothing before the delay is over";

  // A client still waiting when the test ends does not hold the server's stop.
  std::thread waiting([port = server->port()] {
    // The port was copied into the lambda because the server object is destroyed while this thread
    // may still be running.
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    c.Get("/late");
  });
  while (server->Count("/late") < 2) std::this_thread::sleep_for(1ms);
  // The loop above has waited for a second logged request to /late, the first being the impatient
  // client's. So the waiting client has reached the server before the stop is timed.
  auto start = std::chrono::steady_clock::now();
  server.reset();
  waiting.join();
  // Half the scripted delay leaves a slow machine ample room, yet a full 30 s wait would still
  // fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << "the 30 s delay was not cut short";
}

TEST(HttpTestServerTest, UnusedPortRefusesConnections) {
  httplib::Client client("127.0.0.1", testsupport::UnusedPort());
  client.set_connection_timeout(2, 0);
  auto res = client.Get("/");
  ASSERT_FALSE(res);
  // The error kind matters: a refused connection reports Connection, whereas a server that
  // accepted and stayed silent would give another error.
  EXPECT_EQ(res.error(), httplib::Error::Connection);
}

}  // namespace
