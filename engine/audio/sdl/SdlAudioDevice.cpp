#include "engine/audio/sdl/SdlAudioDevice.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/sdl/SdlLibrary.h"
#include "engine/core/Log.h"

namespace engine {

// [SECTION] ALSA's messages

namespace {

// ALSA reports through one handler for the whole process, set in the libasound SDL
// loads (found here by name, not linked). While an output is being opened, ALSA's messages are
// dropped: on a machine without a sound card ALSA prints a page of configuration errors
// for what is one fact, which SDL's error (in the one warning) already states. At any
// other time they go to stderr as ALSA itself prints them.
std::mutex g_alsaMutex;
bool g_alsaQuiet = false;
decltype(&::snd_strerror) g_alsaError = nullptr;

void OnAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  std::lock_guard lock(g_alsaMutex);
  if (g_alsaQuiet) return;
  std::fprintf(stderr, "ALSA lib %s:%d:(%s) ", file, line, function);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  if (err != 0 && g_alsaError) std::fprintf(stderr, ": %s", g_alsaError(err));
  std::fputc('\n', stderr);
}

// Keeps ALSA quiet while it lives.
class QuietAlsa {
 public:
  QuietAlsa() {
    static std::once_flag installed;
    std::call_once(installed, [] {
      // The libasound SDL links (loaded with SDL, before this); none, none to quiet.
      void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
      if (!alsa) return;
      auto setHandler = reinterpret_cast<decltype(&::snd_lib_error_set_handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
      g_alsaError = reinterpret_cast<decltype(&::snd_strerror)>(dlsym(alsa, "snd_strerror"));
      if (setHandler && g_alsaError) setHandler(&OnAlsaMessage);
    });
    std::lock_guard lock(g_alsaMutex);
    g_alsaQuiet = true;
  }
  ~QuietAlsa() {
    std::lock_guard lock(g_alsaMutex);
    g_alsaQuiet = false;
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;
};

}  // namespace

// [SECTION] Opening and closing

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioDeviceDef& def, std::string& error) {
  std::string whyNot;
  if (!LoadSdl(&whyNot)) {
    error = "SDL cannot be used: " + whyNot;
    return nullptr;
  }
  const QuietAlsa quiet;
  // Reference-counted by SDL: the window's own SDL_Init is unaffected.
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio could not start: ") + Sdl().SDL_GetError();
    return nullptr;
  }
  const int rate = std::clamp(def.sampleRate, 8000, 192000);
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(0, rate, "sdl"));
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = VoiceMixer::kOutputChannels;
  want.samples = Uint16(std::clamp(def.bufferFrames, 64, 8192));
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants, so the callback
  // always gets stereo float at the requested rate.
  const char* requested = def.deviceName.empty() ? nullptr : def.deviceName.c_str();
  SDL_AudioDeviceID id = Sdl().SDL_OpenAudioDevice(requested, 0, &want, &have, 0);
  if (id == 0) {
    error = std::string("SDL could not open an audio output: ") + Sdl().SDL_GetError();
    device.reset();  // never opened: its destructor closes nothing
    return nullptr;
  }
  device->deviceId_ = id;
  const char* driver = Sdl().SDL_GetCurrentAudioDriver();
  device->name_ = std::string("sdl (") + (driver ? driver : "unknown driver") + ")";
  Sdl().SDL_PauseAudioDevice(id, 0);  // devices open paused; the callback starts now
  return device;
}

SdlAudioDevice::SdlAudioDevice(std::uint32_t deviceId, int sampleRate, std::string name)
    : deviceId_(deviceId), sampleRate_(sampleRate), name_(std::move(name)), mixer_(sampleRate) {}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for a running callback to return; after it none runs again.
  if (deviceId_ != 0) Sdl().SDL_CloseAudioDevice(deviceId_);
  Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioDevice> CreateSdlAudioDevice(const SdlAudioDeviceDef& def) {
  std::string error;
  if (auto device = SdlAudioDevice::Open(def, error)) return device;
  Log::Warning("Audio: " + error + "; sound is off (null audio device)");
  return std::make_unique<NullAudioDevice>();
}

// [SECTION] Audio thread

void SdlAudioDevice::Callback(void* user, std::uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  float* out = reinterpret_cast<float*>(stream);
  const int frames = length / int(sizeof(float) * VoiceMixer::kOutputChannels);
  {
    std::lock_guard lock(self->mutex_);
    self->mixer_.Mix(out, frames);
  }
  float peak = self->peak_.load(std::memory_order_relaxed);
  for (int i = 0; i < frames * VoiceMixer::kOutputChannels; ++i) peak = std::max(peak, std::fabs(out[i]));
  self->peak_.store(peak, std::memory_order_relaxed);
  self->mixedFrames_.fetch_add(frames, std::memory_order_relaxed);
}

// [SECTION] Main thread

VoiceId SdlAudioDevice::StartVoice(const VoiceDef& def) {
  if (!def.clip) return 0;
  VoiceId id;
  {
    std::lock_guard lock(mutex_);
    id = mixer_.Start(def);
  }
  if (id != 0) snapshot_[id] = VoiceStatus{std::clamp(def.startSeconds, 0.0, def.clip->length()), def.paused};
  return id;
}

void SdlAudioDevice::StopVoice(VoiceId id) {
  if (snapshot_.erase(id) == 0) return;
  std::lock_guard lock(mutex_);
  mixer_.Stop(id);
}

void SdlAudioDevice::SetVoiceGain(VoiceId id, float gain) {
  if (!snapshot_.contains(id)) return;
  std::lock_guard lock(mutex_);
  mixer_.SetGain(id, gain);
}

void SdlAudioDevice::SetVoicePaused(VoiceId id, bool paused) {
  auto it = snapshot_.find(id);
  if (it == snapshot_.end()) return;
  it->second.paused = paused;
  std::lock_guard lock(mutex_);
  mixer_.SetPaused(id, paused);
}

void SdlAudioDevice::SetVoiceLoop(VoiceId id, bool loop) {
  if (!snapshot_.contains(id)) return;
  std::lock_guard lock(mutex_);
  mixer_.SetLoop(id, loop);
}

void SdlAudioDevice::SeekVoice(VoiceId id, double seconds) {
  auto it = snapshot_.find(id);
  if (it == snapshot_.end()) return;
  std::lock_guard lock(mutex_);
  mixer_.Seek(id, seconds);
  VoiceStatus s;
  if (mixer_.Status(id, s)) it->second = s;
}

void SdlAudioDevice::Update(double /*realSeconds*/) {
  // The audio thread keeps the time; copy how far it got and free what ended.
  std::lock_guard lock(mutex_);
  for (auto it = snapshot_.begin(); it != snapshot_.end();)
    it = mixer_.Status(it->first, it->second) ? std::next(it) : snapshot_.erase(it);
  mixer_.Collect();
}

bool SdlAudioDevice::GetVoiceStatus(VoiceId id, VoiceStatus& status) const {
  auto it = snapshot_.find(id);
  if (it == snapshot_.end()) return false;
  status = it->second;
  return true;
}

}  // namespace engine
