#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "engine/audio/VoiceMixer.h"

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::VoiceDef;
using engine::VoiceId;
using engine::VoiceMixer;
using engine::VoiceStatus;

namespace {

constexpr int kRate = 48000;
const int kRamp = int(VoiceMixer::kRampSeconds * kRate);

AudioClipPtr Constant(float value, std::size_t frames, int rate = kRate, int channels = 1) {
  return AudioClip::FromSamples("c", rate, channels, std::vector<float>(frames * std::size_t(channels), value));
}

std::vector<float> Mix(VoiceMixer& m, int frames) {
  std::vector<float> out(std::size_t(frames) * 2, 99.0f);  // Mix overwrites
  m.Mix(out.data(), frames);
  return out;
}

double Position(const VoiceMixer& m, VoiceId id) {
  VoiceStatus s;
  EXPECT_TRUE(m.Status(id, s));
  return s.positionSeconds;
}

}  // namespace

TEST(VoiceMixer, MixesMonoAndStereoWithGainAndResampling) {
  VoiceMixer m(kRate);
  // A mono clip at half the output rate: both channels, twice as many output frames.
  m.Start({.clip = Constant(0.5f, 1000, kRate / 2), .gain = 0.5f});
  // A stereo clip: left and right stay apart.
  std::vector<float> lr;
  for (int i = 0; i < 1000; ++i) lr.insert(lr.end(), {0.2f, -0.4f});
  m.Start({.clip = AudioClip::FromSamples("lr", kRate, 2, lr), .gain = 1.0f});
  auto out = Mix(m, 500);
  const float step = 0.5f / 32768;  // the clips hold 0.2 and -0.4 to their nearest 16-bit step
  for (int i = 0; i < 500; ++i) {
    ASSERT_NEAR(out[2 * i], 0.25f + 0.2f, step) << i;
    ASSERT_NEAR(out[2 * i + 1], 0.25f - 0.4f, step) << i;
  }
  EXPECT_NEAR(Position(m, 1), 250.0 / (kRate / 2), 1e-9) << "half a clip frame per output frame";
  EXPECT_NEAR(Position(m, 2), 500.0 / kRate, 1e-9);

  // The sum is limited to the output range.
  m.Start({.clip = Constant(1.0f, 1000), .gain = 1.0f});
  out = Mix(m, 10);
  EXPECT_EQ(out[0], 1.0f);
}

TEST(VoiceMixer, AClipEndsAtItsLastFrameAndALoopWraps) {
  VoiceMixer m(kRate);
  VoiceId once = m.Start({.clip = Constant(0.5f, 100), .gain = 1.0f});
  auto out = Mix(m, 256);
  EXPECT_NEAR(out[2 * 98], 0.5f, 1e-6);
  EXPECT_EQ(out[2 * 100], 0.0f);
  EXPECT_EQ(out[2 * 255], 0.0f);
  VoiceStatus s;
  EXPECT_FALSE(m.Status(once, s));
  m.Collect();
  EXPECT_EQ(m.VoiceCount(), 0);

  VoiceId loop = m.Start({.clip = Constant(0.5f, 100), .gain = 1.0f, .loop = true});
  out = Mix(m, 250);
  EXPECT_NEAR(out[2 * 249], 0.5f, 1e-6) << "still sounding after two and a half laps";
  EXPECT_NEAR(Position(m, loop), 50.0 / kRate, 1e-9);
  m.SetLoop(loop, false);
  // 50 frames are left in the current lap, so 100 are enough to pass the end.
  Mix(m, 100);
  EXPECT_FALSE(m.Status(loop, s));
}

