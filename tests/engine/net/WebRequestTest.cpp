/*
 * Runs real HTTP transfers against a local test server and checks how each request ends: its
 * result, error text, status, body, progress and any file it writes. The fixture registers the
 * routes, then starts an engine, and the tests start requests that advance only while frames are
 * stepped. Helpers step frames until a predicate holds, giving the server real time between them.
 * Later cases cover what a request leaves behind: folders are listed for stray temporary files,
 * and requests are aborted, dropped by their caller or kept beyond the engine's life. The last
 * cases check frames that wait for replies and a routine that awaits a request.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"
#include "tests/support/HttpTestServer.h"

using engine::WebRequest;
using engine::WebRequestDef;
using engine::WebSystem;
using Result = WebRequest::Result;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileSize = 100000;
// Must stay a multiple of the 16 KiB that /chunked writes per call: 1048576 / 16384 = 64 calls end
// exactly on it, while another size would overshoot and fail the size check.
constexpr std::size_t kChunkedSize = 1 << 20;

// Text that repeats every 26 bytes but shifts by one letter every 251, so lost or swapped blocks
// are likely to show in a comparison. Index 1 gives 7, 'h'; index 251 gives (1757 + 1) % 26 = 16,
// 'q', where the plain cycle would give 'p'.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened reads as
// an empty string, so this alone does not tell a missing file from an empty one.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Bare names in the order the directory iterator gives, which is unspecified. Comparing the result
// with a literal list is only sound for at most one entry; sort it before expecting more.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The routes of the tests, on the shared test server.
void AddRoutes(testsupport::HttpTestServer& server) {
  // Returns the raw body, so the client's text() shows exactly what went over the wire, escapes
  // included.
  server.Route("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.body, "text/plain");
  });
  server.Reply("GET", "/text", {.body = "hello"});
  server.Reply("GET", "/fail", {.status = 500, .body = "refused: bad token"});
  server.Reply("GET", "/missing", {.status = 404, .body = "no such file"});
  // Sends nothing for 3 s (less once the server stops).
  server.Reply("GET", "/slow", {.body = "late", .delay = 3s});
  server.Reply("GET", "/file", {.body = Pattern(kFileSize), .contentType = "application/octet-stream"});
  server.Reply("GET", "/big", {.body = Pattern(kChunkedSize), .contentType = "application/octet-stream"});
  // 1 MiB without a Content-Length.
  server.Route("GET", "/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // The offset is the count of bytes already sent, so the reply ends once 1 MiB is out.
      if (offset >= kChunkedSize) {
        sink.done();
        return true;
      }
      // Every chunk starts the pattern anew, so the whole body is not Pattern(kChunkedSize); check
      // only its size.
      std::string chunk = Pattern(16 * 1024);
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // Four blocks of a declared length, 80 ms apart.
  server.Route("GET", "/dribble", [&server](const httplib::Request&, httplib::Response& res) {
    // The declared total of 32768 bytes lets a client work out a fraction: one block is 0.25, two
    // are 0.5, three are 0.75.
    res.set_content_provider(4 * 8192, "application/octet-stream", [&server](size_t, size_t, httplib::DataSink& sink) {
      server.Pause(80ms);
      std::string block(8192, 'x');
      return sink.write(block.data(), block.size());
    });
  });
  server.Route("GET", "/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server.Route("GET", "/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
  // Starts as plain HTTP and only then points to another scheme, so the scheme limit is tested on
  // redirect targets as well as on the first URL.
  server.Route("GET", "/tofile", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
}

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine comes second, and it has to exist before a test makes a request: without one, a
    // request comes back already failed.
    AddRoutes(server_);
    harness_ = std::make_unique<engine::Harness>();
  }

  // Frames until the predicate holds; false after `seconds` of wall clock, so a broken
  // case fails instead of hanging (the virtual clock itself never sleeps).
  bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is asked before each frame and once more after the last, and the deadline is
    // looked at only when it is false. A condition that already holds therefore returns true
    // without a step, and a predicate may also record a sample per frame.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      harness_->Step();
      // Transfers need wall-clock time, which stepping a virtual clock does not give them.
      std::this_thread::sleep_for(200us);
    }
    return true;
  }
  bool RunUntilDone(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
    return StepUntil([&] { return r->IsDone(); }, seconds);
  }
  // Gets the same system the requests run on, creating it if no request has done so yet.
  WebSystem& System() { return harness_->engine().GetOrAddSystem<WebSystem>(); }

  testsupport::HttpTestServer server_;  // declared first: the engine (and its transfers) goes before it
  std::unique_ptr<engine::Harness> harness_;
};

// [SECTION] Posts and replies

TEST_F(WebRequestTest, PostSendsFieldsInOrderEscaped) {
  const WebRequest::Fields fields = {
      {"zeta", "1"}, {"alpha", "a&b=c d"}, {"name", "J\xC3\xB6rg \xE2\x9C\x93"}, {"empty", ""}, {"a b", "+%"}};
  auto r = WebRequest::Post(server_.Url("/echo"), fields);
  EXPECT_FALSE(r->IsDone()) << "a request runs in later frames";
  ASSERT_TRUE(RunUntilDone(r));
  // Spaces become %20, not '+', and a literal '+' becomes %2B. Text is escaped byte by byte in
  // UTF-8, so the two-byte letter gives %C3%B6 and the check mark %E2%9C%93. An empty value keeps
  // its name and '='.
  const std::string wire = "zeta=1&alpha=a%26b%3Dc%20d&name=J%C3%B6rg%20%E2%9C%93&empty=&a%20b=%2B%25";
  auto posted = server_.RequestsTo("/echo");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  EXPECT_EQ(posted[0].body, wire);
  EXPECT_EQ(posted[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(posted[0].fields, fields) << "the fields arrive decoded, in the order they were given";
  EXPECT_EQ(r->result(), Result::Success);
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), wire);
  EXPECT_EQ(r->downloadedBytes(), std::int64_t(wire.size()));
  EXPECT_EQ(r->Progress(), 1.0f);
}

TEST_F(WebRequestTest, ErrorStatusIsProtocolErrorAndKeepsBody) {
  auto r = WebRequest::Get(server_.Url("/fail"));
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result(), Result::ProtocolError);
  // For an error status the error text is the reply's status line; the server's own explanation
  // stays in text().
  EXPECT_EQ(r->error(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(r->responseCode(), 500);
  EXPECT_EQ(r->text(), "refused: bad token");
}

TEST_F(WebRequestTest, RefusedConnectionIsConnectionError) {
  auto r = WebRequest::Get("http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/text");
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result(), Result::ConnectionError);
  EXPECT_NE(r->error(), "");
  // Zero means that no status was ever received, which sets this apart from an HTTP error.
  EXPECT_EQ(r->responseCode(), 0);
  EXPECT_EQ(r->text(), "");
}

// Each case sets just one of the two limits, and the expected error part tells which of them ended
// the request.
TEST_F(WebRequestTest, SlowReplyEndsByTotalTimeoutOrLowSpeedAbort) {
  struct Case {
    const char* name;
    WebRequestDef def;
    const char* errorPart;
  };
  WebRequestDef total;
  total.timeoutSeconds = 0.3;
  WebRequestDef lowSpeed;
  // The server sends nothing at all, so the speed stays below 1000 bytes per second and the abort
  // is due after about 1 s, well inside the 2.5 s bound.
  lowSpeed.lowSpeedBytesPerSecond = 1000;
  lowSpeed.lowSpeedSeconds = 1;
  for (const Case& c : {Case{"total timeout", total, "timed out"}, Case{"low speed", lowSpeed, "too slow"}}) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto r = WebRequest::Get(server_.Url("/slow"), c.def);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2.5s) << "the server would answer after 3 s";
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
    EXPECT_EQ(r->text(), "");
  }
}

TEST_F(WebRequestTest, ReplyBeyondCapIsRefusedChunkedOrNot) {
  WebRequestDef capped;
  // 65536 bytes are exactly four chunks of /chunked, so the fifth is the one that goes over. /big
  // has its whole body set up front, which covers a reply of known size.
  capped.maxReplyBytes = 64 * 1024;
  for (const char* path : {"/chunked", "/big"}) {
    SCOPED_TRACE(path);
    auto r = WebRequest::Get(server_.Url(path), capped);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->result(), Result::DataProcessingError);
    EXPECT_EQ(r->error(), "The reply is larger than the limit of 65536 bytes");
    EXPECT_EQ(r->text(), "");
    // An upper bound, not an exact count, since a reply may be refused before the cap has been
    // filled.
    EXPECT_LE(r->downloadedBytes(), 64 * 1024);
  }
  // The same reply fits the default cap: the limit, not the server, refused it.
  auto r = WebRequest::Get(server_.Url("/chunked"));
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result(), Result::Success) << r->error();
  EXPECT_EQ(r->text().size(), kChunkedSize);
}

TEST_F(WebRequestTest, RedirectsAreFollowedButALoopStops) {
  auto hop = WebRequest::Get(server_.Url("/hop"));
  ASSERT_TRUE(RunUntilDone(hop));
  EXPECT_EQ(hop->result(), Result::Success);
  EXPECT_EQ(hop->text(), "hello");

  auto loop = WebRequest::Get(server_.Url("/loop"));
  ASSERT_TRUE(RunUntilDone(loop));
  EXPECT_EQ(loop->result(), Result::ConnectionError);
  EXPECT_NE(loop->error().find("redirect"), std::string::npos) << loop->error();
  // The server's count proves that the client stopped by itself: request 1 plus redirects 2, 3 and
  // 4, and no fifth.
  EXPECT_EQ(server_.Count("/loop"), 4) << "the first request and 3 redirects";
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAreSpoken) {
  for (const std::string& url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/"),
                                 server_.Url("/tofile")}) {
    SCOPED_TRACE(url);
    auto r = WebRequest::Get(url);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_NE(r->error(), "");
    EXPECT_EQ(r->text(), "");
  }
}

TEST_F(WebRequestTest, ProgressRisesWhileTheBodyArrives) {
  auto r = WebRequest::Get(server_.Url("/dribble"));
  std::vector<float> seen;
  ASSERT_TRUE(StepUntil([&] {
    // Sampling comes before the done check, so the last entry is the finished state and the one
    // before it is from a request still running. The request is not done when it is returned, so
    // there are at least two entries.
    seen.push_back(r->Progress());
    return r->IsDone();
  }));
  EXPECT_EQ(r->result(), Result::Success);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The wide range leaves room for blocks split across frames; it needs just one sample taken
  // between the first and last blocks.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.2f && p < 0.8f; }));
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_LT(seen[seen.size() - 2], 1.0f) << "1 only once done";
}

// [SECTION] Downloads

TEST_F(WebRequestTest, DownloadLandsInTheFile) {
  fs::path folder = harness_->dataDir() / "cache";
  fs::create_directories(folder);
  fs::path target = folder / "file.bin";
  // An older file is already there, so the test also shows that a successful download replaces it.
  WriteFile(target, "old");
  auto r = WebRequest::Download(server_.Url("/file"), target);
  ASSERT_TRUE(RunUntilDone(r));
  EXPECT_EQ(r->result(), Result::Success) << r->error();
  EXPECT_EQ(r->downloadedBytes(), std::int64_t(kFileSize));
  // The body goes to the file only and is not kept in memory as text.
  EXPECT_EQ(r->text(), "");
  EXPECT_EQ(ReadFile(target), Pattern(kFileSize));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"file.bin"}) << "no temporary file left";
}

TEST_F(WebRequestTest, FailedDownloadLeavesNoFile) {
  fs::path folder = harness_->dataDir() / "cache";
  fs::create_directories(folder);
  fs::path kept = folder / "kept.bin";
  WriteFile(kept, "old");
  WebRequestDef capped;
  capped.maxReplyBytes = 64 * 1024;
  struct Case {
    const char* path;
    WebRequestDef def;
    Result result;
  };
  // Three ways to fail: an error status, a body that passes the cap midway, and a timeout before
  // any byte. Each is tried on a path with no file and on one with an old file.
  for (const Case& c : {Case{"/missing", {}, Result::ProtocolError}, Case{"/chunked", capped, Result::DataProcessingError},
                        Case{"/slow", WebRequestDef{.timeoutSeconds = 0.2}, Result::ConnectionError}}) {
    SCOPED_TRACE(c.path);
    fs::path fresh = folder / "fresh.bin";
    auto a = WebRequest::Download(server_.Url(c.path), fresh, c.def);
    auto b = WebRequest::Download(server_.Url(c.path), kept, c.def);
    ASSERT_TRUE(RunUntilDone(a));
    ASSERT_TRUE(RunUntilDone(b));
    EXPECT_EQ(a->result(), c.result);
    EXPECT_EQ(b->result(), c.result);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadFile(kept), "old") << "a failed download leaves the old file as it was";
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"kept.bin"}) << "no temporary file left";
  }
  // The error status's body is there to show, like a GET's.
  auto missing = WebRequest::Download(server_.Url("/missing"), folder / "x.bin");
  ASSERT_TRUE(RunUntilDone(missing));
  EXPECT_EQ(missing->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing->text(), "no such file");

  // The temporary file is made in the target's own folder, so a missing folder fails before any
  // transfer starts and no frame is needed.
  auto nowhere = WebRequest::Download(server_.Url("/file"), harness_->dataDir() / "no-such-folder" / "f.bin");
  EXPECT_TRUE(nowhere->IsDone()) << "fails at once";
  EXPECT_EQ(nowhere->result(), Result::DataProcessingError);
  EXPECT_NE(nowhere->error().find("Cannot create a temporary file"), std::string::npos) << nowhere->error();
}

// [SECTION] Lifetime

TEST_F(WebRequestTest, AbortEndsARunningRequestAtOnce) {
  auto r = WebRequest::Get(server_.Url("/slow"));
  harness_->Step(3);
  ASSERT_FALSE(r->IsDone());
  EXPECT_EQ(System().ActiveCount(), 1);
  r->Abort();
  EXPECT_TRUE(r->IsDone());
  EXPECT_EQ(r->result(), Result::ConnectionError);
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_EQ(System().ActiveCount(), 0);
  // A second abort must leave the first outcome as it is.
  r->Abort();
  EXPECT_EQ(r->error(), "Request aborted");
  // Frames after the abort check that the system copes with a transfer that was taken out between
  // steps.
  harness_->Step(3);
  // The system still works after an abort.
  auto next = WebRequest::Get(server_.Url("/text"));
  ASSERT_TRUE(RunUntilDone(next));
  EXPECT_EQ(next->text(), "hello");
}

TEST_F(WebRequestTest, ARequestNobodyHoldsStillCompletesAndIsReleased) {
  // The returned shared pointer dies at the end of this statement, so from here on only the system
  // keeps the request alive. The weak pointer expires once the system lets go of it.
  std::weak_ptr<WebRequest> weak = WebRequest::Post(server_.Url("/echo"), {{"event", "level_end"}});
  EXPECT_FALSE(weak.expired()) << "the system holds a running request";
  ASSERT_TRUE(StepUntil([&] { return weak.expired(); }));
  auto posted = server_.RequestsTo("/echo");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, "event=level_end");
}

TEST_F(WebRequestTest, ShutdownAbortsRunningRequestsThatOutliveTheEngine) {
  // A folder of its own, because it must still be listed after the harness, and with it dataDir(),
  // is gone.
  fs::path folder = engine::MakeTempFolder("boatgame-net-");
  auto running = WebRequest::Get(server_.Url("/slow"));
  auto download = WebRequest::Download(server_.Url("/slow"), folder / "late.bin");
  harness_->Step(3);
  ASSERT_FALSE(running->IsDone());
  EXPECT_EQ(FolderEntries(folder).size(), 1u) << "the download's temporary file";
  // Destroys the engine while the test still holds both requests. They must be finished by that
  // teardown, since no later frame can do it.
  harness_.reset();
  for (const auto& r : {running, download}) {
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_EQ(r->error(), "Request aborted: the engine shut down");
    EXPECT_EQ(r->Progress(), 1.0f);
    r->Abort();  // harmless without a system
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{}) << "no temporary file left";
  fs::remove_all(folder);

  // Without an engine the caller still gets a request object, already done, rather than null.
  auto orphan = WebRequest::Get(server_.Url("/text"));
  EXPECT_TRUE(orphan->IsDone());
  EXPECT_EQ(orphan->result(), Result::ConnectionError);
  EXPECT_EQ(orphan->error(), "No engine is running");
}

// [SECTION] Routines

engine::Routine AwaitRequest(std::shared_ptr<WebRequest> request, bool* done) {
  co_await *request;
  *done = true;
}

// Gives the awaiting routine a component to run on, since StartRoutine is called from one. The
// flag it passes on belongs to the test, which has to keep it alive while frames run.
class Fetcher : public engine::Component {
 public:
  Fetcher(std::shared_ptr<WebRequest> request, bool* done) : request_(std::move(request)), done_(done) {}

 protected:
  void OnStart() override { StartRoutine(AwaitRequest(request_, done_)); }

 private:
  std::shared_ptr<WebRequest> request_;
  bool* done_;
};

// Frames that wait for replies (the game's headless runs) see a request end in the next
// frame when its reply comes within the hold (a text, a missing file); one that
// takes longer (3 s) holds them up once, for the hold, and then runs while they go on.
// Frames that do not wait are still running the quick ones after a frame.
TEST_F(WebRequestTest, FramesThatWaitForRepliesSeeQuickRepliesInTheNextFrameAndHoldForSlowOnesOnce) {
  for (bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "frames wait" : "frames go on");
    // Set anew in each round, because both rounds use the same system.
    System().SetFramesWaitForReplies(wait);
    auto text = WebRequest::Get(server_.Url("/text"));
    auto missing = WebRequest::Get(server_.Url("/missing"));
    auto slow = WebRequest::Get(server_.Url("/slow"));
    const auto start = std::chrono::steady_clock::now();
    harness_->Step();
    const auto firstFrame = std::chrono::steady_clock::now() - start;
    // With waiting on, both quick requests must be done after one frame; with it off, they must
    // not both be.
    EXPECT_EQ(text->IsDone() && missing->IsDone(), wait);
    EXPECT_FALSE(slow->IsDone());
    if (wait) {
      EXPECT_EQ(text->text(), "hello");
      EXPECT_EQ(missing->result(), Result::ProtocolError);
      // The slow request is still open, so the frame has to use up the whole hold even though the
      // quick ones ended early.
      EXPECT_GE(firstFrame, std::chrono::duration<double>(WebSystem::kFrameHoldSeconds)) << "held for the slow one";
      const auto before = std::chrono::steady_clock::now();
      for (int i = 0; i < 10; ++i) harness_->Step();
      EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the slow one holds frames only once";
      EXPECT_FALSE(slow->IsDone());
    } else {
      // Finishes the quick requests so that none is left over for the next round.
      ASSERT_TRUE(RunUntilDone(text) && RunUntilDone(missing));
    }
    // A slow request left running would still be active in the round that measures the hold.
    slow->Abort();
  }
}

TEST_F(WebRequestTest, RoutineAwaitsTheRequest) {
  bool done = false;
  auto r = WebRequest::Get(server_.Url("/dribble"));
  engine::GameObject::Create("Fetcher")->AddComponent<Fetcher>(r, &done);
  ASSERT_TRUE(StepUntil([&] {
    // The request may end some frames before the routine resumes, but never the other way round.
    // EXPECT is used because a fatal ASSERT returns void and would not compile in a lambda that
    // returns bool.
    if (!r->IsDone()) {
      EXPECT_FALSE(done) << "resumed before the request ended";
    }
    return done;
  }));
  EXPECT_EQ(r->result(), Result::Success);
  EXPECT_EQ(r->downloadedBytes(), 4 * 8192);
}

}  // namespace
