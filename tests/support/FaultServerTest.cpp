// Each fault of the fault server as the engine's web requests meet it: what arrives and
// how the request ends. The limits are shortened so a trickle or a hang ends in seconds.
#include "tests/support/FaultServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"

using engine::WebRequest;
using testsupport::Fault;
using testsupport::FaultName;
using testsupport::FaultServer;
using Result = WebRequest::Result;
using namespace std::chrono_literals;

namespace {

// Steps the harness until the request is done or 20 s have passed, with a 200 microsecond sleep
// between steps. The same request comes back in both cases, so a caller has to check IsDone() or
// the result to tell an ending from an expired wait.
std::shared_ptr<WebRequest> RunToEnd(engine::Harness& harness, std::shared_ptr<WebRequest> request) {
  auto end = std::chrono::steady_clock::now() + 20s;
  while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
    harness.Step();
    std::this_thread::sleep_for(200us);
  }
  return request;
}

TEST(FaultServerTest, EachFaultReachesAWebRequestAsItsKindOfFailure) {
  struct Case {
    Fault fault;
    Result result;
    long status;
    const char* bodyHas;  // a part of the body that must arrive ("" for none)
    const char* errorHas;
  };
  // The status stays 200 or 302 when a transfer fails after its header arrived, and is 0 for Hang
  // and Reset, where no status line ever came. "edirect" leaves out the first letter so that
  // either capitalisation matches.
  const Case cases[] = {
      {Fault::Status500, Result::ProtocolError, 500, "database unavailable", "500"},
      {Fault::Status404, Result::ProtocolError, 404, "404 Not Found", "404"},
      {Fault::Refusal, Result::Success, 200, "Invalid Signature", ""},
      {Fault::Garbage, Result::Success, 200, "", ""},
      {Fault::WrongShape, Result::Success, 200, R"("Data":"none")", ""},
      {Fault::OneLine, Result::Success, 200, R"({"Data":[]})", ""},
      {Fault::Truncated, Result::ConnectionError, 200, "", ""},
      {Fault::Oversize, Result::DataProcessingError, 200, "", ""},
      {Fault::Trickle, Result::ConnectionError, 200, "", "timed out"},
      {Fault::Hang, Result::ConnectionError, 0, "", "timed out"},
      {Fault::Reset, Result::ConnectionError, 0, "", ""},
      {Fault::RedirectLoop, Result::ConnectionError, 302, "", "edirect"},
      {Fault::RedirectScheme, Result::ConnectionError, 302, "", ""},
  };
  // AllFaults() leaves out Ok, so 13 rows stand against 13 faults. Only the counts are compared: a
  // newly listed fault without a row stops the test here, a row given twice in place of another
  // does not.
  ASSERT_EQ(std::size(cases), testsupport::AllFaults().size());
  // The 10 s connection time is longer than the request's own 2 s limit, so the client's timeout
  // is what ends Trickle and Hang. The 1 MiB body is 16 times the 64 KiB reply cap.
  FaultServer server({}, {.maxRequests = 100, .maxConnectionTime = 10s, .oversizeBytes = 1 << 20});
  engine::Harness harness;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FaultName(c.fault)));
    server.AnswerAll({.fault = c.fault});
    // The log grows over all cases, so its size before the request is the index of this case's
    // first entry, even after a redirect loop has added several.
    const int before = int(server.Requests().size());
    // A 2 s whole-transfer limit ends a trickle and a hang; a 64 KiB cap meets the oversize.
    auto request = RunToEnd(harness, WebRequest::Post(server.Url("/any/path.php"), {{"ProjectId", "7"}},
                                                      {.connectTimeoutSeconds = 2, .timeoutSeconds = 2,
                                                       .maxReplyBytes = 64 * 1024}));
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->result(), c.result) << request->error();
    EXPECT_EQ(request->responseCode(), c.status);
    // Finding an empty string succeeds at position 0, so a row with "" accepts whatever text
    // arrived; it does not demand an empty one.
    EXPECT_NE(request->text().find(c.bodyHas), std::string::npos) << request->text();
    EXPECT_NE(request->error().find(c.errorHas), std::string::npos) << request->error();
    EXPECT_LE(request->downloadedBytes(), 64 * 1024);
    auto requests = server.Requests();
    // Has to stop the test when nothing was logged, since the next lines index the log at
    // `before`.
    ASSERT_GT(int(requests.size()), before);
    EXPECT_EQ(requests[before].path, "/any/path.php");
    EXPECT_EQ(requests[before].Field("ProjectId"), "7");
  }
  // The loop was followed only as far as the request's redirect limit.
  EXPECT_LE(server.Count("/any/path.php"), int(std::size(cases)) + 3);
}

TEST(FaultServerTest, PathsTakeTheirOwnRepliesAndTheRestTheCommonOne) {
  FaultServer server({.fault = Fault::Status404});
  server.Answer("/good", {.fault = Fault::Ok, .body = R"({"ok":true})"});
  engine::Harness harness;
  // The query is not part of the key: "/good?x=1" takes the reply set for "/good" and is counted
  // under it.
  auto good = RunToEnd(harness, WebRequest::Get(server.Url("/good?x=1")));
  auto other = RunToEnd(harness, WebRequest::Get(server.Url("/other")));
  EXPECT_EQ(good->result(), Result::Success);
  EXPECT_EQ(good->text(), R"({"ok":true})");
  EXPECT_EQ(other->responseCode(), 404);
  EXPECT_EQ(server.Count("/good"), 1);
  EXPECT_EQ(server.Count("/other"), 1);
}

TEST(FaultServerTest, ConnectionsBeyondTheLimitAreClosedAndAHangEndsWithTheServer) {
  engine::Harness harness;
  // Declared outside the block so that the request outlives its server and can be seen to fail
  // after the server is gone.
  std::shared_ptr<WebRequest> hanging;
  {
    FaultServer server({.fault = Fault::Ok, .body = "{}"}, {.maxRequests = 1});
    auto first = RunToEnd(harness, WebRequest::Get(server.Url("/a")));
    auto second = RunToEnd(harness, WebRequest::Get(server.Url("/a")));
    EXPECT_EQ(first->result(), Result::Success);
    EXPECT_EQ(second->result(), Result::ConnectionError);
    // The second connection is closed before its request is logged, so the count stays at 1.
    EXPECT_EQ(server.Count("/a"), 1);
  }
  {
    FaultServer server({.fault = Fault::Hang});
    hanging = WebRequest::Get(server.Url("/h"));
    // Waits up to 50 x 10 ms for the server to log the request. Without this the server could be
    // destroyed before the request reached it, and no hanging connection would be tested.
    for (int i = 0; i < 50 && server.Count("/h") == 0; ++i) {
      harness.Step();
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(server.Count("/h"), 1);
  }  // the destructor wakes the hanging connection and closes it
  // The request moves on only as the harness steps, so it needs more steps to notice the closed
  // connection.
  RunToEnd(harness, hanging);
  EXPECT_EQ(hanging->result(), Result::ConnectionError);
}

}  // namespace