TEST(VoiceMixer, StopAndPauseFadeInsteadOfClicking) {
  VoiceMixer m(kRate);
  VoiceId id = m.Start({.clip = Constant(0.5f, 48000), .gain = 1.0f});
  Mix(m, 64);
  m.SetPaused(id, true);
  auto out = Mix(m, 512);
  EXPECT_GT(out[0], 0.45f) << "the first frame after the pause is still near full level";
  for (int i = 1; i < kRamp; ++i) ASSERT_LE(out[2 * i], out[2 * (i - 1)]);
  EXPECT_EQ(out[2 * (kRamp + 1)], 0.0f);
  // Read after the fade has run out, as the position is only checked to hold from then on.
  const double held = Position(m, id);
  Mix(m, 4096);
  EXPECT_EQ(Position(m, id), held) << "a paused voice holds its place";
  m.SetPaused(id, false);
  out = Mix(m, 512);
  EXPECT_LT(out[0], 0.05f) << "and fades back in";
  EXPECT_NEAR(out[2 * 511], 0.5f, 1e-6);

  // A gain change ramps too.
  m.SetGain(id, 0.1f);
  // The level goes from 0.5 to 0.5 * 0.1 = 0.05 and sets out from the old one.
  out = Mix(m, 512);
  EXPECT_GT(out[0], 0.4f);
  EXPECT_NEAR(out[2 * 511], 0.05f, 1e-6);

  // Stop: the voice is gone for the main thread at once and fades out on the audio thread.
  m.Stop(id);
  VoiceStatus s;
  EXPECT_FALSE(m.Status(id, s));
  out = Mix(m, 512);
  EXPECT_GT(out[0], 0.04f);
  EXPECT_EQ(out[2 * (kRamp + 1)], 0.0f);
  Mix(m, 16);
  m.Collect();
  EXPECT_EQ(m.VoiceCount(), 0);
}

TEST(VoiceMixer, ASilentVoiceMovesOnAndAFullMixerCutsTheOldestOneShot) {
  VoiceMixer m(kRate);
  VoiceId muted = m.Start({.clip = Constant(0.5f, 48000), .gain = 0.0f, .loop = true});
  Mix(m, 4800);
  EXPECT_NEAR(Position(m, muted), 0.1, 1e-9) << "a muted voice is not a paused one";

  std::vector<VoiceId> shots;
  // Starts at 1 because the muted loop already takes a place, so the mixer is exactly full after
  // this.
  for (int i = 1; i < VoiceMixer::kMaxVoices; ++i) shots.push_back(m.Start({.clip = Constant(0.01f, 48000), .oneShot = true}));
  // The loop is older than the shots, so simply cutting the oldest voice would fail the checks
  // below.
  VoiceId extra = m.Start({.clip = Constant(0.01f, 48000), .oneShot = true});
  VoiceStatus s;
  EXPECT_TRUE(m.Status(muted, s)) << "the music is not cut";
  EXPECT_FALSE(m.Status(shots.front(), s)) << "the oldest one-shot made room";
  EXPECT_TRUE(m.Status(shots[1], s));
  EXPECT_TRUE(m.Status(extra, s));
}

// A clip whose samples are still being made: its voice waits silent at its start (the
// mixing thread never waits for them) and plays from there once they are made; stopped
// meanwhile, it ends without a sound.
TEST(VoiceMixer, AVoiceOnAClipStillBeingMadeWaitsAtItsStart) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto held = [released](std::size_t frames) {
    return AudioClip::Deferred("held", kRate, 1, std::int64_t(frames), [released, frames] {
      released.wait();
      return Constant(0.5f, frames);
    });
  };
  VoiceMixer m(kRate);
  const AudioClipPtr clip = held(1000);
  const VoiceId waiting = m.Start({.clip = clip, .gain = 1.0f});
  const VoiceId stopped = m.Start({.clip = held(1000), .gain = 1.0f});
  auto out = Mix(m, 300);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
  EXPECT_EQ(Position(m, waiting), 0.0);
  m.Stop(stopped);
  Mix(m, 10);
  VoiceStatus s;
  EXPECT_FALSE(m.Status(stopped, s));

  release.set_value();
  clip->data();  // made (here or on the background thread)
  out = Mix(m, 2 * kRamp);
  EXPECT_NEAR(Position(m, waiting), 2.0 * kRamp / kRate, 1e-12) << "it starts from its first frame";
  EXPECT_NEAR(out[2 * (2 * kRamp - 1)], 0.5f, 1e-6);
}

