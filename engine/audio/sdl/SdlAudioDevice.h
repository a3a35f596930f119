#pragma once
// The SDL audio device: real sound through SDL2's audio output. The engine mixes the
// voices itself (VoiceMixer, stereo 32-bit float at the device rate) in SDL's audio
// callback on SDL's audio thread; the main thread's commands and the per-frame
// snapshot of positions take a short lock shared with that callback, and never wait
// for audio to be played.
//
// Supports everything AudioDevice offers, at most VoiceMixer::kMaxVoices voices at
// once (the oldest one-shot makes room). Does not do: spatial sound, more than two
// output channels, choosing or hot-switching output devices after opening, capture.
// With SDL_AUDIODRIVER=dummy it opens without a sound card and plays in real time.
//
//   AudioSystem::Get().UseDevice(CreateSdlAudioDevice());  // at boot of the window build
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/VoiceMixer.h"

namespace engine {

struct SdlAudioDeviceDef {
  int sampleRate = 48000;     // requested output rate; SDL converts if the hardware differs
  int bufferFrames = 1024;    // frames per callback (~21 ms at 48 kHz)
  std::string deviceName;     // empty: the system's default output
};

class SdlAudioDevice final : public AudioDevice {
 public:
  // Opens the output and starts it; null with the reason in `error` when SDL cannot.
  static std::unique_ptr<SdlAudioDevice> Open(const SdlAudioDeviceDef& def, std::string& error);
  ~SdlAudioDevice() override;

  std::string_view Name() const override { return name_; }
  VoiceId StartVoice(const VoiceDef& def) override;
  void StopVoice(VoiceId id) override;
  void SetVoiceGain(VoiceId id, float gain) override;
  void SetVoicePaused(VoiceId id, bool paused) override;
  void SetVoiceLoop(VoiceId id, bool loop) override;
  void SeekVoice(VoiceId id, double seconds) override;
  void Update(double realSeconds) override;
  bool GetVoiceStatus(VoiceId id, VoiceStatus& status) const override;

  int sampleRate() const { return sampleRate_; }
  // Frames the audio thread has mixed since opening.
  std::int64_t mixedFrames() const { return mixedFrames_.load(); }
  // The largest absolute sample the audio thread has written since opening.
  float peakLevel() const { return peak_.load(); }

 private:
  SdlAudioDevice(std::uint32_t deviceId, int sampleRate, std::string name);
  static void Callback(void* self, std::uint8_t* stream, int length);

  std::uint32_t deviceId_;
  int sampleRate_;
  std::string name_;
  mutable std::mutex mutex_;  // guards mixer_; held by the callback while it mixes
  VoiceMixer mixer_;
  // Main thread only: each voice's state as of the last Update or command.
  std::unordered_map<VoiceId, VoiceStatus> snapshot_;
  std::atomic<std::int64_t> mixedFrames_{0};
  std::atomic<float> peak_{0.0f};
};

// The SDL device, or (after one warning saying why) a NullAudioDevice when it cannot
// be opened, so the game runs silent rather than not at all.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice(const SdlAudioDeviceDef& def = {});

}  // namespace engine
