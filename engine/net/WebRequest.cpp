#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

namespace engine {

namespace {

// The body of an error status is kept for a download too, but only this much of it:
// it is there to be shown or logged, not to hold a large file in memory.
constexpr std::size_t kMaxDownloadErrorBody = 64 * 1024;

void GlobalInitOnce() {
  static std::once_flag once;
  // Not thread-safe in libcurl itself; once per process, before any handle exists.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long Milliseconds(double seconds) {
  if (!(seconds > 0)) return 1;  // 0 would mean "no limit" to curl
  return long(std::min(std::ceil(seconds * 1000.0), 1e9));
}

std::string OversizeText(std::int64_t limit) {
  return "The reply is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::string SystemErrorText(const std::string& what, const std::filesystem::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

}  // namespace

// [SECTION] Transfer: what lives only while the request runs

struct WebRequest::Transfer {
  explicit Transfer(WebRequest* o) : owner(o) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    DiscardFile();
  }

  WebRequest* owner;
  CURL* easy = nullptr;
  bool inMulti = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string statusLine;  // of the latest reply ("HTTP/1.1 500 Internal Server Error")
  std::string failure;     // a data-processing failure found by the write callback
  std::int64_t maxBytes = 0;
  // Download only: the temporary file beside the target.
  std::FILE* file = nullptr;
  std::filesystem::path tempPath;

  bool OpenTempFile(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Built by appending: g++ 12 reports a false -Wrestrict on "." + string at -O3.
    std::string name = ".";
    name += target.filename().string();
    name += ".part-XXXXXX";
    std::string pattern = (folder / name).string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
      failure = SystemErrorText("Cannot create a temporary file in", folder, errno);
      return false;
    }
    tempPath = pattern;
    file = fdopen(fd, "wb");
    if (!file) {
      failure = SystemErrorText("Cannot open", tempPath, errno);
      close(fd);
      DiscardFile();
      return false;
    }
    return true;
  }

  void DiscardFile() {
    if (file) std::fclose(file);
    file = nullptr;
    if (!tempPath.empty()) {
      std::error_code ec;
      std::filesystem::remove(tempPath, ec);
      tempPath.clear();
    }
  }

  // Crash-safe replace: flush and sync the temporary file, rename it over the target,
  // sync the folder. Empty on success, else the reason.
  std::string CommitFile(const std::filesystem::path& target) {
    std::FILE* f = std::exchange(file, nullptr);
    bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      DiscardFile();
      return SystemErrorText("Cannot write", target, err);
    }
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
      err = errno;
      DiscardFile();
      return SystemErrorText("Cannot replace", target, err);
    }
    tempPath.clear();
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return {};
  }

  long CurrentResponseCode() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // Runs inside curl_multi_perform, so on the main thread, between frames' game code.
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    WebRequest& r = *t->owner;
    const size_t n = size * count;
    // Checked here and not only through CURLOPT_MAXFILESIZE: curl does not apply that
    // to replies without a Content-Length (chunked).
    if (r.downloadedBytes_ + std::int64_t(n) > t->maxBytes) {
      t->failure = OversizeText(t->maxBytes);
      return 0;  // CURLE_WRITE_ERROR
    }
    if (t->file && t->CurrentResponseCode() < 400) {
      if (std::fwrite(data, 1, n, t->file) != n) {
        t->failure = SystemErrorText("Cannot write", t->tempPath, errno);
        return 0;
      }
    } else if (!t->file) {
      r.text_.append(data, n);
    } else if (r.text_.size() < kMaxDownloadErrorBody) {
      r.text_.append(data, std::min(n, kMaxDownloadErrorBody - r.text_.size()));
    }
    r.downloadedBytes_ += std::int64_t(n);
    return n;
  }

  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Every reply (a redirect, 100 Continue, the final one) starts with its status line.
    if (line.starts_with("HTTP/")) t->statusLine.assign(line);
    return n;
  }
};