namespace {

// A streamed clip whose frame i holds samples worked out from i, and the reads made of it.
struct CountedSource final : AudioClip::StreamSource {
  static std::int16_t Value(std::int64_t frame, int channel) {
    return std::int16_t((frame * 37 + channel * 11) % 4001 - 2000);
  }
  struct Reads {
    int total = 0;
    int elsewhere = 0;  // reads that did not go on from where the last one ended
  };
  class Stream final : public AudioClip::Stream {
   public:
    Stream(int channels, std::shared_ptr<Reads> reads) : channels_(channels), reads_(std::move(reads)) {}
    void Read(std::int64_t first, std::int64_t count, std::int16_t* out) override {
      ++reads_->total;
      reads_->elsewhere += first != next_;
      for (std::int64_t f = 0; f < count; ++f)
        for (int c = 0; c < channels_; ++c) *out++ = Value(first + f, c);
      next_ = first + count;
    }

   private:
    int channels_;
    std::shared_ptr<Reads> reads_;
    std::int64_t next_ = 0;
  };
  CountedSource(int channels, std::shared_ptr<Reads> reads) : channels(channels), reads(std::move(reads)) {}
  std::unique_ptr<AudioClip::Stream> Open() const override { return std::make_unique<Stream>(channels, reads); }
  int channels;
  std::shared_ptr<Reads> reads;
};

}  // namespace

TEST(VoiceMixer, AStreamedClipMixesExactlyAsTheSameSamplesHeld) {
  struct Case {
    const char* what;
    int clipRate;
    int channels;
    std::int64_t frames;
    bool loop;
  };
  const Case cases[] = {
      {"mono, slower than the output, looping", 22050, 1, 9000, true},
      {"stereo, a little slower, looping", 44100, 2, 6000, true},
      {"stereo, faster than the output, looping", 96000, 2, 7001, true},
      {"mono at the output rate, once", kRate, 1, 9000, false},
      {"a loop shorter than the window", 22050, 1, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int16_t> samples;
    for (std::int64_t f = 0; f < c.frames; ++f)
      for (int ch = 0; ch < c.channels; ++ch) samples.push_back(CountedSource::Value(f, ch));
    const AudioClipPtr held = AudioClip::FromSamples("held", c.clipRate, c.channels, samples);
    auto reads = std::make_shared<CountedSource::Reads>();
    const AudioClipPtr streamed = AudioClip::Streamed("streamed", c.clipRate, c.channels, c.frames, [&] {
      return std::make_shared<CountedSource>(c.channels, reads);
    });
    ASSERT_TRUE(streamed && streamed->streamed());
    VoiceMixer a(kRate), b(kRate);  // a mixer has the clip made in the background
    while (!streamed->ready()) std::this_thread::yield();

    const VoiceId ia = a.Start({.clip = held, .gain = 0.8f, .loop = c.loop});
    const VoiceId ib = b.Start({.clip = streamed, .gain = 0.8f, .loop = c.loop});
    // Blocks of odd sizes over several laps, with a jump back and one ahead on the way.
    const int laps = 3;
    const int total = int(double(c.frames) * laps * kRate / c.clipRate);
    int mixed = 0, block = 0;
    while (mixed < total) {
      const int n = 97 + 251 * (block++ % 5);
      ASSERT_EQ(Mix(a, n), Mix(b, n)) << "at output frame " << mixed;
      mixed += n;
      if (block == 7) {
        a.Seek(ia, 0.01);
        b.Seek(ib, 0.01);
      }
      if (block == 11) {
        a.Seek(ia, double(c.frames) * 0.8 / c.clipRate);
        b.Seek(ib, double(c.frames) * 0.8 / c.clipRate);
      }
    }
    // Reads went on from where they stopped but for the two seeks and the laps' starts.
    EXPECT_LE(reads->elsewhere, 2 + laps + 2) << reads->total << " reads";
  }
}
