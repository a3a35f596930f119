#pragma once
// The audio device: where voices (one clip playing once or in a loop) are mixed and
// heard. AudioSystem drives it from the main thread only; a device that mixes on its
// own thread keeps that thread's state behind a lock and never makes the main thread
// wait for more than a short copy.
//
// Devices: NullAudioDevice (here; the default, headless, plays on the frame clock and
// records what plays for tests) and the SDL device in engine/audio/sdl (real sound).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {

// Names one voice on one device; 0 is no voice.
using VoiceId = std::uint64_t;

struct VoiceDef {
  AudioClipPtr clip;                 // required
  double startSeconds = 0;           // position in the clip to start from
  float gain = 1.0f;                 // effective linear gain (source x one-shot x group chain)
  bool loop = false;
  bool paused = false;
  // Who plays it, for devices that report it (the null device); never dereferenced
  // by a device thread.
  Ref<GameObject> owner;
  std::string groupName;             // the mixer group, "" for none
  bool oneShot = false;
};

struct VoiceStatus {
  double positionSeconds = 0;        // position in the clip (wrapped for loops)
  bool paused = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string_view Name() const = 0;
  // Starts a voice; 0 when it cannot play.
  virtual VoiceId StartVoice(const VoiceDef& def) = 0;
  // Unknown or ended ids are ignored by every command.
  virtual void StopVoice(VoiceId id) = 0;
  virtual void SetVoiceGain(VoiceId id, float gain) = 0;
  virtual void SetVoicePaused(VoiceId id, bool paused) = 0;
  virtual void SetVoiceLoop(VoiceId id, bool loop) = 0;
  virtual void SeekVoice(VoiceId id, double seconds) = 0;
  // Once per frame, on the main thread, with the frame's real seconds. The null device
  // advances its voices by that much; a device with its own mixing thread takes a
  // snapshot of how far that thread got instead.
  virtual void Update(double realSeconds) = 0;
  // The voice's state as of the last Update or command; false once it has ended
  // (a clip that is not looping plays to its end) or was stopped.
  virtual bool GetVoiceStatus(VoiceId id, VoiceStatus& status) const = 0;
};

}  // namespace engine
