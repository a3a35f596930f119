#pragma once
// Audio clips: immutable PCM sound held in memory as interleaved signed 16-bit
// samples (the mixer reads them as floats in [-1, 1]: a sample s is s / 32768). Clips are shared (std::shared_ptr<const AudioClip>): a source
// and the audio device's mixing thread may hold the same clip, and a clip stays alive
// as long as anything still plays it.
//
//   auto shot = AudioClip::Load("Sounds/Gunshot");          // resource, .wav or .ogg
//   auto beep = AudioClip::FromSamples("Beep", 44100, 1, samples);
//   auto loop = AudioClip::Deferred("Loop", 44100, 1, frames, [] { return RenderLoop(); });
//   auto long = AudioClip::Streamed("Music", 44100, 1, frames, [] { return PrepareMusic(); });
//
// Decoding: WAV (PCM 8/16/24/32-bit integer, 32/64-bit float, also in
// WAVE_FORMAT_EXTENSIBLE) is parsed here; OGG Vorbis goes through libvorbisfile. The
// format is recognised by its leading bytes, not by the file name. Every failure is
// logged once as an error and returns null; bad files never crash.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  // Limits every clip must meet; decoders refuse data outside them.
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;
  static constexpr int kMaxChannels = 8;
  // Longest clip accepted, and most samples (all channels) in one clip: 30 minutes of
  // 48 kHz stereo, ~690 MB decoded. Anything beyond is a broken or hostile file.
  static constexpr double kMaxSeconds = 30 * 60;
  static constexpr std::int64_t kMaxTotalSamples = std::int64_t(48000) * 2 * 30 * 60;

  // [SECTION] Creating clips

  // PCM made in code: interleaved samples, frames = samples.size() / channels. Float
  // samples are clamped to [-1, 1], non-finite ones become 0, and each is rounded to the
  // nearest 16-bit step (1.0 to 32767 / 32768). Null (with an error
  // log) when the rate, channel count or sample count is unusable.
  static AudioClipPtr FromSamples(std::string name, int sampleRate, int channels, std::vector<float> samples);
  static AudioClipPtr FromSamples(std::string name, int sampleRate, int channels, std::span<const std::int16_t> samples);
  static AudioClipPtr FromSamples(std::string name, int sampleRate, int channels, const std::vector<std::int16_t>& samples) {
    return FromSamples(std::move(name), sampleRate, channels, std::span<const std::int16_t>(samples));
  }

  // A clip of a known shape whose samples are made later by `make` (for sound made in
  // code that takes long, which a start-up need not wait for): on the engine's background
  // sound thread once an output that mixes has started it (MakeDeferredInBackground), one
  // such clip after another in the order they were asked for, or on the first thread that
  // reads the samples (data(), Sample()) before that thread got to it, which then waits
  // for them. Without such an output (headless) nothing is made until it is read.
  // Everything but the samples is known at once. `make` runs
  // once, on another thread than the caller's: it must be self-contained (no engine
  // objects, no logging). Its clip gives the samples when it has this shape; otherwise
  // (null, another rate, channel count or length) the clip stays silent and
  // deferredError() says why. Null (with an error log) when the shape is unusable.
  static AudioClipPtr Deferred(std::string name, int sampleRate, int channels, std::int64_t frames,
                               std::function<AudioClipPtr()> make);
  // Reads a clip's samples in order as it plays; each stream keeps its own place.
  class Stream {
   public:
    virtual ~Stream() = default;
    // Writes the frames [first, first + count) as interleaved 16-bit samples to `out`
    // (0 <= first, first + count <= the clip's samples()). Reading on from where the last
    // read ended is cheap; a read anywhere else starts from the nearest place before it
    // that the stream can start from.
    virtual void Read(std::int64_t first, std::int64_t count, std::int16_t* out) = 0;
  };
  // What a streamed clip's streams read from: made once, then shared by every stream.
  class StreamSource {
   public:
    virtual ~StreamSource() = default;
    virtual std::unique_ptr<Stream> Open() const = 0;
  };
  // A clip of a known shape whose samples are made while it plays (for long sound made in
  // code, which would take megabytes held whole): `prepare` makes its stream source on the
  // background sound thread, in turn with the Deferred clips (or on the first thread that
  // needs it, which waits), as Deferred's `make` does; until then ready() is false. Its
  // streams must give exactly samples() frames of `channels`. A null source leaves the clip
  // silent (deferredError() says so). data() of a streamed clip makes all its samples once
  // and keeps them: players read it through OpenStream() instead.
  static AudioClipPtr Streamed(std::string name, int sampleRate, int channels, std::int64_t frames,
                               std::function<std::shared_ptr<const StreamSource>()> prepare);
  // Starts the background sound thread, which then makes the Deferred and Streamed clips
  // asked for so far and from now on. A mixer (VoiceMixer) calls it when it is made, so
  // the samples are ready before it reads them; idempotent.
  static void MakeDeferredInBackground();
  // A WAV or OGG file in memory; `name` names the clip and the log lines.
  static AudioClipPtr FromMemory(std::string name, const void* data, std::size_t size);
  // A WAV or OGG file on disk (no resource lookup, no cache, no engine needed).
  static AudioClipPtr LoadFile(const std::filesystem::path& path);
  // A clip by resource path, through the current engine's AudioSystem: a clip
  // registered under the path, else a clip loaded before under it, else the file
  // "<path>", "<path>.wav" or "<path>.ogg" in the resource folders, else `path` as a
  // file path. Loaded clips are cached under the path. Null (logged) when nothing fits.
  static AudioClipPtr Load(std::string_view pathOrResource);
  // Makes Load(path) return this clip (e.g. a synthesized one) on the current engine.
  static void Register(std::string path, AudioClipPtr clip);

  // [SECTION] Properties

  const std::string& name() const { return name_; }
  int frequency() const { return sampleRate_; }  // sample frames per second
  int channels() const { return channels_; }
  // Sample frames (one sample per channel each).
  std::int64_t samples() const { return frames_; }
  // Seconds of sound.
  double length() const { return double(frames_) / sampleRate_; }
  // Interleaved 16-bit samples, samples() * channels() of them (a deferred clip's wait
  // for them).
  const std::vector<std::int16_t>& data() const { return pending_ ? PendingSamples() : data_; }
  // The same samples as floats in [-1, 1] (a copy, for sound made from other clips).
  std::vector<float> Floats() const;
  static float ToFloat(std::int16_t s) { return float(s) * (1.0f / 32768.0f); }
  static std::int16_t FromFloat(float s);  // clamped, rounded to the nearest step
  // False while a deferred clip's samples are still being made; reading them never waits
  // once this is true. Any thread may ask.
  bool ready() const;
  // Why a deferred clip made stays silent (empty when it is not deferred, not made yet or
  // made as promised).
  std::string deferredError() const;
  // Whether the samples are made as the clip plays (Streamed) instead of held.
  bool streamed() const { return streamed_; }
  // A stream over this clip's samples, of any clip (a streamed one's waits for its source
  // like data() does; a held one's copies from data()).
  std::unique_ptr<Stream> OpenStream() const;
  // One sample of one channel; frame < samples(), channel < channels().
  float Sample(std::int64_t frame, int channel) const {
    assert(frame >= 0 && frame < frames_ && channel >= 0 && channel < channels_);
    return ToFloat(data()[std::size_t(frame) * channels_ + channel]);
  }

  struct Pending;  // a deferred clip's making (AudioClip.cpp)

 private:
  struct Private {};
  const std::vector<std::int16_t>& PendingSamples() const;
  // A clip of this format whose samples `pending` makes on the sound thread (Deferred and
  // Streamed), or null with the refusal logged when the format is wrong or nothing makes them.
  static AudioClipPtr Later(std::string name, int sampleRate, int channels, std::int64_t frames,
                            std::shared_ptr<Pending> pending, bool hasMaker);

 public:
  AudioClip(Private, std::string name, int sampleRate, int channels, std::vector<std::int16_t> data);

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::int64_t frames_;
  std::vector<std::int16_t> data_;
  std::shared_ptr<Pending> pending_;  // a deferred or streamed clip's making
  bool streamed_ = false;
};

// [SECTION] Decoders (used by AudioClip; exposed for tests and tools)

struct DecodedAudio {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

// Parses a RIFF/WAVE file. On failure returns false and says why in `error`.
bool DecodeWav(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error);
// Decodes an Ogg Vorbis file. On failure returns false and says why in `error`.
bool DecodeOgg(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error);

}  // namespace engine