// [SECTION] WebRequest

WebRequest::WebRequest(Kind kind, std::string url, std::filesystem::path filePath)
    : kind_(kind), url_(std::move(url)), filePath_(std::move(filePath)) {}

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, const Fields& fields, const WebRequestDef& def) {
  return Start(std::shared_ptr<WebRequest>(new WebRequest(Kind::Post, url, {})), def, &fields);
}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, const WebRequestDef& def) {
  return Start(std::shared_ptr<WebRequest>(new WebRequest(Kind::Get, url, {})), def, nullptr);
}

std::shared_ptr<WebRequest> WebRequest::Download(const std::string& url, const std::filesystem::path& filePath,
                                                 const WebRequestDef& def) {
  return Start(std::shared_ptr<WebRequest>(new WebRequest(Kind::Download, url, filePath)), def, nullptr);
}

std::shared_ptr<WebRequest> WebRequest::Start(std::shared_ptr<WebRequest> request, const WebRequestDef& def,
                                              const Fields* fields) {
  WebRequest& r = *request;
  if (!Engine::HasCurrent()) {
    r.Finish(Result::ConnectionError, "No engine is running");
    return request;
  }
  WebSystem& system = Engine::Current().GetOrAddSystem<WebSystem>();

  r.transfer_ = std::make_unique<Transfer>(&r);
  Transfer& t = *r.transfer_;
  t.easy = curl_easy_init();
  if (!t.easy) {
    r.Finish(Result::ConnectionError, "Cannot create a transfer");
    return request;
  }
  const bool download = r.kind_ == Kind::Download;
  t.maxBytes = def.maxReplyBytes.value_or(download ? kDefaultMaxDownloadBytes : kDefaultMaxReplyBytes);
  const double timeout = def.timeoutSeconds.value_or(download ? kDefaultDownloadTimeoutSeconds : kDefaultTimeoutSeconds);

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(&r));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  // No SIGALRM-based resolver timeouts and no signals in a game process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(std::max(0, def.maxRedirects)));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(def.connectTimeoutSeconds));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(timeout));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, def.lowSpeedBytesPerSecond);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, def.lowSpeedSeconds);
  // Refuses a declared Content-Length beyond the cap before any body arrives.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<void*>(&t));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, static_cast<void*>(&t));

  if (fields) {
    std::string body;
    for (const auto& [name, value] : *fields) {
      char* n = curl_easy_escape(e, name.data(), int(name.size()));
      char* v = curl_easy_escape(e, value.data(), int(value.size()));
      if (!n || !v) {
        curl_free(n);
        curl_free(v);
        r.Finish(Result::DataProcessingError, "Cannot encode the form field " + name);
        return request;
      }
      if (!body.empty()) body += '&';
      body += n;
      body += '=';
      body += v;
      curl_free(n);
      curl_free(v);
    }
    // Copied by curl (the local body dies here); makes the request a POST with
    // Content-Type application/x-www-form-urlencoded.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }

  if (download && !t.OpenTempFile(r.filePath_)) {
    r.Finish(Result::DataProcessingError, t.failure);
    return request;
  }

  if (!system.Add(request)) {
    r.Finish(Result::ConnectionError, "Cannot start the transfer");
    return request;
  }
  t.inMulti = true;
  r.system_ = &system;
  return request;
}

float WebRequest::Progress() const {
  if (IsDone()) return 1.0f;
  if (!transfer_ || !transfer_->easy) return 0.0f;
  curl_off_t length = -1;
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0)
    return 0.0f;
  // 1 is kept for "done": the last byte can arrive a frame before the transfer ends.
  return std::clamp(float(double(downloadedBytes_) / double(length)), 0.0f, 0.999f);
}

void WebRequest::Abort() {
  if (IsDone()) return;
  // The system holds a reference while the request runs; Finish drops it.
  std::shared_ptr<WebRequest> self = shared_from_this();
  Finish(Result::ConnectionError, "Request aborted");
}

