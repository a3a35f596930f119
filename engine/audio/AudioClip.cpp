/*
 * Turns WAV and Ogg Vorbis bytes, or raw samples, into clips of interleaved 16-bit audio, and runs
 * clips whose sound is made later. Decoders fill a DecodedAudio with floats, CheckFormat bounds
 * rate, channels and length, and the floats are then converted to 16 bits. A deferred or streamed
 * clip declares its format up front and shares a Pending with the queue. Whoever calls
 * Pending::Resolve first, a reader or the background thread, makes the content once while others
 * wait. A release store to its done flag then publishes the result to ready().
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"

// The header's unused static callback tables would only warn.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace engine {

namespace {

// NaN has to be caught before the clamp: it compares false with both bounds, so std::clamp would
// hand it back unchanged. Infinities become silence too, not full scale.
float Sanitize(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

// The order matters: channels and rate are range-checked before they serve as divisors. On false,
// error holds the reason, phrased to follow "was refused: ".
bool CheckFormat(int sampleRate, int channels, std::int64_t frames, std::string& error) {
  if (channels < 1 || channels > AudioClip::kMaxChannels) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
    error = "unsupported sample rate " + std::to_string(sampleRate);
    return false;
  }
  if (frames <= 0) {
    error = "it has no samples";
    return false;
  }
  if (double(frames) / sampleRate > AudioClip::kMaxSeconds) {
    error = "it is longer than " + std::to_string(int(AudioClip::kMaxSeconds)) + " seconds";
    return false;
  }
  // Dividing the limit instead of multiplying frames by channels keeps a huge frame count from
  // overflowing.
  if (frames > AudioClip::kMaxTotalSamples / channels) {
    error = "it holds more than " + std::to_string(AudioClip::kMaxTotalSamples) + " samples";
    return false;
  }
  return true;
}

// [SECTION] WAV

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by every KSDATAFORMAT_SUBTYPE_* GUID; the first two bytes carry the format tag.
constexpr std::uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct WavFormat {
  std::uint16_t tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  // Bytes in one frame, that is one sample for each channel. ParseFmt accepts it only if it equals
  // channels * bits / 8 (2 channels of 16 bits give 4), so after success it is a nonzero divisor.
  int blockAlign = 0;
};

bool ParseFmt(const std::uint8_t* p, std::uint64_t size, WavFormat& f, std::string& error) {
  if (size < 16) {
    error = "the fmt chunk is shorter than 16 bytes";
    return false;
  }
  f.tag = U16(p);
  f.channels = U16(p + 2);
  std::uint32_t rate = U32(p + 4);
  // A rate above INT_MAX is pinned there instead of turning negative in the cast; CheckFormat
  // judges it later.
  f.sampleRate = rate > std::uint32_t(INT_MAX) ? INT_MAX : int(rate);
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (f.tag == kFormatExtensible) {
    if (size < 40) {
      error = "the extensible fmt chunk is shorter than 40 bytes";
      return false;
    }
    // The 16-byte sub-format GUID starts at byte 24, hence the minimum of 40. Its last 14 bytes
    // must match the shared tail before its first two are accepted as the real format tag.
    if (std::memcmp(p + 24 + 2, kSubtypeTail, sizeof kSubtypeTail) != 0) {
      error = "unknown extensible sub-format";
      return false;
    }
    f.tag = U16(p + 24);
  }
  bool bitsOk = (f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)) ||
                (f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64));
  // Tested ahead of bitsOk, which is also false for an unknown tag, so that the message names the
  // format and not the bit depth.
  if (f.tag != kFormatPcm && f.tag != kFormatFloat) {
    error = "unsupported sample format " + std::to_string(f.tag) + " (only PCM and IEEE float)";
    return false;
  }
  if (!bitsOk) {
    error = "unsupported " + std::to_string(f.bits) + "-bit samples";
    return false;
  }
  if (f.channels < 1 || f.channels > AudioClip::kMaxChannels) {
    error = "unsupported channel count " + std::to_string(f.channels);
    return false;
  }
  if (f.blockAlign != f.channels * (f.bits / 8)) {
    error = "block alignment " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
            " channels of " + std::to_string(f.bits) + " bits";
    return false;
  }
  return true;
}

// Reads one little-endian sample of bits / 8 bytes, which the caller must have available. Integer
// samples are divided by half their range, so 16-bit 16384 and 8-bit 192 both give 0.5. Float
// samples can hold anything, so they go through Sanitize.
float ReadSample(const std::uint8_t* p, const WavFormat& f) {
  if (f.tag == kFormatFloat) {
    if (f.bits == 32) {
      std::uint32_t u = U32(p);
      float v;
      std::memcpy(&v, &u, 4);
      return Sanitize(v);
    }
    std::uint64_t u = std::uint64_t(U32(p)) | (std::uint64_t(U32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return Sanitize(float(v));
  }
  switch (f.bits) {
    case 8: return (float(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return float(std::int16_t(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of a 32-bit word so that their sign bit lands in bit 31,
      // and the shift back down by 8 then extends it. FF FF FF becomes 0xFFFFFF00, which is -256,
      // and then -1.
      std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24);
      return float(v >> 8) / 8388608.0f;
    }
    default: return float(double(std::int32_t(U32(p))) / 2147483648.0);
  }
}

}  // namespace

// Walks the RIFF chunks until both "fmt " and "data" are found, in either order, and skips unknown
// ones. The output is written after the last check, so a failed call leaves it untouched.
bool DecodeWav(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error) {
  const std::uint64_t n = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (n < 12 || !Tag(b, "RIFF") || !Tag(b + 8, "WAVE")) {
    error = "it is not a RIFF/WAVE file";
    return false;
  }
  WavFormat fmt;
  bool haveFmt = false;
  const std::uint8_t* data = nullptr;
  std::uint64_t dataSize = 0;
  std::uint64_t at = 12;
  // The condition guarantees a full chunk header and keeps n - body from wrapping. Offsets are
  // 64-bit, so adding a 32-bit chunk size cannot overflow; a size past the end simply ends the
  // loop.
  while (at + 8 <= n) {
    const std::uint8_t* chunk = b + at;
    std::uint64_t size = U32(chunk + 4);
    std::uint64_t body = at + 8;
    std::uint64_t available = n - body;
    if (Tag(chunk, "fmt ")) {
      if (haveFmt) {
        error = "it has two fmt chunks";
        return false;
      }
      if (size > available) {
        error = "the fmt chunk runs past the end of the file";
        return false;
      }
      if (!ParseFmt(b + body, size, fmt, error)) return false;
      haveFmt = true;
    } else if (Tag(chunk, "data")) {
      if (data) {
        error = "it has two data chunks";
        return false;
      }
      data = b + body;
      // Writers that stream (or crash) leave a short or placeholder size: keep what is there.
      dataSize = std::min(size, available);
    }
    if (data && haveFmt) break;
    // For example, a chunk at 12 with size 5 has its body at 20, and the next chunk starts at 26,
    // not 25.
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  if (!haveFmt) {
    error = "it has no fmt chunk";
    return false;
  }
  if (!data) {
    error = "it has no data chunk";
    return false;
  }
  // The division drops an incomplete last frame: 10 bytes with a block alignment of 4 give 2
  // frames. The sample loop below therefore stays within dataSize.
  const std::int64_t frames = std::int64_t(dataSize / std::uint64_t(fmt.blockAlign));
  if (!CheckFormat(fmt.sampleRate, fmt.channels, frames, error)) return false;
  out.sampleRate = fmt.sampleRate;
  out.channels = fmt.channels;
  out.samples.resize(std::size_t(frames) * fmt.channels);
  const int bytesPerSample = fmt.bits / 8;
  const std::uint8_t* p = data;
  for (float& s : out.samples) {
    s = ReadSample(p, fmt);
    p += bytesPerSample;
  }
  return true;
}

// [SECTION] OGG

namespace {

// libvorbisfile reads through these callbacks from the bytes in memory.
struct MemoryFile {
  const std::uint8_t* data;
  std::size_t size;
  // Kept within 0..size by both MemoryRead and MemorySeek, so size - pos cannot wrap.
  std::size_t pos;
};

// Follows fread: it copies whole items and returns their number, 0 at the end. With 10 bytes left,
// a request for 5 items of 4 bytes copies 2 and moves pos by 8.
std::size_t MemoryRead(void* ptr, std::size_t size, std::size_t count, void* source) {
  auto* f = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (f->size - f->pos) / size);
  std::memcpy(ptr, f->data + f->pos, items * size);
  f->pos += items * size;
  return items;
}

// A refused seek returns -1 and leaves pos as it was. Seeking to exactly the size is allowed,
// because vorbisfile seeks to the end to find the stream's length.
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(f->pos) : ogg_int64_t(f->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(f->size)) return -1;
  f->pos = std::size_t(to);
  return 0;
}

long MemoryTell(void* source) { return long(static_cast<MemoryFile*>(source)->pos); }

}  // namespace

// Samples are appended to out as they are decoded, so out should come in empty, and after a false
// return it may hold part of the sound and must be discarded.
bool DecodeOgg(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
    error = "it is not an Ogg file";
    return false;
  }
  MemoryFile file{bytes.data(), bytes.size(), 0};
  // The null entry is the close callback: the bytes belong to the caller, so there is nothing to
  // close.
  const ov_callbacks callbacks{&MemoryRead, &MemorySeek, nullptr, &MemoryTell};
  OggVorbis_File vf;
  if (const int r = ov_open_callbacks(&file, &vf, nullptr, 0, callbacks); r < 0) {
    error = "it is not a readable Ogg Vorbis stream (vorbisfile error " + std::to_string(r) + ")";
    return false;
  }
  // Clears the decoder on every return below. It is set up after the open has succeeded, since a
  // failed open leaves nothing for ov_clear to release.
  struct Closer {
    OggVorbis_File* vf;
    ~Closer() { ov_clear(vf); }
  } closer{&vf};
  const vorbis_info* info = ov_info(&vf, -1);
  if (!info) {
    error = "it has no Vorbis stream";
    return false;
  }
  const int channels = info->channels;
  const int rate = info->rate > long(INT_MAX) ? INT_MAX : int(info->rate);
  // A frame count of 1 passes the empty check, so bad channels or rates are refused before any
  // decoding. The real count is checked after the loop.
  if (!CheckFormat(rate, channels, 1, error)) return false;
  const std::int64_t maxFrames = std::int64_t(AudioClip::kMaxSeconds * rate);
  // The declared length comes from the file: trust it only for a bounded reservation.
  const ogg_int64_t declared = ov_pcm_total(&vf, -1);
  // The reservation covers at most 600 seconds, which is 28,800,000 frames at 48000 Hz. A longer
  // stream still decodes; the vector grows as needed.
  if (declared > 0) out.samples.reserve(std::size_t(std::min<std::int64_t>(declared, std::int64_t(rate) * 600)) * channels);
  std::int64_t frames = 0;
  int link = 0;
  for (;;) {
    float** pcm = nullptr;
    const long got = ov_read_float(&vf, &pcm, 4096, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: the decoder skips to the next page
    if (got < 0) {
      // An error before the first frame refuses the file, while a later one keeps what was decoded
      // so far.
      if (frames == 0) {
        error = "its audio data cannot be decoded (vorbisfile error " + std::to_string(got) + ")";
        return false;
      }
      Log::Warning("Ogg stream is damaged after " + std::to_string(double(frames) / rate) + " s; the rest is dropped");
      break;
    }
    // An Ogg file may chain several streams, and link tells which one this block came from. A clip
    // has a single rate and channel count, so each block's stream must match the first.
    const vorbis_info* now = ov_info(&vf, link);
    if (!now || now->channels != channels || now->rate != info->rate) {
      error = "its chained streams change channels or sample rate";
      return false;
    }
    frames += got;
    // Checked before the block is appended, so memory stays bounded whatever length the file
    // declares.
    if (frames > maxFrames || frames > AudioClip::kMaxTotalSamples / channels) {
      error = "it is longer than " + std::to_string(int(AudioClip::kMaxSeconds)) + " seconds or too large";
      return false;
    }
    // The decoder returns one array per channel; the clip wants them interleaved, so stereo
    // becomes L0, R0, L1, R1. Decoded Vorbis can overshoot -1..1, which Sanitize clamps.
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) out.samples.push_back(Sanitize(pcm[c][i]));
  }
  // Catches a stream that opened but gave no frames.
  if (!CheckFormat(rate, channels, frames, error)) return false;
  out.sampleRate = rate;
  out.channels = channels;
  return true;
}

// [SECTION] AudioClip

namespace {

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<std::int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = AudioClip::FromFloat(samples[i]);
  return out;
}

}  // namespace

// The scale is 32768, so -1 maps to -32768 and 0.5 to 16384, while 1 would give 32768, one more
// than 16 bits hold, and is clamped to 32767.
std::int16_t AudioClip::FromFloat(float s) {
  const long scaled = std::lround(Sanitize(s) * 32768.0f);
  return std::int16_t(std::clamp(scaled, -32768L, 32767L));
}

std::vector<float> AudioClip::Floats() const {
  const std::vector<std::int16_t>& pcm = data();
  std::vector<float> out(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) out[i] = ToFloat(pcm[i]);
  return out;
}

// The channel count must be nonzero, which the factories ensure through CheckFormat. frames_ has
// to be declared before data_ in the class: members initialise in declaration order, and the move
// empties the vector that frames_ is counted from.
AudioClip::AudioClip(Private, std::string name, int sampleRate, int channels, std::vector<std::int16_t> data)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      frames_(std::int64_t(data.size()) / channels),
      data_(std::move(data)) {}

AudioClipPtr AudioClip::FromSamples(std::string name, int sampleRate, int channels, std::vector<float> samples) {
  std::string error;
  // A channel count of 0 or less gives 0 frames here instead of a division by zero, and
  // CheckFormat then refuses it. The remainder below is evaluated only after that check passes: 7
  // samples in 2 channels count as 3 frames and are refused for the one left over.
  std::int64_t frames = channels > 0 ? std::int64_t(samples.size() / std::size_t(channels)) : 0;
  if (CheckFormat(sampleRate, channels, frames, error) && samples.size() % std::size_t(channels) != 0)
    error = "the sample count " + std::to_string(samples.size()) + " is not a multiple of " +
            std::to_string(channels) + " channels";
  if (!error.empty()) {
    Log::Error("Audio clip '" + name + "' was refused: " + error);
    return nullptr;
  }
  std::vector<std::int16_t> pcm = ToPcm16(samples);
  samples = {};  // freed before the clip is kept: a long clip's floats are twice its size
  return std::make_shared<const AudioClip>(Private{}, std::move(name), sampleRate, channels, std::move(pcm));
}

// [SECTION] Deferred clips

struct AudioClip::Pending {
  // These three are the format the clip promised. Later sets them before the queue can see the
  // object, and Resolve holds the made clip to them.
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::function<AudioClipPtr()> make;                                // a deferred clip's
  std::function<std::shared_ptr<const StreamSource>()> prepare;      // a streamed clip's
  std::once_flag once;
  // Stored with release order after source, samples and error are written, so a thread that reads
  // true with acquire order may read what Resolve wrote without a lock.
  std::atomic<bool> done{false};
  std::vector<std::int16_t> samples;  // written once, before `done` (a streamed clip's by Whole())
  std::shared_ptr<const StreamSource> source;  // a streamed clip's, likewise
  std::string error;           // likewise
  std::once_flag wholeOnce;    // a streamed clip's samples made whole for data()
  bool streamed = false;

  // Makes the samples (or the stream source) on this thread, or waits while another makes them.
  void Resolve() {
    std::call_once(once, [this] {
      AudioClipPtr made;
      {
        Log::ThreadHold hold;  // what making it logs becomes its error
        if (prepare) {
          source = prepare();
          // Dropping the maker frees whatever it captured as soon as it has served.
          prepare = nullptr;
        } else {
          made = make();
          make = nullptr;
        }
        for (const LogLine& line : hold.lines())
          if (line.level == LogLevel::Error) error += (error.empty() ? "" : "; ") + line.text;
      }
      const std::size_t count = std::size_t(frames) * std::size_t(channels);
      // A streamed clip is done once its source exists; its samples stay empty unless Whole() is
      // called.
      if (streamed) {
        if (!source && error.empty()) error = "it could not be made";
        done.store(true, std::memory_order_release);
        return;
      }
      if (!made) {
        if (error.empty()) error = "it could not be made";
      } else if (made->frequency() != sampleRate || made->channels() != channels ||
                 made->samples() != frames) {
        error = "it was made as " + std::to_string(made->samples()) + " frames of " +
                std::to_string(made->channels()) + " channels at " + std::to_string(made->frequency()) +
                " Hz instead of " + std::to_string(frames) + " of " + std::to_string(channels) + " at " +
                std::to_string(sampleRate) + " Hz";
      }
      // An error logged while making the clip silences it even if a clip came back. The silence
      // has the promised length, so code that indexes by frame count stays in range.
      if (error.empty())
        samples = made->data();
      else
        samples.assign(count, 0);
      done.store(true, std::memory_order_release);
    });
  }

  // A streamed clip's samples, all of them, made once from its stream.
  const std::vector<std::int16_t>& Whole() {
    // Resolve has to come first because it sets source. Reading goes through a newly opened
    // stream, and without a source the zeros stay as silence.
    Resolve();
    std::call_once(wholeOnce, [this] {
      samples.assign(std::size_t(frames) * std::size_t(channels), 0);
      if (source) source->Open()->Read(0, frames, samples.data());
    });
    return samples;
  }
};

namespace {

// A stream over samples held in memory (the clip's own, which outlive it).
class HeldStream final : public AudioClip::Stream {
 public:
  HeldStream(const std::vector<std::int16_t>& samples, int channels) : samples_(samples), channels_(channels) {}
  // Positions and counts are in frames: first = 100 in stereo starts at sample 200. Nothing is
  // bounds-checked, so the caller must keep first + count within the clip.
  void Read(std::int64_t first, std::int64_t count, std::int16_t* out) override {
    const std::size_t at = std::size_t(first) * std::size_t(channels_);
    std::copy_n(samples_.begin() + std::ptrdiff_t(at), std::size_t(count) * std::size_t(channels_), out);
  }

 private:
  const std::vector<std::int16_t>& samples_;
  int channels_;
};

// The stream of a streamed clip whose source could not be made: silence.
class SilentStream final : public AudioClip::Stream {
 public:
  explicit SilentStream(int channels) : channels_(channels) {}
  void Read(std::int64_t, std::int64_t count, std::int16_t* out) override {
    std::fill_n(out, std::size_t(count) * std::size_t(channels_), std::int16_t(0));
  }

 private:
  int channels_;
};

// The background sound thread: makes deferred clips one after another in the order they
// were asked for (a clip gone before its turn is passed over). It lives until the
// process ends; clips still waiting then are left unmade, the one being made is finished.
class DeferredClipQueue {
 public:
  static DeferredClipQueue& Get() {
    static DeferredClipQueue queue;
    return queue;
  }

  // Safe to call before Start: the entry waits in the deque. The notification comes after the lock
  // is released, so the woken thread does not block on it at once.
  void Add(const std::shared_ptr<AudioClip::Pending>& pending) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(pending);
      if (!started_) return;  // kept for the thread, or made by their first reader
    }
    wake_.notify_one();
  }

  // Repeated calls do nothing. Clips queued earlier need no notification, because Run tests the
  // deque before it sleeps.
  void Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
  }

  // The flag is set under the mutex so that Run cannot miss it between testing its condition and
  // going to sleep. The join waits for a clip being made; without Start there is no thread to
  // join.
  ~DeferredClipQueue() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      waiting_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    for (;;) {
      std::shared_ptr<AudioClip::Pending> next;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        // The strong pointer keeps the Pending alive while it is made, even if its clip is dropped
        // meanwhile. Resolve runs outside the lock so that Add is not held up, and it returns at
        // once if a reader was first.
        next = waiting_.front().lock();
        waiting_.pop_front();
      }
      if (next) next->Resolve();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  // Weak, so that waiting in the queue does not keep a dropped clip's data alive.
  std::deque<std::weak_ptr<AudioClip::Pending>> waiting_;
  bool stop_ = false;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace

AudioClipPtr AudioClip::Later(std::string name, int sampleRate, int channels, std::int64_t frames,
                              std::shared_ptr<Pending> pending, bool hasMaker) {
  // A bad format or a missing maker is refused immediately, with a log line and a null result;
  // failures while making the sound show up later through deferredError().
  std::string error;
  if (!CheckFormat(sampleRate, channels, frames, error) || !hasMaker) {
    Log::Error("Audio clip '" + name + "' was refused: " + (hasMaker ? error : "nothing makes its samples"));
    return nullptr;
  }
  pending->sampleRate = sampleRate;
  pending->channels = channels;
  pending->frames = frames;
  auto clip =
      std::make_shared<AudioClip>(Private{}, std::move(name), sampleRate, channels, std::vector<std::int16_t>());
  // The constructor counted 0 frames from the empty vector, so the promised count replaces it.
  clip->frames_ = frames;
  clip->pending_ = pending;
  clip->streamed_ = pending->streamed;
  // Queued last, because the background thread may start on it immediately and reads the format
  // set above.
  DeferredClipQueue::Get().Add(pending);
  return clip;
}

void AudioClip::MakeDeferredInBackground() { DeferredClipQueue::Get().Start(); }

AudioClipPtr AudioClip::Deferred(std::string name, int sampleRate, int channels, std::int64_t frames,
                                 std::function<AudioClipPtr()> make) {
  auto pending = std::make_shared<Pending>();
  // Tested before the move, which leaves the function in an unspecified state.
  const bool hasMaker = bool(make);
  pending->make = std::move(make);
  return Later(std::move(name), sampleRate, channels, frames, std::move(pending), hasMaker);
}

// Blocks until the samples exist, possibly making them on the calling thread. For a streamed clip
// this reads the entire sound into memory, which OpenStream avoids.
const std::vector<std::int16_t>& AudioClip::PendingSamples() const {
  if (streamed_) return pending_->Whole();
  pending_->Resolve();
  return pending_->samples;
}

AudioClipPtr AudioClip::Streamed(std::string name, int sampleRate, int channels, std::int64_t frames,
                                 std::function<std::shared_ptr<const StreamSource>()> prepare) {
  auto pending = std::make_shared<Pending>();
  pending->streamed = true;
  const bool hasMaker = bool(prepare);
  pending->prepare = std::move(prepare);
  return Later(std::move(name), sampleRate, channels, frames, std::move(pending), hasMaker);
}

// May wait for the source to be made, so a caller that must not block should test ready() first. A
// clip that is not streamed is read in place, so it must outlive the returned stream.
std::unique_ptr<AudioClip::Stream> AudioClip::OpenStream() const {
  if (!streamed_) return std::make_unique<HeldStream>(data(), channels_);
  pending_->Resolve();
  if (!pending_->source) return std::make_unique<SilentStream>(channels_);
  return pending_->source->Open();
}

// Without a Pending the samples were there from the start. For a streamed clip, true means that
// the source is settled, not that data() is cheap.
bool AudioClip::ready() const {
  return !pending_ || pending_->done.load(std::memory_order_acquire);
}

std::string AudioClip::deferredError() const {
  // The text is read only once done is set, since Resolve writes it without a lock. An empty
  // result can therefore also mean that the clip is not made yet.
  return ready() && pending_ ? pending_->error : std::string();
}

AudioClipPtr AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                    std::span<const std::int16_t> samples) {
  std::string error;
  const std::int64_t frames = channels > 0 ? std::int64_t(samples.size() / std::size_t(channels)) : 0;
  if (CheckFormat(sampleRate, channels, frames, error) && samples.size() % std::size_t(channels) != 0)
    error = "the sample count " + std::to_string(samples.size()) + " is not a multiple of " +
            std::to_string(channels) + " channels";
  if (!error.empty()) {
    Log::Error("Audio clip '" + name + "' was refused: " + error);
    return nullptr;
  }
  return std::make_shared<const AudioClip>(Private{}, std::move(name), sampleRate, channels,
                                           std::vector<std::int16_t>(samples.begin(), samples.end()));
}

AudioClipPtr AudioClip::FromMemory(std::string name, const void* data, std::size_t size) {
  // A null pointer counts as zero bytes and so ends in the "neither" error. The decoder is chosen
  // by the first four bytes, not by the name.
  std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), data ? size : 0);
  DecodedAudio decoded;
  std::string error;
  bool ok = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    ok = DecodeOgg(bytes, decoded, error);
  else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
    ok = DecodeWav(bytes, decoded, error);
  else
    error = "it is neither a WAV nor an OGG file";
  if (!ok) {
    Log::Error("Audio clip '" + name + "' was refused: " + error);
    return nullptr;
  }
  std::vector<std::int16_t> pcm = ToPcm16(decoded.samples);
  decoded.samples = {};
  return std::make_shared<const AudioClip>(Private{}, std::move(name), decoded.sampleRate, decoded.channels,
                                           std::move(pcm));
}

AudioClipPtr AudioClip::LoadFile(const std::filesystem::path& path) {
  Result<std::string> bytes = ReadFile(path, FileKind::Sound);
  if (!bytes) {
    Log::Error("Audio file cannot be read: " + bytes.error().message);
    return nullptr;
  }
  // The clip is named after the file without folder or extension, so "sounds/step.ogg" gives
  // "step".
  return FromMemory(path.stem().string(), bytes->data(), bytes->size());
}

}  // namespace engine
