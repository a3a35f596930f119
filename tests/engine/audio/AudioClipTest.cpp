/*
 * Tests AudioClip by feeding it sound made in memory and comparing what comes back. One set of
 * helpers writes WAV bytes and another encodes Ogg Vorbis; both give byte vectors that reach a
 * clip through Decode or a temporary file, after which its shape and samples are checked. Refused
 * input must give a null clip and a logged reason, so a LogCapture is set up before the call under
 * test. Deferred clips get their shape at once and their samples later, from a function run on a
 * background thread or by a reader, and keep the reason for a failure in the clip itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <numbers>
#include <random>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/headless/Harness.h"

#include <vorbis/vorbisenc.h>

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// [SECTION] A WAV writer of the test's own

struct WavFormat {
  // The tests fill this struct by position, as in {3, 2, 48000, 64, true}, so the order of the
  // fields matters.
  std::uint16_t tag = 1;  // 1 PCM, 3 float
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  bool extensible = false;
};

// Low byte first, as WAV wants it: 0xFFFE goes out as FE FF. Bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so the tag must have at least four; "fmt "
// needs its trailing space.
void PutTag(std::vector<std::uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// Appends one sample in the file's own format. The float formats copy the bit pattern, so values
// beyond full scale would survive; the integer formats round and clamp.
void PutSample(std::vector<std::uint8_t>& b, const WavFormat& f, float s) {
  if (f.tag == 3 && f.bits == 32) {
    std::uint32_t u;
    std::memcpy(&u, &s, 4);
    Put32(b, u);
  } else if (f.tag == 3) {
    double d = s;
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    // The low half goes first, so the two 32-bit writes together make one little-endian 64-bit
    // value.
    Put32(b, std::uint32_t(u));
    Put32(b, std::uint32_t(u >> 32));
  } else {
    // Full scale is 2^(bits-1), the top code one step below it.
    const double scale = std::ldexp(1.0, f.bits - 1);
    // At 16 bits the scale is 32768: 0.5 becomes 16384, and 1.0 would become 32768, which does not
    // fit and is clamped to 32767. The 64-bit type leaves room for 2^31 in the 32-bit format
    // before the clamp.
    const std::int64_t v = std::clamp<std::int64_t>(std::llround(double(s) * scale), std::int64_t(-scale), std::int64_t(scale) - 1);
    if (f.bits == 8)
      b.push_back(std::uint8_t(v + 128));  // 8-bit WAV is unsigned
    else
      for (int i = 0; i < f.bits / 8; ++i) b.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
  }
}

// A WAV file with a LIST chunk of odd size (padded) between fmt and data.
std::vector<std::uint8_t> MakeWav(const WavFormat& f, const std::vector<float>& samples) {
  // With the short fmt chunk the LIST chunk starts at byte 36, the data tag at 48, its size at 52
  // and the samples at 56. The tests for malformed files patch and cut at these offsets, so a
  // change of layout here must be carried over to them.
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // The long form is the 16 basic bytes, a 2-byte extension size and the 22 bytes it announces: 2
  // for the bits, 4 for the channel mask and 16 for the GUID.
  Put32(b, f.extensible ? 40 : 16);
  Put16(b, f.extensible ? 0xFFFE : f.tag);
  Put16(b, unsigned(f.channels));
  Put32(b, std::uint32_t(f.rate));
  Put32(b, std::uint32_t(f.rate * f.channels * f.bits / 8));
  Put16(b, unsigned(f.channels * f.bits / 8));
  Put16(b, unsigned(f.bits));
  if (f.extensible) {
    Put16(b, 22);
    Put16(b, unsigned(f.bits));
    Put32(b, f.channels == 2 ? 3 : 4);
    // The fmt tag holds only 0xFFFE in this form, so the real format, 1 or 3, is carried by the
    // first GUID byte and a reader has to look for it there.
    const std::uint8_t guid[16] = {std::uint8_t(f.tag), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid, guid + 16);
  }
  PutTag(b, "LIST");
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and a pad byte
  PutTag(b, "data");
  // Built apart from the file because the chunk's size has to be written ahead of its samples.
  std::vector<std::uint8_t> data;
  for (float s : samples) PutSample(data, f, s);
  Put32(b, std::uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The pad byte comes after the size was written and is not counted in it. The 8-bit case needs
  // it: 2003 mono frames are 2003 bytes.
  if (data.size() & 1) b.push_back(0);
  // The RIFF size leaves out its own tag and size field, hence the 8: a file of 256 bytes stores
  // 248.
  const std::uint32_t riff = std::uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);  // the test machine is little-endian, as WAV is
  return b;
}

// Gives a sine, not a straight ramp. Its peak of 0.9 stays below full scale, so no format clamps
// it and rounding is the only loss. In stereo the values run on across the interleaved channels,
// so left and right differ and a swap would show.
std::vector<float> Ramp(std::size_t n) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = float(std::sin(double(i) * 0.05) * 0.9);
  return s;
}

// Clips keep 16-bit samples: what reading floats back gives at best.
std::vector<float> As16Bit(const std::vector<float>& s) {
  // Uses the clip's own conversion both ways, so results can be compared exactly. It therefore
  // proves nothing about the conversion itself; the FromSamples test checks that against fixed
  // numbers.
  std::vector<float> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = AudioClip::ToFloat(AudioClip::FromFloat(s[i]));
  return out;
}

// Rounding to a grid of 1/32768 moves a value by half a step at most; the 1e-7 allows for float
// arithmetic. It does not cover a value clamped at the top.
constexpr float k16BitStep = 0.5f / 32768 + 1e-7f;  // the most a sample moves to its 16-bit step

// Returns null when the bytes are refused. The name matters to tests that look for it in the
// logged message.
AudioClipPtr Decode(const std::vector<std::uint8_t>& bytes, const char* name = "test") {
  return AudioClip::FromMemory(name, bytes.data(), bytes.size());
}

}  // namespace

// [SECTION] WAV

TEST(AudioClipWav, FilesOfEverySampleFormatLoadWithTheirLengthAndSamples) {
  struct Case {
    const char* label;
    WavFormat format;
    float tolerance;
  };
  const Case cases[] = {
      {"8-bit", {1, 1, 8000, 8}, 0.5f / 128 + 1e-7f},
      // Finer formats come out at the clips' 16 bits.
      {"16-bit stereo", {1, 2, 44100, 16}, k16BitStep},
      {"24-bit", {1, 1, 48000, 24}, k16BitStep},
      {"32-bit", {1, 2, 22050, 32}, k16BitStep},
      {"float", {3, 1, 44100, 32}, k16BitStep},
      {"double", {3, 2, 32000, 64}, k16BitStep},
      {"extensible 16-bit", {1, 2, 44100, 16, true}, k16BitStep},
      {"extensible float", {3, 1, 96000, 32, true}, k16BitStep},
  };
  const std::filesystem::path dir = engine::MakeTempFolder("boatgame-wav-");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The extra 3 frames keep the length off a round number: 8000 Hz gives 2003 frames.
    const std::size_t frames = std::size_t(c.format.rate / 4) + 3;  // a quarter second and a bit
    const std::vector<float> samples = Ramp(frames * c.format.channels);
    const std::filesystem::path file = dir / (std::string(c.label) + ".wav");
    {
      auto bytes = MakeWav(c.format, samples);
      // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
      // and closed before LoadFile opens it.
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    AudioClipPtr clip = AudioClip::LoadFile(file);
    ASSERT_NE(clip, nullptr);
    // The clip is named after the file without its folder or extension.
    EXPECT_EQ(clip->name(), c.label);
    EXPECT_EQ(clip->frequency(), c.format.rate);
    EXPECT_EQ(clip->channels(), c.format.channels);
    EXPECT_EQ(clip->samples(), std::int64_t(frames));
    EXPECT_NEAR(clip->length(), double(frames) / c.format.rate, 1e-12);
    ASSERT_EQ(clip->data().size(), samples.size());
    float worst = 0;
    // Turns the interleaved index into a frame and a channel: in stereo, index 5 is frame 2,
    // channel 1. Only the worst error is kept, so a bad format gives one failure rather than
    // thousands.
    for (std::size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::fabs(clip->Sample(std::int64_t(i) / c.format.channels, int(i) % c.format.channels) - samples[i]));
    EXPECT_LE(worst, c.tolerance);
  }
  std::filesystem::remove_all(dir);
}

TEST(AudioClipWav, MalformedFilesAreRefusedWithAnError) {
  // 56 bytes of headers and 100 samples of 2 bytes make 256 bytes. Each bad file below is this one
  // with a single thing changed, so the logged reason can be tied to that change.
  const std::vector<std::uint8_t> good = MakeWav({1, 1, 8000, 16}, Ramp(100));
  // Offsets in `good`: fmt body at 20 (tag 20, channels 22, rate 24, block align 32, bits 34).
  auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  // Keeps the first n bytes while the sizes written in the headers stay as they were, so these
  // files claim more than they hold.
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)); };
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Renaming a chunk leaves its size right, so the reader can step over it as an unknown chunk and
  // must notice at the end that a needed one never came.
  std::vector<std::uint8_t> noFmt = good;
  std::memcpy(noFmt.data() + 12, "junk", 4);
  std::vector<std::uint8_t> noData = good;
  std::memcpy(noData.data() + 48, "junk", 4);
  // Patching the channels or the bits leaves the block alignment at 2, which then disagrees as
  // well; the log must still name the patched field. A size of 0xFFFFFFFF would wrap if added to
  // an offset in 32 bits, so that case also guards the bounds check.
  const Case cases[] = {
      {"empty", {}, "neither a WAV nor an OGG"},
      {"RIFF only", cut(4), "not a RIFF/WAVE file"},
      {"not WAVE", with(8, {'A', 'V', 'I', ' '}), "not a RIFF/WAVE file"},
      {"cut in the fmt chunk", cut(30), "fmt chunk runs past the end"},
      {"short fmt chunk", with(16, {8, 0, 0, 0}), "shorter than 16 bytes"},
      {"ADPCM", with(20, {2, 0}), "unsupported sample format 2"},
      {"12-bit", with(34, {12, 0}), "unsupported 12-bit samples"},
      {"no channels", with(22, {0, 0}), "unsupported channel count 0"},
      {"nine channels", with(22, {9, 0}), "unsupported channel count 9"},
      {"block align", with(32, {3, 0}), "block alignment 3 does not match"},
      {"zero rate", with(24, {0, 0, 0, 0}), "unsupported sample rate 0"},
      {"huge rate", with(24, {0, 0, 0, 0x7F}), "unsupported sample rate"},
      {"no fmt chunk", noFmt, "no fmt chunk"},
      {"no data chunk", noData, "no data chunk"},
      {"empty data", cut(56), "no samples"},
      {"huge fmt size", with(16, {0xFF, 0xFF, 0xFF, 0xFF}), "fmt chunk runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new capture for each case, so that a line logged for an earlier one cannot satisfy these
    // checks.
    LogCapture log;
    EXPECT_EQ(Decode(c.bytes, c.label), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("Audio clip '") + c.label + "' was refused: ")) << c.label;
    EXPECT_TRUE(log.Contains(c.reason)) << (log.Lines().empty() ? "" : log.Lines().back().text);
  }

  // A data chunk that claims more than the file holds keeps the whole frames present.
  LogCapture log;
  // 256 - 51 leaves 205 bytes, 149 of them samples: 74 whole 2-byte frames and one odd byte, which
  // is dropped.
  AudioClipPtr shortened = Decode(cut(good.size() - 51));
  ASSERT_NE(shortened, nullptr);
  EXPECT_EQ(shortened->samples(), 74);
  EXPECT_EQ(AudioClip::LoadFile("/nonexistent/boatgame/sound.wav"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be read"));
}

TEST(AudioClipWav, CorruptedFilesNeverCrash) {
  // Random damage to valid files of several formats; the sanitizers watch every read.
  const std::vector<std::uint8_t> seeds[] = {MakeWav({1, 2, 44100, 16}, Ramp(64)), MakeWav({1, 1, 8000, 24}, Ramp(33)),
                                             MakeWav({3, 2, 48000, 64, true}, Ramp(40))};
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // Most of the 3000 rounds may log a refusal, which would flood the test output; the echo is
  // turned back on after the loop.
  engine::Log::SetEchoToStderr(false);
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> b = seeds[i % 3];
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 3) {
        case 0: b[rng() % b.size()] = std::uint8_t(rng()); break;
        // The new size is between 0 and one less than the old, so this always shortens and may
        // empty the vector.
        case 1: b.resize(rng() % b.size()); break;
        default: b.insert(b.begin() + std::ptrdiff_t(rng() % (b.size() + 1)), std::uint8_t(rng())); break;
      }
      // An empty vector must end the edits, since the next one could take a remainder by a size of
      // zero. Decode still gets the empty input.
      if (b.empty()) break;
    }
    if (AudioClipPtr clip = Decode(b)) {
      ++accepted;
      // Damaged float files can hold huge values or NaN. A NaN fails both comparisons, so this
      // also shows that none gets through.
      for (float s : clip->Floats()) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
    }
  }
  engine::Log::SetEchoToStderr(true);
  EXPECT_GT(accepted, 0) << "some damage (to sample bytes) leaves a playable file";
}

// [SECTION] Clips made in code

TEST(AudioClip, FromSamplesTakesFloatAndInt16AndRefusesWhatCannotPlay) {
  // Four values in two channels are two frames. 0.5 times 32768 is 16384, while 2.0 lies beyond
  // full scale.
  AudioClipPtr f = AudioClip::FromSamples("f", 48000, 2, std::vector<float>{0.5f, -0.5f, 2.0f, std::nanf("")});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->samples(), 2);
  EXPECT_EQ(f->data(), (std::vector<std::int16_t>{16384, -16384, 32767, 0}))
      << "clamped to the top 16-bit step, and NaN is silence";
  EXPECT_NEAR(f->length(), 2.0 / 48000, 1e-15);
  EXPECT_EQ(f->Sample(1, 0), 32767.0f / 32768);
  EXPECT_EQ(f->Sample(0, 1), -0.5f);

  // Integer samples skip the conversion, and reading divides by 32768, so -32768 comes back as
  // exactly -1.
  AudioClipPtr i = AudioClip::FromSamples("i", 44100, 1, std::vector<std::int16_t>{16384, -32768, 32767});
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->data(), (std::vector<std::int16_t>{16384, -32768, 32767})) << "kept as given";
  EXPECT_EQ(i->Sample(0, 0), 0.5f);
  EXPECT_EQ(i->Sample(1, 0), -1.0f);

  struct Case {
    int rate, channels;
    std::size_t count;
    const char* reason;
  };
  // Each row has one fault: nine channels get nine samples, a whole frame, so only the channel
  // count is wrong. The row with 0 channels needs its check to come before any division by the
  // channel count.
  const Case cases[] = {{44100, 0, 4, "channel count 0"},
                        {44100, 9, 9, "channel count 9"},
                        {100, 1, 4, "sample rate 100"},
                        {44100, 1, 0, "no samples"},
                        {44100, 2, 3, "not a multiple of 2 channels"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LogCapture log;
    EXPECT_EQ(AudioClip::FromSamples("bad", c.rate, c.channels, std::vector<float>(c.count)), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.reason));
  }
}

// [SECTION] OGG

namespace {

// Encodes a sine with libvorbisenc, so the decoder meets a real encoder's stream.
std::vector<std::uint8_t> EncodeOggSine(int rate, int channels, double seconds, double hz) {
  // Each state builds on the one before: the analysis state on the info, the block on the analysis
  // state. They are cleared at the end with the block before the analysis state and the info last.
  vorbis_info vi;
  vorbis_info_init(&vi);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
  // function that returns a vector.
  EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 42);
  std::vector<std::uint8_t> out;
  // The page points into memory owned by the stream state, which later calls reuse, so the bytes
  // are copied at once.
  auto writePage = [&](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, codebooks;
  // A Vorbis stream must open with these three packets in this order, before any audio.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing forces the pages out even when they are not full, so that the audio starts on a page
  // of its own, as Vorbis in Ogg requires.
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) writePage(og);

  const long total = long(seconds * rate);
  long done = 0;
  bool eos = false;
  while (!eos) {
    // 0.75 s at 44100 Hz is 33075 frames: 32 blocks of 1024, one of 307, then n is 0 and the other
    // branch runs. The sine is computed from done + i, so its phase runs on across blocks.
    const long n = std::min(1024L, total - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = float(0.5 * std::sin(2 * std::numbers::pi * hz * double(done + i) / rate));
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      // Writing zero frames tells the encoder that the input is over. Without it no page would be
      // marked as the last one and the outer loop would not end.
      vorbis_analysis_wrote(&vd, 0);
    }
    // The encoder gathers input before it gives out a block, so one write may yield none or
    // several; all that are ready are drained before more is written.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Gives a page only once enough has gathered or the stream ends, so many packets produce
        // none.
        while (ogg_stream_pageout(&os, &og)) {
          writePage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace

TEST(AudioClipOgg, AnEncodedFileDecodesWithItsLengthAndPitch) {
  const std::vector<std::uint8_t> ogg = EncodeOggSine(44100, 2, 0.75, 441);
  AudioClipPtr clip = Decode(ogg, "Sine");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_NEAR(clip->length(), 0.75, 1e-3);
  // A 441 Hz sine crosses zero upwards 441 times a second (left channel).
  int crossings = 0;
  // Starts at 1 because each frame is compared with the one before. Testing below zero and then at
  // or above it counts a crossing once even when a sample falls exactly on zero. About 331 are
  // expected.
  for (std::int64_t i = 1; i < clip->samples(); ++i)
    crossings += clip->Sample(i - 1, 0) < 0 && clip->Sample(i, 0) >= 0;
  EXPECT_NEAR(crossings, 441 * 0.75, 3);

  // Damaged streams are refused or decode to something bounded; never a crash.
  LogCapture log;
  // 40 bytes end inside the first page, before the stream's opening packet is complete.
  std::vector<std::uint8_t> header(ogg.begin(), ogg.begin() + 40);
  EXPECT_EQ(Decode(header, "cut"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Audio clip 'cut' was refused"));
  std::mt19937 rng(99);
  engine::Log::SetEchoToStderr(false);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> b = ogg;
    // The first four bytes are spared so that the data still begins with the OggS mark and reaches
    // the Ogg decoder.
    for (int e = 0; e < 8; ++e) b[4 + rng() % (b.size() - 4)] = std::uint8_t(rng());
    if (AudioClipPtr c = Decode(b)) {
      for (float s : c->Floats()) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
    }
  }
  engine::Log::SetEchoToStderr(true);
}

TEST(AudioClipOgg, SomethingThatIsNotVorbisIsRefused) {
  LogCapture log;
  std::vector<std::uint8_t> fake = {'O', 'g', 'g', 'S'};
  // Only the opening mark is right, so the data is taken for Ogg and must be refused by the
  // decoder itself.
  fake.resize(200, 0x5A);
  EXPECT_EQ(Decode(fake, "fake"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Audio clip 'fake' was refused: it is not a readable Ogg Vorbis stream"));
}

// [SECTION] Deferred clips

namespace {

// A deferred clip whose making waits until Release(): the background sound thread (or a
// reader) is held inside it meanwhile.
struct HeldClip {
  std::promise<void> release;
  // Initialised from release, which must stay declared above it. A shared future can be copied
  // into the lambda, which then does not depend on this object staying alive.
  std::shared_future<void> released = release.get_future().share();
  AudioClipPtr clip;
  explicit HeldClip(std::vector<float> samples) {
    // Taken before the call below, whose lambda moves the samples away; arguments are evaluated in
    // no fixed order, so asking for the size there could give 0.
    const auto frames = std::int64_t(samples.size());
    clip = AudioClip::Deferred("held", 8000, 1, frames, [released = released, samples = std::move(samples)] {
      released.wait();
      return AudioClip::FromSamples("held", 8000, 1, samples);
    });
  }
  // May be called once only, as a second set_value throws. Reading the clip on the calling thread
  // before this would wait for ever.
  void Release() { release.set_value(); }
};

}  // namespace

TEST(AudioClipDeferred, HasItsShapeAtOnceAndTheMadeSamplesOnceReadMadeOnlyOnce) {
  std::atomic<int> made{0};
  const std::vector<float> ramp = Ramp(2000);
  // The function uses made and ramp by reference, so the making has to be over before the test
  // ends; joining the readers sees to that. The 2000 values are 1000 stereo frames, or 0.125 s at
  // 8000 Hz.
  AudioClipPtr clip = AudioClip::Deferred("ramp", 8000, 2, 1000, [&] {
    ++made;
    return AudioClip::FromSamples("made", 8000, 2, ramp);
  });
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "ramp");
  EXPECT_EQ(clip->frequency(), 8000);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->samples(), 1000);
  EXPECT_DOUBLE_EQ(clip->length(), 0.125);
  // Readers on several threads at once all get the same samples, made once.
  std::vector<std::thread> readers;
  std::atomic<int> matching{0};
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { matching += clip->Floats() == As16Bit(ramp) ? 1 : 0; });
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(matching, 4);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(clip->ready());
  EXPECT_EQ(clip->deferredError(), "");
  // Frame 999, channel 1 is interleaved index 999 * 2 + 1 = 1999, the last value.
  EXPECT_NEAR(clip->Sample(999, 1), ramp[1999], k16BitStep);
}

TEST(AudioClipDeferred, AReaderMakesItsClipItselfInsteadOfWaitingBehindOthers) {
  HeldClip held(Ramp(100));  // holds the background thread (or is still queued)
  AudioClipPtr behind = AudioClip::Deferred("behind", 8000, 1, 3, [] {
    return AudioClip::FromSamples("behind", 8000, 1, std::vector<float>{0.1f, 0.2f, 0.3f});
  });
  ASSERT_TRUE(behind);
  // The held clip is released only further down, so if this read waited for the background thread
  // to get past it, the test would hang here.
  EXPECT_EQ(behind->Floats(), As16Bit({0.1f, 0.2f, 0.3f}));
  EXPECT_FALSE(held.clip->ready());
  held.Release();
  EXPECT_EQ(held.clip->Floats(), As16Bit(Ramp(100)));
}

TEST(AudioClipDeferred, AClipMadeOtherThanPromisedStaysSilentAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<AudioClipPtr()> make;
    const char* error;
  };
  const Case cases[] = {
      {"nothing made", [] { return AudioClipPtr(); }, "could not be made"},
      {"too short", [] { return AudioClip::FromSamples("x", 8000, 1, std::vector<float>(9, 0.5f)); },
       "made as 9 frames of 1 channels at 8000 Hz instead of 10 of 1 at 8000 Hz"},
      {"another rate", [] { return AudioClip::FromSamples("x", 4000, 1, std::vector<float>(10, 0.5f)); },
       "4000 Hz"},
      {"stereo", [] { return AudioClip::FromSamples("x", 8000, 2, std::vector<float>(20, 0.5f)); },
       "of 2 channels"},
      // What making it logs is kept with the clip, not written from the making thread.
      {"refused with a log line",
       [] {
         engine::Log::Error("the recipe is broken");
         return AudioClipPtr();
       },
       "the recipe is broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    AudioClipPtr clip = AudioClip::Deferred("promised", 8000, 1, 10, c.make);
    ASSERT_TRUE(clip);
    // Reading the data is what makes the clip, so it comes before deferredError() is looked at.
    // The recipes of the wrong shape give 0.5 throughout, so ten zeros show that their samples are
    // dropped, not cut or padded to fit.
    EXPECT_EQ(clip->data(), std::vector<std::int16_t>(10, 0));
    EXPECT_NE(clip->deferredError().find(c.error), std::string::npos) << clip->deferredError();
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(AudioClipDeferred, AnUnusableShapeOrNothingToMakeItIsRefused) {
  struct Case {
    int rate, channels;
    std::int64_t frames;
    bool make;
    const char* error;
  };
  const Case cases[] = {
      {8000, 1, 0, true, "it has no samples"},
      {10, 1, 10, true, "unsupported sample rate 10"},
      {8000, 9, 10, true, "unsupported channel count 9"},
      {8000, 1, 10, false, "nothing makes its samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    LogCapture log;
    // Left empty when c.make is false, which is the case with nothing to make the samples. The
    // other recipes return null, but the refusal has to come from Deferred itself, before any of
    // them matters.
    std::function<AudioClipPtr()> make;
    if (c.make) make = [] { return AudioClipPtr(); };
    EXPECT_FALSE(AudioClip::Deferred("bad", c.rate, c.channels, c.frames, make));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
  }
}
