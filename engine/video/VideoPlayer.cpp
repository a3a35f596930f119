#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoStream.h"
#include "engine/video/VideoSystem.h"

namespace engine {

namespace {

// A frame's end is reached when the clock is this close to it (float frame steps).
constexpr double kEndSlack = 1e-4;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The file a source address names: a plain path, or a file:// address (percent escapes
// decoded, "localhost" or no host). Other addresses are refused: only files play.
Result<std::filesystem::path> FileOfAddress(const std::string& address) {
  auto refused = [&](const std::string& why) { return Error{"Video '" + Excerpt(address, 200) + "': " + why, {}}; };
  if (address.empty()) return refused("no source address");
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos) return std::filesystem::path(address);
  std::string name = address.substr(0, scheme);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (name != "file") return refused("only files can be played, not " + name + " addresses");
  std::string rest = address.substr(scheme + 3);
  if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return refused("a file address names a file on this device (file:///path)");
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      const int hi = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1, lo = hi >= 0 ? HexDigit(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0) return refused("a broken percent escape");
      if (hi == 0 && lo == 0) return refused("a file name cannot hold a zero byte");
      path += char(hi * 16 + lo);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return std::filesystem::path(path);
}

}  // namespace

struct VideoPlayer::State {
  std::unique_ptr<VideoStream> stream;  // open from Prepare until closed
  std::string openedUrl;                // the address the stream was opened from
  bool attached = false;                // the video system drives it (while enabled)
  bool prepareRequested = false;        // open `url` in the next pass
  bool prepared = false;                // the stream is open and its first frame shown
  bool playRequested = false;           // play once prepared
  bool playing = false;
  bool ended = false;                   // stood still at the end (not looping)
  bool rewindRequested = false;         // back to the first frame in the next pass
  bool raisePrepared = false;           // prepared again without reopening
  bool warnedRenderTarget = false;
  long startedFrame = -1;  // the frame Play was called in does not advance the video
  double clock = 0;        // seconds of the video shown
  double length = 0;
  double shownEnd = 0;     // where the frame shown ends
  std::vector<std::uint8_t> discarded;  // frames taken for a target that cannot show them

  void Close() {
    stream.reset();
    openedUrl.clear();
    prepareRequested = prepared = playRequested = playing = ended = rewindRequested = raisePrepared = false;
    clock = length = shownEnd = 0;
  }
};

// [SECTION] VideoPlayer

VideoPlayer::VideoPlayer() : state_(std::make_unique<State>()) {}

VideoPlayer::~VideoPlayer() {
  // OnDisable detaches; this covers a player freed without it (never expected).
  if (state_->attached)
    if (VideoSystem* system = VideoSystem::Find()) system->Detach(this);
}

void VideoPlayer::OnEnable() {
  VideoSystem::Get().Attach(this);
  state_->attached = true;
  if (playOnAwake && !state_->playing) Play();
}

void VideoPlayer::OnDisable() {
  // A disabled player stands still where it is; enabling it again carries on.
  if (VideoSystem* system = VideoSystem::Find()) system->Detach(this);
  state_->attached = false;
}

void VideoPlayer::OnDestroy() { state_->Close(); }

void VideoPlayer::Prepare() {
  State& s = *state_;
  if (s.stream && s.openedUrl == url) {
    // Already open: those waiting for the preparation hear of it in the next pass.
    s.raisePrepared = true;
    return;
  }
  const bool wantedPlay = s.playRequested;
  s.Close();
  s.playRequested = wantedPlay;
  s.prepareRequested = true;
}

void VideoPlayer::Play() {
  State& s = *state_;
  if (!s.stream || s.openedUrl != url) {
    Prepare();
    s.playRequested = true;
    return;
  }
  if (s.ended) {
    s.rewindRequested = true;  // a video that ended plays again from its start
    s.ended = false;
  }
  if (!s.playing) s.startedFrame = Time::frameCount;
  s.playing = true;
}

void VideoPlayer::Pause() {
  state_->playing = false;
  state_->playRequested = false;
}

void VideoPlayer::Stop() {
  State& s = *state_;
  s.playing = s.playRequested = s.ended = false;
  if (!s.stream) return;
  s.rewindRequested = true;
  s.clock = 0;
}

bool VideoPlayer::isPrepared() const { return state_->prepared; }
bool VideoPlayer::isPlaying() const { return state_->playing; }
double VideoPlayer::time() const { return state_->clock; }
double VideoPlayer::length() const { return state_->length; }
int VideoPlayer::width() const { return state_->prepared ? state_->stream->info().width : 0; }
int VideoPlayer::height() const { return state_->prepared ? state_->stream->info().height : 0; }

void VideoPlayer::ReleaseTarget() {
  state_->Close();
  if (targetTexture) targetTexture->Release();
}

