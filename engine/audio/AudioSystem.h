#pragma once
// AudioSystem: the engine system that owns the audio device, the default mixer and
// the clip registry, and brings every AudioSource up to date once per frame.
//
// In BeginFrame it hands the device the frame's real seconds (Time::unscaledDeltaTime)
// and then reads back where every voice is and which have ended, so game code sees
// positions and isPlaying as of the start of its frame. Everything runs on the main
// thread; a device that mixes on another thread (the SDL device) only shares a
// snapshot with it.
//
// The device is the null device until a window build calls UseDevice with a real one
// (see engine/audio/sdl/SdlAudioDevice.h); switching moves every playing sound over at
// its current position.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSource;

class AudioSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Audio;
  AudioSystem();
  ~AudioSystem() override;

  // The current engine's audio system, added on first use.
  static AudioSystem& Get() { return CurrentSystem<AudioSystem>(); }

  // [SECTION] Device
  // Uses this device from now on (null: a new NullAudioDevice). Sounds that play move
  // over to it at their current position.
  void UseDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& Device() { return *device_; }
  // The device when it is the null device, else null (for tests).
  NullAudioDevice* nullDevice() { return dynamic_cast<NullAudioDevice*>(device_.get()); }

  // [SECTION] Mixer
  // The standard mixer ("Master", "Music", "SFX"; "MasterVolume", "MusicVolume",
  // "SFXVolume") that sources without a group play through.
  const AudioMixerPtr& DefaultMixer() const { return mixer_; }
  // Hands every playing sound its gain again; AudioMixer::SetFloat calls this.
  void RefreshGains();

  // [SECTION] Clips (AudioClip::Load and AudioClip::Register)
  AudioClipPtr LoadClip(std::string_view pathOrResource);
  void RegisterClip(std::string path, AudioClipPtr clip);

  void BeginFrame() override;

 private:
  friend class AudioSource;
  void Attach(AudioSource* source);
  void Detach(AudioSource* source);

  std::unique_ptr<AudioDevice> device_;
  AudioMixerPtr mixer_;
  std::vector<AudioSource*> sources_;  // created and not destroyed; each detaches itself
  std::map<std::string, AudioClipPtr, std::less<>> registered_;
  std::map<std::string, AudioClipPtr, std::less<>> loaded_;  // null: it failed (logged once)
};

}  // namespace engine
