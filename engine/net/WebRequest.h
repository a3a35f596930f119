#pragma once
// Web requests over libcurl's multi interface: form posts, GETs into memory and
// downloads to a file. A request starts when it is created and is advanced by the
// WebSystem once per frame on the main thread; no call here ever blocks a frame.
//
//   auto request = WebRequest::Post(url, {{"id", id}, {"score", "12"}});
//   co_await *request;  // in a routine; keep the request in a named local
//   if (request->result() == WebRequest::Result::Success) Use(request->text());
//
// The system keeps a running request alive until it ends, so a request whose last
// owner lets go still completes; Abort() ends it early. Every request has safe limits
// (timeouts, a low-speed abort, a reply size cap, few redirects, http/https only),
// adjustable through WebRequestDef.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"

namespace engine {

class WebSystem;

// Limits of one request. The unset optionals take a default that depends on the kind
// of request (see the constants of WebRequest).
struct WebRequestDef {
  double connectTimeoutSeconds = 10;
  // The whole transfer, redirects included: 30 s for Get/Post, 300 s for Download.
  std::optional<double> timeoutSeconds;
  // Abort when fewer than lowSpeedBytesPerSecond arrive for lowSpeedSeconds (whole
  // seconds, curl's unit) in a row; 0 in either turns the check off.
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedSeconds = 15;
  // Largest reply body accepted: 8 MiB in memory, 64 MiB for a download. Checked
  // against Content-Length and again on every received block, so chunked replies
  // are capped too.
  std::optional<std::int64_t> maxReplyBytes;
  int maxRedirects = 3;
};

class WebRequest final : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
  enum class Kind { Get, Post, Download };
  // Form fields in the order they are sent.
  using Fields = std::vector<std::pair<std::string, std::string>>;

  static constexpr double kDefaultTimeoutSeconds = 30;
  static constexpr double kDefaultDownloadTimeoutSeconds = 300;
  static constexpr std::int64_t kDefaultMaxReplyBytes = std::int64_t(8) << 20;
  static constexpr std::int64_t kDefaultMaxDownloadBytes = std::int64_t(64) << 20;

  // [SECTION] Starting requests (on the current engine's WebSystem)

  // POST of the fields as application/x-www-form-urlencoded, in the given order.
  static std::shared_ptr<WebRequest> Post(const std::string& url, const Fields& fields, const WebRequestDef& def = {});
  // GET into memory (text()).
  static std::shared_ptr<WebRequest> Get(const std::string& url, const WebRequestDef& def = {});
  // GET into filePath. The body goes to a temporary file in the same folder that is
  // renamed over filePath only on success: a failed download leaves filePath as it was.
  static std::shared_ptr<WebRequest> Download(const std::string& url, const std::filesystem::path& filePath,
                                              const WebRequestDef& def = {});

  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // [SECTION] State
  bool IsDone() const override { return result_ != Result::InProgress; }
  // Share of the body received when its length is known (else 0), below 1 while the
  // request runs; 1 once done.
  float Progress() const override;
  Result result() const { return result_; }
  // Empty on success; curl's text for transport errors, the status line (e.g.
  // "HTTP/1.1 500 Internal Server Error") for HTTP error statuses.
  const std::string& error() const { return error_; }
  // The final HTTP status; 0 when no reply arrived.
  long responseCode() const { return responseCode_; }
  // The reply body (for a download only the body of an error status).
  const std::string& text() const { return text_; }
  // Body bytes received so far (of the final reply).
  std::int64_t downloadedBytes() const { return downloadedBytes_; }
  const std::string& url() const { return url_; }
  Kind kind() const { return kind_; }
  const std::filesystem::path& filePath() const { return filePath_; }

  // Ends a running request at once with a ConnectionError "Request aborted"; nothing
  // when it is already done.
  void Abort();

 private:
  friend class WebSystem;
  struct Transfer;  // the curl handle, callbacks' state and the download's temporary file

  WebRequest(Kind kind, std::string url, std::filesystem::path filePath);
  static std::shared_ptr<WebRequest> Start(std::shared_ptr<WebRequest> request, const WebRequestDef& def,
                                           const Fields* fields);
  // Ends the request: takes it off the multi handle, settles the download file and
  // lets the system drop it (which may release the last reference to this request).
  void Finish(Result result, std::string error);
  void Complete(int curlCode);  // a transfer the multi handle reported done

  Kind kind_;
  std::string url_;
  std::filesystem::path filePath_;
  Result result_ = Result::InProgress;
  std::string error_;
  long responseCode_ = 0;
  std::string text_;
  std::int64_t downloadedBytes_ = 0;
  WebSystem* system_ = nullptr;  // while running
  double holdLeftSeconds_ = 0;   // real time frames may still wait for it (set when it starts)
  std::unique_ptr<Transfer> transfer_;
};

// Drives the running requests: one curl_multi_perform (or, when frames wait for replies,
// as many as the requests in flight take) and a drain of finished transfers per frame.
// Destroying it (with the engine) aborts what still runs.
class WebSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Web;
  WebSystem();
  ~WebSystem() override;
  WebSystem(const WebSystem&) = delete;
  WebSystem& operator=(const WebSystem&) = delete;

  void BeginFrame() override;
  int ActiveCount() const { return int(active_.size()); }

  // On the virtual clock a frame takes microseconds, so a reply that takes a millisecond
  // of real time comes many game seconds after its request, and sooner or later from run
  // to run. With this set (the game's headless runs), a frame first waits for the
  // requests in flight to end, each for at most kFrameHoldSeconds of real time over its
  // life: a reply quicker than that reaches the frame after its request's in every run,
  // and a request that hangs or trickles holds the game up once, briefly, and then runs
  // while the game plays on. Off by default: frames never wait.
  static constexpr double kFrameHoldSeconds = 0.25;
  void SetFramesWaitForReplies(bool wait) { framesWaitForReplies_ = wait; }

 private:
  friend class WebRequest;
  bool Add(const std::shared_ptr<WebRequest>& request);  // false: the multi handle refused it
  void Forget(const WebRequest* request);                // drops the system's reference

  void* multi_ = nullptr;  // CURLM*
  std::vector<std::shared_ptr<WebRequest>> active_;
  bool framesWaitForReplies_ = false;
};

}  // namespace engine