// [SECTION] VideoSystem

void VideoSystem::Attach(VideoPlayer* player) {
  if (std::find(players_.begin(), players_.end(), player) == players_.end()) players_.push_back(player);
}

void VideoSystem::Detach(VideoPlayer* player) { std::erase(players_, player); }

void VideoSystem::Animate(float gameDelta) {
  // Nothing here calls game code, so the list holds still while it is walked; the
  // events wait until every player has been driven.
  for (VideoPlayer* player : players_) Drive(*player, gameDelta);
  for (std::size_t i = 0; i < raised_.size(); ++i) {
    // A handler may destroy another player whose events are still to come.
    VideoPlayer* p = raised_[i].player.Get();
    if (!p) continue;
    switch (raised_[i].what) {
      case Raise::Prepared: p->prepareCompleted.Invoke(p); break;
      case Raise::LoopPoint: p->loopPointReached.Invoke(p); break;
      case Raise::Error: p->errorReceived.Invoke(p, raised_[i].message); break;
    }
  }
  raised_.clear();
}

void VideoSystem::Drive(VideoPlayer& player, float gameDelta) {
  VideoPlayer::State& s = *player.state_;
  // On the virtual clock a frame waits for the decoder thread, so that every run shows
  // the same frames; in real time it takes what is ready and never waits.
  const bool wait = Engine::Current().Def().virtualClock;
  auto fail = [&](const Error& error) {
    s.Close();
    raised_.push_back({&player, Raise::Error, error.message});
  };
  // Takes the frames due at the clock into the target texture (made at the video's size
  // when there is none); true when one was taken.
  auto show = [&] {
    const int width = s.stream->frameWidth(), height = s.stream->frameHeight();
    if (!player.targetTexture) player.targetTexture = Texture::Create(width, height);
    Texture& target = *player.targetTexture;
    if (target.isRenderTarget() && !s.warnedRenderTarget) {
      Log::Warning("VideoPlayer on '" + player.name() +
                   "': the target texture is a GPU render target; frames go into textures with CPU pixels");
      s.warnedRenderTarget = true;
    }
    const bool canShow = !target.isRenderTarget() && target.format() == TextureFormat::RGBA8;
    if (canShow && (target.width() != width || target.height() != height)) target.Resize(width, height);
    double start = 0;
    if (!s.stream->TakeDue(s.clock, wait, canShow ? target.pixels() : s.discarded, start, s.shownEnd)) return false;
    if (canShow) target.MarkChanged();
    return true;
  };

  if (s.prepareRequested) {
    s.prepareRequested = false;
    Result<std::filesystem::path> file = FileOfAddress(player.url);
    if (!file) return fail(file.error());
    s.stream = std::make_unique<VideoStream>(*file, std::max(0, player.shownWidth), std::max(0, player.shownHeight));
    s.openedUrl = player.url;
  }
  if (!s.stream) return;
  if (!s.prepared) {
    // Opening, on the decoder thread: prepared once the first frame is shown.
    if (!s.stream->Opened(wait)) return;
    if (std::optional<Error> failed = s.stream->failure()) return fail(*failed);
    s.clock = 0;
    if (!show()) {
      if (std::optional<Error> failed = s.stream->failure()) return fail(*failed);
      return;
    }
    s.prepared = true;
    s.length = s.stream->info().length;
    s.raisePrepared = false;  // a Prepare while it opened is answered by this one event
    raised_.push_back({&player, Raise::Prepared, {}});
    if (s.playRequested) {
      s.playRequested = false;
      s.playing = true;
      s.startedFrame = Time::frameCount;  // starts at its first frame, from the next frame on
    }
    return;
  }
  if (s.raisePrepared) {
    s.raisePrepared = false;
    raised_.push_back({&player, Raise::Prepared, {}});
  }
  if (s.rewindRequested) {
    s.rewindRequested = false;
    s.stream->Rewind();
    s.clock = 0;
  }
  if (s.playing && s.startedFrame != Time::frameCount)
    s.clock += player.useUnscaledTime ? double(Time::unscaledDeltaTime) : double(gameDelta);
  show();
  if (std::optional<Error> failed = s.stream->failure()) return fail(*failed);
  if (!s.playing || !s.stream->ended() || s.clock + kEndSlack < s.shownEnd) return;

  // The last frame has been shown for its whole length.
  if (s.length <= 0) s.length = s.shownEnd;
  raised_.push_back({&player, Raise::LoopPoint, {}});
  if (player.isLooping) {
    s.stream->Rewind();
    s.clock = 0;
    show();
  } else {
    s.clock = s.shownEnd;
    s.playing = false;
    s.ended = true;
  }
}

}  // namespace engine