void WebRequest::Complete(int curlCode) {
  Transfer& t = *transfer_;
  responseCode_ = t.CurrentResponseCode();
  const auto code = CURLcode(curlCode);
  if (code == CURLE_OK) {
    if (responseCode_ >= 400) {
      std::string status = t.statusLine;
      if (status.find(std::to_string(responseCode_)) == std::string::npos)
        status = "HTTP " + std::to_string(responseCode_);
      Finish(Result::ProtocolError, std::move(status));
    } else {
      Finish(Result::Success, {});
    }
  } else if (!t.failure.empty()) {
    Finish(Result::DataProcessingError, t.failure);
  } else if (code == CURLE_FILESIZE_EXCEEDED) {
    Finish(Result::DataProcessingError, OversizeText(t.maxBytes));
  } else if (code == CURLE_WRITE_ERROR || code == CURLE_BAD_CONTENT_ENCODING) {
    Finish(Result::DataProcessingError, t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
  } else {
    Finish(Result::ConnectionError, t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
  }
}

void WebRequest::Finish(Result result, std::string error) {
  if (result_ != Result::InProgress) return;
  WebSystem* system = std::exchange(system_, nullptr);
  if (transfer_) {
    Transfer& t = *transfer_;
    if (t.inMulti && system) curl_multi_remove_handle(static_cast<CURLM*>(system->multi_), t.easy);
    t.inMulti = false;
    if (t.file) {
      if (result == Result::Success) {
        std::string failure = t.CommitFile(filePath_);
        if (!failure.empty()) {
          result = Result::DataProcessingError;
          error = std::move(failure);
        }
      } else {
        t.DiscardFile();
      }
    }
    transfer_.reset();
  }
  // A partial body of a broken transfer means nothing; an error status's body does.
  if (result != Result::Success && result != Result::ProtocolError) text_.clear();
  result_ = result;
  error_ = std::move(error);
  if (system) system->Forget(this);
}

// [SECTION] WebSystem

WebSystem::WebSystem() {
  GlobalInitOnce();
  multi_ = curl_multi_init();
}

WebSystem::~WebSystem() {
  // Requests that outlive the system read as done with an error.
  std::vector<std::shared_ptr<WebRequest>> running = std::move(active_);
  active_.clear();
  for (const auto& r : running) r->Finish(WebRequest::Result::ConnectionError, "Request aborted: the engine shut down");
  running.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

bool WebSystem::Add(const std::shared_ptr<WebRequest>& request) {
  if (!multi_) return false;
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), request->transfer_->easy) != CURLM_OK) return false;
  request->holdLeftSeconds_ = kFrameHoldSeconds;
  active_.push_back(request);
  return true;
}

void WebSystem::Forget(const WebRequest* request) {
  auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& r) { return r.get() == request; });
  if (it != active_.end()) active_.erase(it);
}

void WebSystem::BeginFrame() {
  if (active_.empty()) return;
  CURLM* multi = static_cast<CURLM*>(multi_);
  for (;;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;  // msg dies when the handle is removed
      void* priv = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
      auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& r) { return r.get() == priv; });
      if (it == active_.end()) continue;
      std::shared_ptr<WebRequest> request = *it;  // Complete drops the system's reference
      request->Complete(int(code));
    }
    if (!framesWaitForReplies_) return;
    // Wait while a request in flight may still hold frames; each one's time counts off
    // every request's share.
    double wait = 0;
    for (const auto& r : active_) wait = std::max(wait, r->holdLeftSeconds_);
    if (wait <= 0) return;
    const auto before = std::chrono::steady_clock::now();
    curl_multi_poll(multi, nullptr, 0, int(std::ceil(wait * 1000)), nullptr);  // wakes when a transfer can go on
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    for (const auto& r : active_) r->holdLeftSeconds_ = std::max(0.0, r->holdLeftSeconds_ - took);
  }
}

}  // namespace engine
