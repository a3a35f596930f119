#pragma once
// VoiceMixer: the software mixer behind real audio devices. It holds the voices and
// mixes them into interleaved stereo float frames at the output rate, resampling
// each clip linearly. It has no lock of its own: a device calls Mix from its audio
// thread and every other operation from the main thread, all under the device's lock.
//
// To keep the output free of clicks, gain changes, pauses and stops ramp over a few
// milliseconds instead of jumping; a stopped voice fades out and then ends. Mix never
// allocates or frees memory (clips are released in Collect, on the main thread). A
// streamed clip is read through a stream of the voice's own into a window of a few
// thousand frames, opened on the main thread (in Start, or in Collect once the clip is
// ready).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class VoiceMixer {
 public:
  static constexpr int kOutputChannels = 2;
  // Beyond this many voices the oldest one-shot (else the oldest voice) is cut to make room.
  static constexpr int kMaxVoices = 64;
  // Length of gain ramps.
  static constexpr double kRampSeconds = 0.005;
  // Frames of a streamed clip a voice reads ahead at a time.
  static constexpr int kStreamWindowFrames = 2048;

  explicit VoiceMixer(int outputRate);
  int outputRate() const { return outputRate_; }

  // [SECTION] Main thread (under the device's lock)
  VoiceId Start(const VoiceDef& def);
  void Stop(VoiceId id);
  void SetGain(VoiceId id, float gain);
  void SetPaused(VoiceId id, bool paused);
  void SetLoop(VoiceId id, bool loop);
  void Seek(VoiceId id, double seconds);
  // False once the voice has ended, was stopped or is unknown.
  bool Status(VoiceId id, VoiceStatus& status) const;
  // Frees the voices that have ended.
  void Collect();
  // Voices not yet collected (ended ones included).
  int VoiceCount() const { return int(voices_.size()); }

  // [SECTION] Audio thread (under the device's lock)
  // Writes `frames` stereo frames to `out` (2 x frames floats), overwriting it.
  void Mix(float* out, int frames);

 private:
  struct Voice {
    VoiceId id = 0;
    AudioClipPtr clip;
    double position = 0;   // in clip frames
    double step = 1;       // clip frames per output frame
    float gain = 1;        // target gain
    float applied = 1;     // gain reached by the ramp
    bool loop = false;
    bool paused = false;
    bool stopping = false;  // fading out, ends when silent
    bool ended = false;
    bool oneShot = false;
    // A streamed clip's: its stream and the frames [windowStart, windowStart +
    // windowFrames) read from it, and the clip's first frame for a loop's seam.
    std::unique_ptr<AudioClip::Stream> stream;
    std::vector<std::int16_t> window;
    std::int64_t windowStart = 0;
    std::int64_t windowFrames = 0;
    std::array<std::int16_t, AudioClip::kMaxChannels> head{};
    bool haveHead = false;
  };
  Voice* Find(VoiceId id);
  // The frame `i` of a streamed voice's clip, reading on when it is past the window.
  const std::int16_t* StreamFrame(Voice& v, std::int64_t i, std::int64_t length, int channels);
  const Voice* Find(VoiceId id) const;
  void MixVoice(Voice& v, float* out, int frames);

  int outputRate_;
  int rampFrames_;
  VoiceId nextId_ = 1;
  std::vector<Voice> voices_;  // start order
};

}  // namespace engine
