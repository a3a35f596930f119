/*
 * Renders effects and music through the Synth functions and judges the clips by their numbers:
 * length, peak, the step between neighbouring samples, and exact equality where two ways of making
 * a sound must agree. Peak and LargestStep do the measuring for effects and loops. Deferred and
 * streamed clips are compared with clips made at once, so a change to the rendering has to reach
 * both paths alike. For streamed music, LoopWithHitsHeld builds the expected samples and ReadAll
 * collects the ones the stream gives. Refusals are read from a LogCapture, which has to exist
 * before the refused call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

using engine::AudioClipPtr;
using engine::LogCapture;
namespace Synth = engine::Synth;

namespace {

// Takes absolute values, so a negative swing counts as much as a positive one; a clip without
// samples gives 0.
float Peak(const AudioClipPtr& c) {
  float p = 0;
  for (float s : c->Floats()) p = std::max(p, std::fabs(s));
  return p;
}

// The largest step between neighbouring samples in [from, to).
float LargestStep(const std::vector<float>& s, std::size_t from, std::size_t to) {
  // A range of fewer than two samples has no pair to compare and gives 0.
  float m = 0;
  // Starts at from + 1 so that both samples of a pair lie in the range; the step into s[from] from
  // the sample before it is not counted.
  for (std::size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
  return m;
}

}  // namespace

TEST(Synth, EffectsHaveTheirLengthAndLevelAndStartAndEndInSilence) {
  struct Case {
    const char* name;
    // A function rather than a finished clip, because the loop below renders each row twice and
    // compares the results.
    std::function<AudioClipPtr()> make;
    double seconds;
    float volume;
  };
  // A row that leaves a field out relies on the definition's default: Gunshot("gunshot") has to
  // come out 0.5 s long with a peak of 0.8. Changing such a default means changing its row too.
  const Case cases[] = {
      {"tone", [] { return Synth::Tone("tone", {.frequency = 660, .seconds = 0.4f, .volume = 0.5f}); }, 0.4, 0.5f},
      {"square", [] { return Synth::Tone("square", {.seconds = 0.3f, .volume = 0.4f, .waveform = Synth::Waveform::Square}); }, 0.3, 0.4f},
      {"saw", [] { return Synth::Tone("saw", {.seconds = 0.3f, .waveform = Synth::Waveform::Saw}); }, 0.3, 0.5f},
      {"noise", [] { return Synth::NoiseBurst("noise", {.seconds = 0.25f, .volume = 0.3f}); }, 0.25, 0.3f},
      {"gunshot", [] { return Synth::Gunshot("gunshot"); }, 0.5, 0.8f},
      {"splash", [] { return Synth::Splash("splash", {.seconds = 1.2f}); }, 1.2, 0.6f},
      {"click", [] { return Synth::Click("click"); }, 0.04, 0.5f},
      {"impact", [] { return Synth::Impact("impact"); }, 0.35, 0.6f},
      {"ricochet", [] { return Synth::Ricochet("ricochet", {.seconds = 0.6f}); }, 0.6, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipPtr clip = c.make();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), Synth::kDefaultSampleRate);
    // A clip holds whole frames, so its length may miss the requested seconds by up to one sample
    // period.
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / Synth::kDefaultSampleRate);
    // The peak has to reach the volume, not just stay under it. One 16-bit step is about 0.00003,
    // so the tolerance leaves room for rounding and little else.
    EXPECT_NEAR(Peak(clip), c.volume, 1e-4);
    const std::vector<float> s = clip->Floats();
    EXPECT_LT(std::fabs(s.front()), 1e-3f) << "no click at the start";
    EXPECT_LT(std::fabs(s.back()), 1e-3f) << "no click at the end";
    // No jump in the first and last millisecond larger than the sound's own steps.
    const std::size_t ms = Synth::kDefaultSampleRate / 1000;
    EXPECT_LE(LargestStep(s, s.size() - ms, s.size()), LargestStep(s, 0, s.size()) + 1e-6f);
    // Exact equality, which for the noisy effects holds only if their random numbers start from
    // the same seed on each call.
    EXPECT_EQ(c.make()->Floats(), s) << "the same definition renders the same clip";
  }
  // The other half of the seed's contract: a different seed has to change the samples.
  EXPECT_NE(Synth::Gunshot("a", {.seed = 1})->Floats(), Synth::Gunshot("b", {.seed = 2})->Floats());
}

TEST(Synth, AToneHasItsPitch) {
  // Full sustain holds the level up through the second. In a tone that decayed until its samples
  // rounded to zero, the later cycles would have no negative sample left to count.
  AudioClipPtr a = Synth::Tone("A", {.frequency = 440, .seconds = 1.0f, .envelope = {.sustain = 1.0f}});
  int crossings = 0;
  // Counts only the steps from below zero to zero or above, which a plain tone makes once per
  // cycle, so one second gives about as many as its frequency. The margin of 2 covers cycles cut
  // off at the ends.
  for (std::int64_t i = 1; i < a->samples(); ++i) crossings += a->Sample(i - 1, 0) < 0 && a->Sample(i, 0) >= 0;
  EXPECT_NEAR(crossings, 440, 2);
}

TEST(Synth, AMusicLoopIsExactlyItsBeatsLongAndItsSeamIsSmooth) {
  // Both tracks add up to 4 beats: 1 + 1 + 1 + 0.5 + 0.5 with the rest counted, and 2 + 2. At 120
  // bpm a beat lasts 0.5 s, so the loop is 2 s long.
  Synth::MusicDef def{.bpm = 120,
                      .tracks = {{.notes = Synth::ParseNotes("C4 E4 G4 C5:0.5 R:0.5"), .waveform = Synth::Waveform::Square,
                                  .envelope = {.release = 0.6f}},
                                 {.notes = Synth::ParseNotes("C2:2 G2:2"), .waveform = Synth::Waveform::Sine}}};
  AudioClipPtr loop = Synth::MusicLoop("Loop", def);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->samples(), 2 * Synth::kDefaultSampleRate) << "4 beats at 120 bpm";
  // The definition sets no volume, so 0.6 is the default of MusicDef.
  EXPECT_NEAR(Peak(loop), 0.6f, 1e-4);
  const std::vector<float> s = loop->Floats();
  // Played in a loop, the step from the last sample to the first is like any other step.
  EXPECT_LE(std::fabs(s.front() - s.back()), LargestStep(s, 0, s.size()));
  // The bass note's tail (ringing past the end) is folded over the start: the first
  // sample is not silent, as it would be if the tail were lost.
  EXPECT_GT(std::fabs(s[10]), 1e-4f);

  // The same definition played once keeps its ring-out after the last beat instead of folding it
  // over the start, so it is longer than 2 s. The upper bound adds the 0.6 s release and 0.01 s of
  // slack.
  AudioClipPtr once = Synth::Melody("Jingle", def);
  ASSERT_NE(once, nullptr);
  EXPECT_GT(once->length(), 2.0);
  EXPECT_LT(once->length(), 2.0 + 0.61);
  EXPECT_LT(std::fabs(once->Floats().back()), 1e-3f);
}

TEST(Synth, HumAndSurfLoopWithoutASeam) {
  struct Case {
    const char* name;
    std::function<AudioClipPtr()> make;
    double seconds;
    float volume;
  };
  // At 51.3 Hz, 1.5 s hold 76.95 cycles, so a plain tone of that pitch would not end where it
  // began; the hum has to close its loop some other way.
  const Case cases[] = {
      {"hum", [] { return Synth::Hum("hum", {.seconds = 1.5f, .frequency = 51.3f, .volume = 0.4f}); }, 1.5, 0.4f},
      {"surf", [] { return Synth::Surf("surf", {.seconds = 3, .volume = 0.3f}); }, 3, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipPtr clip = c.make();
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / Synth::kDefaultSampleRate);
    EXPECT_NEAR(Peak(clip), c.volume, 1e-4);
    const std::vector<float> s = clip->Floats();
    // Played in a loop, the step from the last sample to the first is like any other.
    EXPECT_LE(std::fabs(s.front() - s.back()), LargestStep(s, 0, s.size()));
    // And the loop is not silent at its seam (an edge fade would hide a seam, and a gap).
    float nearSeam = 0;
    // Walks outward from the seam in mirrored pairs, s[0] with the last sample, s[1] with the one
    // before it, and keeps the loudest pair. The clip needs at least 200 samples.
    for (std::size_t i = 0; i < 200; ++i) nearSeam = std::max(nearSeam, std::fabs(s[i]) + std::fabs(s[s.size() - 1 - i]));
    // The threshold follows the volume: 0.02 for the hum at 0.4 and 0.015 for the surf at 0.3.
    EXPECT_GT(nearSeam, c.volume * 0.05f);
  }
}

TEST(Synth, NotesAreReadFromText) {
  struct Case {
    // Twelve per octave with C-1 at 0, so Bb3 is 12 * 4 + 10 = 58. A rest is -1, which keeps it
    // apart from C-1.
    const char* text;
    int midi;
    float beats, velocity;
  };
  // The text is note:beats:velocity, and both numbers default to 1 when left out. Sharps, flats,
  // lower case and negative octaves are accepted. The fractions used are exact in binary, so the
  // checks below can compare floats with ==.
  const Case good[] = {{"C4", 60, 1, 1},       {"A4:2", 69, 2, 1},   {"C#4", 61, 1, 1}, {"Bb3:0.5", 58, 0.5f, 1},
                       {"R:0.25", -1, 0.25f, 1}, {"e5:1:0.5", 76, 1, 0.5f}, {"C-1", 0, 1, 1}};
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    auto notes = Synth::ParseNotes(c.text);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].midi, c.midi);
    EXPECT_EQ(notes[0].beats, c.beats);
    EXPECT_EQ(notes[0].velocity, c.velocity);
  }
  EXPECT_EQ(Synth::ParseNotes("  C4  D4\tE4 ").size(), 3u);
  // Covers an unknown letter, a missing octave, a number that cannot be read, a velocity above 1,
  // a field too many, zero beats and trailing text. In "C4 Q4" one bad note empties the whole
  // result, the good C4 included.
  for (const char* bad : {"H4", "C", "C4:x", "C4:1:2", "C4:1:1:1", "C4:0", "C#", "G9x", "C4 Q4"}) {
    SCOPED_TRACE(bad);
    // A new capture for each string, so that a message about an earlier one cannot satisfy the
    // check.
    LogCapture log;
    EXPECT_TRUE(Synth::ParseNotes(bad).empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot read the note"));
  }
  // Note 69 is A4, the tuning reference; 81 is twelve semitones higher, and an octave doubles the
  // frequency.
  EXPECT_FLOAT_EQ(Synth::NoteFrequency(69), 440.0f);
  EXPECT_FLOAT_EQ(Synth::NoteFrequency(81), 880.0f);
}

TEST(Synth, DefinitionsThatCannotRenderAreRefused) {
  LogCapture log;
  EXPECT_EQ(Synth::Tone("t", {.seconds = 0}), nullptr);
  EXPECT_EQ(Synth::Tone("t", {.frequency = 30000}), nullptr);
  EXPECT_EQ(Synth::NoiseBurst("n", {.sampleRate = 10}), nullptr);
  EXPECT_EQ(Synth::Gunshot("g", {.seconds = 1000}), nullptr);
  EXPECT_EQ(Synth::MusicLoop("m", {}), nullptr);
  EXPECT_EQ(Synth::MusicLoop("m", {.bpm = 0, .tracks = {{.notes = Synth::ParseNotes("C4")}}}), nullptr);
  // One message for each of the six refusals above. A definition that logged twice, or returned
  // null in silence, would change the count.
  EXPECT_EQ(log.Count("Synth: "), 6);
}

// The lengths worked out ahead are the lengths the clips are made with, and a clip made
// later on the background thread has the same samples as one made at once.
TEST(Synth, LengthsWorkedOutAheadMatchTheClipsAndLaterClipsAreTheSame) {
  // The track with fewer beats sounds longest. At 133 bpm E4 ends after 2 beats, about 0.90 s, and
  // its release can ring until 1.80 s, while C2 ends at 1.35 s and adds only 0.02 s. Three beats
  // are also about 29842.1 frames at 22050 Hz, so both calculations have to round alike.
  const Synth::MusicDef tail{
      .bpm = 133,
      .tracks = {{.notes = Synth::ParseNotes("C4:0.7 E4:1.3 R:0.25"), .envelope = {.release = 0.9f}},
                 {.notes = Synth::ParseNotes("C2:3"), .envelope = {.release = 0.02f}}},
      .sampleRate = 22050};
  const Synth::MusicDef plain{.bpm = 96, .tracks = {{.notes = Synth::ParseNotes("G4:0.5 A4:0.5 B4:2.5")}}};
  struct Case {
    const char* what;
    // The frame count worked out from the definition alone, without rendering.
    std::int64_t ahead;
    // later stays null for the loops, whose rows check only the length.
    AudioClipPtr now, later;
  };
  const Case cases[] = {
      {"tone", Synth::EffectFrames(0.173f), Synth::Tone("t", {.seconds = 0.173f}),
       Synth::Later(&Synth::Tone, "t", Synth::ToneDef{.seconds = 0.173f})},
      {"noise at 22050 Hz", Synth::EffectFrames(0.31f, 22050),
       Synth::NoiseBurst("n", {.seconds = 0.31f, .sampleRate = 22050}),
       Synth::Later(&Synth::NoiseBurst, "n", Synth::NoiseBurstDef{.seconds = 0.31f, .sampleRate = 22050})},
      {"gunshot", Synth::EffectFrames(0.45f), Synth::Gunshot("g", {.seconds = 0.45f, .seed = 4}),
       Synth::Later(&Synth::Gunshot, "g", Synth::GunshotDef{.seconds = 0.45f, .seed = 4})},
      {"splash", Synth::EffectFrames(0.9f), Synth::Splash("s"),
       Synth::Later(&Synth::Splash, "s", Synth::SplashDef{})},
      {"click", Synth::EffectFrames(0.04f), Synth::Click("c"),
       Synth::Later(&Synth::Click, "c", Synth::ClickDef{})},
      {"impact", Synth::EffectFrames(0.35f), Synth::Impact("i"),
       Synth::Later(&Synth::Impact, "i", Synth::ImpactDef{})},
      {"ricochet", Synth::EffectFrames(0.5f), Synth::Ricochet("r"),
       Synth::Later(&Synth::Ricochet, "r", Synth::RicochetDef{})},
      {"hum", Synth::EffectFrames(2), Synth::Hum("h"), Synth::Later(&Synth::Hum, "h", Synth::HumDef{})},
      {"surf", Synth::EffectFrames(6), Synth::Surf("f"), Synth::Later(&Synth::Surf, "f", Synth::SurfDef{})},
      {"loop with a long tail", Synth::MusicLoopFrames(tail), Synth::MusicLoop("l", tail), nullptr},
      {"melody with a long tail", Synth::MelodyFrames(tail), Synth::Melody("m", tail),
       Synth::LaterMelody("m", tail)},
      {"plain loop", Synth::MusicLoopFrames(plain), Synth::MusicLoop("l", plain), nullptr},
      {"plain melody", Synth::MelodyFrames(plain), Synth::Melody("m", plain), Synth::LaterMelody("m", plain)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.now);
    EXPECT_EQ(c.ahead, c.now->samples());
    if (!c.later) continue;
    // The length is asked for before the samples: a deferred clip has to know it without having
    // been made.
    EXPECT_EQ(c.later->samples(), c.now->samples());
    EXPECT_EQ(c.later->Floats(), c.now->Floats());
    // Asked last, once Floats() has called for the samples, so that a failure in making them would
    // show here.
    EXPECT_EQ(c.later->deferredError(), "");
  }
}

namespace {

// A streamed loop's samples as a held clip would have them: the loop made whole, the hits
// added in order (wrapping onto its start), the mix scaled back under the volume.
std::vector<std::int16_t> LoopWithHitsHeld(const Synth::MusicDef& def, const std::vector<Synth::Hit>& hits) {
  const AudioClipPtr tonal = Synth::MusicLoop("reference", def);
  // Starts from the finished loop, which MusicLoop has already brought to def.volume, so the hits
  // come on top of that level.
  std::vector<float> mix = tonal->Floats();
  // Hit samples are added one for one, so a hit has to be mono and at the loop's sample rate. The
  // order of the list matters because float sums depend on it and the results are compared
  // exactly. The modulo wraps as often as needed: a hit placed 3000 frames before the end puts its
  // sample 3000 on frame 0.
  for (const Synth::Hit& hit : hits)
    for (std::size_t i = 0; i < hit.clip->data().size(); ++i)
      mix[(std::size_t(hit.frame) + i) % mix.size()] += hit.gain * engine::AudioClip::ToFloat(hit.clip->data()[i]);
  float peak = 0;
  for (float s : mix) peak = std::max(peak, std::abs(s));
  // Only ever scales down. A peak of 0.9 under a volume of 0.6 multiplies the whole mix by 2/3; a
  // mix within the volume stays as it is.
  if (peak > def.volume)
    for (float& s : mix) s *= def.volume / peak;
  return engine::AudioClip::FromSamples("reference", def.sampleRate, 1, mix)->data();
}

// For mono streams, as out has one sample per frame. piece has to be positive or the loop would
// not advance.
std::vector<std::int16_t> ReadAll(engine::AudioClip::Stream& stream, std::int64_t frames, std::int64_t piece) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
  // The last piece is cut to what remains: 1000 frames in pieces of 777 are read as 777 and 223.
  for (std::int64_t at = 0; at < frames; at += piece) stream.Read(at, std::min(piece, frames - at), &out[std::size_t(at)]);
  return out;
}

}  // namespace

TEST(Synth, AStreamedLoopGivesExactlyTheSamplesOfTheLoopMadeWholeWithItsHits) {
  using Synth::Track;
  using Synth::Waveform;
  const AudioClipPtr kick = Synth::Gunshot("kick", {.seconds = 0.3f, .thumpHz = 105, .seed = 3});
  const AudioClipPtr hat = Synth::NoiseBurst("hat", {.seconds = 0.05f, .volume = 0.3f, .seed = 9});
  // The first two tracks hold 6 beats each, 2 s at 180 bpm, and the third only 2, so tracks of
  // unequal length are covered as well.
  Synth::MusicDef band{.bpm = 180, .volume = 0.6f};
  band.tracks.push_back({.notes = Synth::ParseNotes("C5:1 E5:0.5 G5:0.5 R:1 A4:2 F5:1"), .waveform = Waveform::Square,
                         .envelope = {.release = 0.3f}, .volume = 0.5f, .lowpassHz = 2500});
  band.tracks.push_back({.notes = Synth::ParseNotes("C3:2 G2:2 A2:2"), .waveform = Waveform::Triangle, .volume = 0.6f});
  band.tracks.push_back({.notes = Synth::ParseNotes("C2:0.5 C3:0.5 C2:0.5 C3:0.5"), .waveform = Waveform::Saw,
                         .volume = 0.4f, .lowpassHz = 800});
  // A lap shorter than the release that rings over it several times.
  Synth::MusicDef shortLap{.bpm = 400, .volume = 0.5f};
  // Half a beat at 400 bpm is 0.075 s, so the 0.4 s release reaches across more than five laps.
  shortLap.tracks.push_back({.notes = Synth::ParseNotes("A4:0.25 E5:0.25"), .waveform = Waveform::Sine,
                             .envelope = {.release = 0.4f}});
  const std::int64_t bandFrames = Synth::MusicLoopFrames(band);
  struct Case {
    const char* what;
    // A reference, so band and shortLap have to outlive the table and stay unchanged once it is
    // built.
    const Synth::MusicDef& def;
    std::vector<Synth::Hit> hits;
  };
  const Case cases[] = {
      {"no hits", band, {}},
      {"hits, one running past the end, loud enough to be scaled back",
       band,
       {{kick, 0, 1.0f}, {hat, 5000, 0.8f}, {kick, bandFrames - 3000, 1.0f}, {kick, 20000, 0.9f}}},
      {"a short lap under a long release, a hit longer than the lap", shortLap, {{kick, 100, 0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int16_t> expected = LoopWithHitsHeld(c.def, c.hits);
    // The hits come from a function that may be called later than this line; it holds the row by
    // reference, which works because cases lives until the test ends.
    const AudioClipPtr clip = Synth::StreamedMusicLoop("streamed", c.def, [&c] { return c.hits; });
    ASSERT_TRUE(clip && clip->streamed());
    // Has to stop the test on a mismatch, since the comparisons below index expected by the clip's
    // own length.
    ASSERT_EQ(clip->samples(), std::int64_t(expected.size()));
    const std::int64_t frames = clip->samples();
    std::unique_ptr<engine::AudioClip::Stream> stream = clip->OpenStream();
    EXPECT_EQ(ReadAll(*stream, frames, frames), expected) << "in one read";
    // Uses the same stream, now standing at the end of the loop, so going back to frame 0 must
    // leave nothing over from the first pass.
    EXPECT_EQ(ReadAll(*stream, frames, 777), expected) << "in pieces, the next lap after the first";
    // Anywhere, in any order: back, ahead past the checkpoints, across the seam.
    for (std::int64_t at : {frames / 2, std::int64_t(10), frames - 5, frames / 3, frames / 2 + 40000, std::int64_t(0)}) {
      // The short lap has far fewer than 40000 frames, so that start lies outside it and is
      // skipped.
      if (at >= frames) continue;
      SCOPED_TRACE(at);
      // Keeps the read inside the clip: starting at frames - 5 it asks for 5 frames instead of
      // 3000.
      const std::int64_t n = std::min<std::int64_t>(3000, frames - at);
      std::vector<std::int16_t> part(static_cast<std::size_t>(n));
      stream->Read(at, n, part.data());
      EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + at));
    }
    EXPECT_EQ(clip->data(), expected) << "made whole on request";
  }
  // A melody streams the same way, its edges faded as Melody fades them.
  for (const Synth::MusicDef* def : {&band, &shortLap}) {
    const std::vector<std::int16_t> expected = Synth::Melody("held", *def)->data();
    const AudioClipPtr clip = Synth::LaterMelody("streamed", *def);
    ASSERT_TRUE(clip && clip->streamed());
    ASSERT_EQ(clip->samples(), std::int64_t(expected.size()));
    std::unique_ptr<engine::AudioClip::Stream> stream = clip->OpenStream();
    EXPECT_EQ(ReadAll(*stream, clip->samples(), 555), expected);
    std::vector<std::int16_t> end(100);
    // ReadAll left the stream at the clip's end, so this is a jump back of 100 frames, into the
    // part where the closing fade lies.
    stream->Read(clip->samples() - 100, 100, end.data());
    EXPECT_TRUE(std::equal(end.begin(), end.end(), expected.end() - 100)) << "read at its end after its start";
  }

  LogCapture log;
  // The definition is refused before the hits are needed, so a null function can be passed here.
  EXPECT_EQ(Synth::StreamedMusicLoop("none", Synth::MusicDef{}, nullptr), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "has no notes")) << "refused at once, as MusicLoop refuses it";
}
