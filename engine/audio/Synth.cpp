#include "engine/audio/Synth.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/Log.h"

namespace engine::Synth {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// These floors keep an envelope from jumping, which would click, and from dividing by zero. At
// 44100 Hz the attack lasts at least 88 samples.
constexpr float kMinAttack = 0.002f;
constexpr float kMinRelease = 0.006f;
// Seconds faded at the edges of a clip that does not loop: short at the start, so hits
// keep their attack.
constexpr float kFadeIn = 0.0005f;
constexpr float kFadeOut = 0.003f;

// [SECTION] Building blocks

class Random {
 public:
  // A state of 0 would stay 0 through every shift and xor, giving a constant instead of noise, so
  // seed 0 is replaced.
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  // Uniform in [-1, 1).
  float Noise() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly. Divided by 2^23 they span 0 to just under 2, so the
    // result runs from -1 to just under 1.
    return float(state_ >> 8) / float(1u << 23) - 1.0f;
  }
  // Uniform in [0, 1).
  float Unit() { return (Noise() + 1.0f) * 0.5f; }

 private:
  std::uint32_t state_;
};

class OnePole {
 public:
  OnePole(double cutoffHz, int rate) { SetCutoff(cutoffHz, rate); }
  void SetCutoff(double cutoffHz, int rate) {
    a_ = float(1.0 - std::exp(-kTwoPi * std::max(1.0, cutoffHz) / rate));
  }
  float Low(float x) { return y_ += a_ * (x - y_); }
  float state() const { return y_; }
  void SetState(float y) { y_ = y; }

 private:
  float a_ = 1;
  float y_ = 0;
};

// Band-limited step correction (polyBLEP) for a phase t in [0, 1) advancing by dt.
double PolyBlep(double t, double dt) {
  // Just after the step the correction climbs from -1 at t = 0 to 0 at t = dt. The branch below
  // mirrors it before the step, going from 0 up to 1. Elsewhere it is 0, so only the samples next
  // to a jump change.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// One sample of a waveform at phase [0, 1) advancing by dt a sample.
template <Waveform W>
double Wave(double phase, double dt) {
  if constexpr (W == Waveform::Sine) {
    return std::sin(kTwoPi * phase);
  } else if constexpr (W == Waveform::Triangle) {
    return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  } else if constexpr (W == Waveform::Square) {
    double v = phase < 0.5 ? 1.0 : -1.0;
    double half = phase + 0.5;
    if (half >= 1) half -= 1;
    return v + PolyBlep(phase, dt) - PolyBlep(half, dt);
  } else {
    return 2 * phase - 1 - PolyBlep(phase, dt);
  }
}

// The next phase: phase + dt wrapped into [0, 1). Exact for dt < 1 (as std::fmod is).
double Advance(double phase, double dt) {
  phase += dt;
  return phase >= 1 ? phase - 1 : phase;
}

// An ADSR envelope released `hold` seconds after the note started, its limits worked
// out once: Level(t) is the level t seconds after the start.
class NoteEnvelope {
 public:
  NoteEnvelope(const Envelope& e, double hold)
      : a_(std::max(kMinAttack, e.attack)),
        d_(std::max(0.0f, e.decay)),
        s_(std::clamp(e.sustain, 0.0f, 1.0f)),
        r_(std::max(kMinRelease, e.release)),
        hold_(hold),
        atHold_(Held(hold)) {}

  double Level(double t) const {
    if (t < 0) return 0;
    if (t < hold_) return Held(t);
    const double x = (t - hold_) / r_;
    if (x >= 1) return 0;
    return atHold_ * (1 - x) * (1 - x);
  }

 private:
  double Held(double x) const {
    if (x < a_) return x / a_;
    if (x < a_ + d_) return 1 - (1 - s_) * (x - a_) / d_;
    return s_;
  }
  double a_, d_, s_, r_, hold_, atHold_;
};

// Writes (or, with Add, adds) `count` samples of a note from phase 0 into `out`, scaled
// by its envelope and `gain`; the sample k is at k / rate seconds.
template <Waveform W, bool Add>
void RenderNote(float* out, std::size_t count, double dt, const NoteEnvelope& envelope, double gain, int rate) {
  double phase = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const float v = float(Wave<W>(phase, dt) * envelope.Level(double(k) / rate) * gain);
    if constexpr (Add)
      out[k] += v;
    else
      out[k] = v;
    phase = Advance(phase, dt);
  }
}

template <bool Add>
void RenderNote(Waveform w, float* out, std::size_t count, double dt, const NoteEnvelope& envelope, double gain,
                int rate) {
  switch (w) {
    case Waveform::Sine: return RenderNote<Waveform::Sine, Add>(out, count, dt, envelope, gain, rate);
    case Waveform::Triangle: return RenderNote<Waveform::Triangle, Add>(out, count, dt, envelope, gain, rate);
    case Waveform::Square: return RenderNote<Waveform::Square, Add>(out, count, dt, envelope, gain, rate);
    case Waveform::Saw: return RenderNote<Waveform::Saw, Add>(out, count, dt, envelope, gain, rate);
  }
}

bool CheckCommon(const std::string& name, float seconds, float maxSeconds, int rate) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(seconds > 0) || seconds > maxSeconds) {
    Log::Error("Synth: '" + name + "' needs a length between 0 and " + std::to_string(int(maxSeconds)) + " seconds");
    return false;
  }
  if (rate < AudioClip::kMinSampleRate || rate > AudioClip::kMaxSampleRate) {
    Log::Error("Synth: '" + name + "' has an unsupported sample rate " + std::to_string(rate));
    return false;
  }
  return true;
}

// At least one frame comes back, so callers can index and divide by the count. Half a second at
// 44100 Hz is 22050 frames.
std::size_t Frames(double seconds, int rate) { return std::max<std::size_t>(1, std::size_t(std::llround(seconds * rate))); }

// Fades the first and last moments (a loop has no edges), then scales to the peak level.
void Finish(std::vector<float>& s, float volume, int rate, bool fadeEdges) {
  if (fadeEdges) {
    // Half the clip is the limit for both fades, so they cannot overlap in a very short one.
    const std::size_t in = std::min(s.size() / 2, std::size_t(kFadeIn * rate));
    const std::size_t out = std::min(s.size() / 2, std::size_t(kFadeOut * rate));
    for (std::size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
    // Counts backwards from the last sample, which is multiplied by 0.
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
  }
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const float level = std::clamp(volume, 0.0f, 1.0f);
  // Scaling to the measured peak makes the generators' own factors matter only relative to each
  // other. A peak of 0.5 with volume 0.8 multiplies by 1.6; a silent buffer is left alone, as it
  // would divide by 0.
  if (peak > 0)
    for (float& v : s) v *= level / peak;
}

AudioClipPtr Make(std::string name, int rate, std::vector<float> s) {
  return AudioClip::FromSamples(std::move(name), rate, 1, std::move(s));
}

}  // namespace

// [SECTION] Effects

AudioClipPtr Tone(std::string name, const ToneDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  if (!(def.frequency > 0) || def.frequency >= def.sampleRate / 2.0f) {
    Log::Error("Synth: tone '" + name + "' needs a frequency between 0 and half the sample rate");
    return nullptr;
  }
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  const double dt = def.frequency / rate;
  const double release = std::max(kMinRelease, def.envelope.release);
  const double hold = std::max(0.0, def.seconds - release);
  RenderNote<false>(def.waveform, s.data(), s.size(), dt, NoteEnvelope(def.envelope, hold), 1.0, rate);
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

AudioClipPtr NoiseBurst(std::string name, const NoiseBurstDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  Random rng(def.seed);
  OnePole lp1(def.lowpassHz, rate), lp2(def.lowpassHz, rate);
  const double attack = std::max(kMinAttack, def.attack);
  // Five time constants leave e^-5, about 0.7 % of the level, at the end of the clip, so little is
  // cut off.
  const double tau = std::max(0.01, (def.seconds - attack) / 5);  // decays ~5 time constants
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const double env = t < attack ? t / attack : std::exp(-(t - attack) / tau);
    s[i] = float(lp2.Low(lp1.Low(rng.Noise())) * env);
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

// Adds four layers, each with its own decay, under one short attack. Crack, body and tail filter
// the same noise sample, so they act as parts of one bang; the thump is a separate sine.
AudioClipPtr Gunshot(std::string name, const GunshotDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  Random rng(def.seed);
  OnePole crackLp(def.brightnessHz, rate), crackHp(400, rate);
  OnePole bodyLp(3000, rate), bodyLp2(3000, rate);
  OnePole tailLp(900, rate), tailLp2(900, rate);
  const double thumpStart = std::max(30.0f, def.thumpHz);
  double thumpPhase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const float n = rng.Noise();
    // Crack: bright noise, high-passed, gone within ~40 ms.
    crackLp.SetCutoff(def.brightnessHz * std::exp(-t / 0.03) + 800, rate);
    const float bright = crackLp.Low(n);
    // Taking the low part away from the bright noise leaves what lies above roughly 400 Hz.
    const double crack = (bright - crackHp.Low(bright)) * std::exp(-t / 0.012);
    // Body: noise whose cut-off falls from ~3 kHz to ~250 Hz.
    const double cutoff = 250 + 2750 * std::exp(-t / 0.05);
    bodyLp.SetCutoff(cutoff, rate);
    bodyLp2.SetCutoff(cutoff, rate);
    const double body = bodyLp2.Low(bodyLp.Low(n)) * std::exp(-t / 0.07) * 1.6;
    // Thump: a sine falling an octave and a half.
    const double thumpHz = thumpStart * (0.35 + 0.65 * std::exp(-t / 0.04));
    // The pitch changes at each sample, so the phase is summed up step by step. Computing it as
    // pitch x t would bend the sweep, since a new pitch would also apply to the time already past.
    thumpPhase = std::fmod(thumpPhase + thumpHz / rate, 1.0);
    const double thump = std::sin(kTwoPi * thumpPhase) * std::exp(-t / 0.06) * 0.9;
    // Tail: dark noise, a little echo of the shot.
    const double tail = tailLp2.Low(tailLp.Low(n)) * std::exp(-t / std::max(0.05, def.seconds / 4.0)) * 0.9;
    const double attack = std::min(1.0, t / 0.0005);  // half a millisecond, no click
    s[i] = float((crack + body + thump + tail) * attack);
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

// Lays a band of darkening noise first and adds the bubbles on top. Both use one generator, so a
// change in the clip's length or rate shifts the draws and gives different bubbles.
AudioClipPtr Splash(std::string name, const SplashDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  Random rng(def.seed);
  OnePole lp1(2500, rate), lp2(2500, rate), hp(180, rate);
  const double attack = 0.025;
  const double tau = std::max(0.05, def.seconds / 4.5);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    // The wash darkens as it settles.
    const double cutoff = 600 + 2400 * std::exp(-t / (tau * 0.8));
    lp1.SetCutoff(cutoff, rate);
    lp2.SetCutoff(cutoff, rate);
    const float x = lp2.Low(lp1.Low(rng.Noise()));
    // Two low-pass filters cut the top and this subtraction cuts the rumble below about 180 Hz,
    // leaving a band.
    const float band = x - hp.Low(x);
    // The quarter sine reaches 1 at 25 ms, just where the exponential decay starts from 1, so the
    // two pieces join smoothly.
    const double env = t < attack ? std::sin(0.5 * std::numbers::pi * t / attack) : std::exp(-(t - attack) / tau);
    s[i] = float(band * env * 2.2);
  }
  // Bubbles: short sine chirps rising in pitch, each under a smooth (Hann) envelope.
  for (int b = 0; b < std::max(0, def.bubbles); ++b) {
    // Bubbles start from 0.04 s up to about 65 % of the clip's length later. In a 1 s clip the
    // latest begin near 0.69 s.
    const double start = 0.04 + rng.Unit() * def.seconds * 0.65;
    const double length = 0.025 + rng.Unit() * 0.045;
    const double f0 = 350 + rng.Unit() * 650;
    // Later bubbles are quieter, following the wash but fading more slowly than it does.
    const double level = (0.15 + rng.Unit() * 0.2) * std::exp(-start / (tau * 1.5));
    const std::size_t first = std::size_t(start * rate);
    const std::size_t count = std::size_t(length * rate);
    double phase = 0;
    // The second test cuts a bubble that would run past the end of the buffer.
    for (std::size_t k = 0; k < count && first + k < s.size(); ++k) {
      const double u = double(k) / double(count);
      const double f = f0 * (1 + 1.2 * u);  // the resonance rises as the bubble closes
      phase = std::fmod(phase + f / rate, 1.0);
      // The envelope is 0 at the start, 1 in the middle and back near 0 at the end, so a bubble
      // adds no click.
      const double hann = 0.5 - 0.5 * std::cos(kTwoPi * u);
      s[first + k] += float(std::sin(kTwoPi * phase) * hann * level);
    }
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

AudioClipPtr Click(std::string name, const ClickDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  if (!(def.frequency > 0) || def.frequency >= def.sampleRate / 2.0f) {
    Log::Error("Synth: click '" + name + "' needs a frequency between 0 and half the sample rate");
    return nullptr;
  }
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  // The seed is fixed because the settings have none; equal settings give equal clicks.
  Random rng(3);
  OnePole lp(6000, rate);
  // Seven time constants bring the tone down to about 0.1 % by the end, unless the 2 ms floor
  // applies in a very short clip.
  const double tau = std::max(0.002, def.seconds / 7.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const double env = std::min(1.0, t / 0.0008) * std::exp(-t / tau);
    // The pitch is constant, so the phase can be taken straight from t. The second partial sits
    // slightly off the octave, which makes the two drift against each other.
    const double tone = std::sin(kTwoPi * def.frequency * t) + 0.35 * std::sin(kTwoPi * def.frequency * 2.01 * t);
    const double tick = lp.Low(rng.Noise()) * std::exp(-t / 0.0015) * 0.6;
    s[i] = float(tone * env + tick);
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

AudioClipPtr Impact(std::string name, const ImpactDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  // The highest partial is 3.91 times the frequency, so the factor 5.5 keeps it well below half
  // the sample rate. At 44100 Hz the frequency must stay under about 4009 Hz.
  if (!(def.frequency > 0) || def.frequency * 5.5f >= def.sampleRate / 2.0f) {
    Log::Error("Synth: impact '" + name + "' needs a frequency between 0 and a tenth of the sample rate");
    return nullptr;
  }
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  Random rng(def.seed);
  OnePole lp(def.brightnessHz, rate), lp2(def.brightnessHz, rate);
  // Ratios of a struck plate's first modes: no common pitch, so it knocks instead of rings.
  constexpr double kRatios[] = {1.0, 1.59, 2.14, 2.65, 3.91};
  constexpr double kLevels[] = {1.0, 0.7, 0.45, 0.3, 0.2};
  const double ring = std::max(0.01f, def.ring);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    double partials = 0;
    // Higher partials die sooner: the fifth decays 1 + 4 x 0.6 = 3.4 times as fast as the first,
    // so the sound dulls as it rings.
    for (int k = 0; k < 5; ++k)
      partials += std::sin(kTwoPi * def.frequency * kRatios[k] * t) * kLevels[k] * std::exp(-t * (1 + k * 0.6) / ring);
    const double knock = lp2.Low(lp.Low(rng.Noise())) * std::exp(-t / 0.012) * 2.5;
    const double attack = std::min(1.0, t / 0.0008);
    s[i] = float((partials * 0.6 + knock) * attack);
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

// Mixes a gliding sine with a very short crack of noise. The whine rises over 10 ms while the
// crack needs only half a millisecond, so the hit is heard first.
AudioClipPtr Ricochet(std::string name, const RicochetDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxEffectSeconds, def.sampleRate)) return nullptr;
  if (!(def.startHz > 0) || !(def.endHz > 0) || std::max(def.startHz, def.endHz) >= def.sampleRate / 2.0f) {
    Log::Error("Synth: ricochet '" + name + "' needs pitches between 0 and half the sample rate");
    return nullptr;
  }
  const int rate = def.sampleRate;
  std::vector<float> s(Frames(def.seconds, rate));
  Random rng(def.seed);
  OnePole crackLp(6000, rate), crackHp(900, rate);
  const double tau = std::max(0.02, def.seconds / 4.0);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    const double u = t / def.seconds;
    // The whine glides down on a curve, with a flutter from the tumbling bullet.
    const double f = def.endHz + (def.startHz - def.endHz) * std::exp(-u * 3.0);
    const double flutter = 1 + 0.025 * std::sin(kTwoPi * 31 * t);
    // The pitch moves all the time, so the phase is accumulated; the flutter shifts it by up to
    // 2.5 % either way, 31 times a second.
    phase = std::fmod(phase + f * flutter / rate, 1.0);
    const double whineEnv = std::min(1.0, t / 0.01) * std::exp(-t / tau);
    const double whine = std::sin(kTwoPi * phase) * whineEnv * 0.5;
    const float bright = crackLp.Low(rng.Noise());
    const double crack = (bright - crackHp.Low(bright)) * std::exp(-t / 0.006) * 1.8;
    const double attack = std::min(1.0, t / 0.0005);
    s[i] = float((whine + crack) * attack);
  }
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

// [SECTION] Loops

AudioClipPtr Hum(std::string name, const HumDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxMusicSeconds, def.sampleRate)) return nullptr;
  const int rate = def.sampleRate;
  const std::size_t n = Frames(def.seconds, rate);
  // The lap is taken from the rounded frame count, not from the requested seconds, so that whole
  // cycles fit the real buffer.
  const double lap = double(n) / rate;
  // Whole cycles per lap for every periodic part: the last sample leads into the first.
  const double cycles = std::max(1.0, std::round(std::max(1.0f, def.frequency) * lap));
  // A main pitch of 50.3 Hz over 2 s is 100.6 cycles, rounded to 101, and so sounds at 50.5 Hz. A
  // throb of less than half a cycle per lap rounds to 0 and becomes a constant level.
  const double throbCycles = std::round(std::max(0.0f, def.throbHz) * lap);
  const int harmonics = std::max(1, def.harmonics);
  // Tests the rounded pitch of the top harmonic, since that is what is rendered.
  if (cycles * harmonics / lap >= rate / 2.0) {
    Log::Error("Synth: hum '" + name + "' has harmonics above half the sample rate");
    return nullptr;
  }
  const double depth = std::clamp(def.throbDepth, 0.0f, 1.0f);
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = double(i) / double(n);  // 0..1 over the lap
    double v = 0;
    // Harmonics weaken as k grows; the second has about 0.41 of the first's level. The offset k x
    // 0.7 staggers their starts so that they don't all begin together from 0.
    for (int k = 1; k <= harmonics; ++k) v += std::sin(kTwoPi * cycles * k * x + k * 0.7) / std::pow(k, 1.3);
    // The factor swings between 1 - depth and 1, so full depth reaches silence once per throb.
    const double throb = 1 - depth * 0.5 * (1 + std::sin(kTwoPi * throbCycles * x));
    s[i] = float(v * throb);
  }
  // Edge fades would be heard as a dip at every repeat, so they are off.
  Finish(s, def.volume, rate, false);
  return Make(std::move(name), rate, std::move(s));
}

AudioClipPtr Surf(std::string name, const SurfDef& def) {
  if (!CheckCommon(name, def.seconds, kMaxMusicSeconds, def.sampleRate)) return nullptr;
  const int rate = def.sampleRate;
  const std::size_t n = Frames(def.seconds, rate);
  // Render a little more than a lap and cross-fade the extra over the start (equal
  // power), so the noise runs on across the seam.
  const std::size_t fade = std::min(n / 2, std::size_t(0.25 * rate));
  std::vector<float> s(n + fade);
  Random rng(def.seed);
  OnePole lp1(def.lowpassHz, rate), lp2(def.lowpassHz, rate);
  for (int warm = 0; warm < rate / 10; ++warm) lp2.Low(lp1.Low(rng.Noise()));  // past the filters' start
  // The swells run in whole cycles per lap, so the extra part beyond the lap has the same swell as
  // the start it is mixed with.
  const int swells = std::max(1, def.swells);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double x = double(i) / double(n);
    // Swells at whole cycles per lap, with a slower one under them.
    const double swell = 0.55 + 0.3 * std::sin(kTwoPi * swells * x) + 0.15 * std::sin(kTwoPi * x + 1.3);
    s[i] = float(lp2.Low(lp1.Low(rng.Noise())) * swell);
  }
  for (std::size_t i = 0; i < fade; ++i) {
    const double a = double(i) / double(fade);
    // At i = 0 the sample is purely s[n], the natural successor of the lap's last sample s[n - 1];
    // by the end of the fade the original start has taken over. The square roots keep the loudness
    // even, because the two noises are unrelated and add by power. The reads at n + i lie beyond
    // what this loop writes.
    s[i] = float(s[i] * std::sqrt(a) + s[n + i] * std::sqrt(1 - a));
  }
  s.resize(n);
  Finish(s, def.volume, rate, false);
  return Make(std::move(name), rate, std::move(s));
}

// [SECTION] Music

float NoteFrequency(int midi) { return float(440.0 * std::pow(2.0, (midi - 69) / 12.0)); }

namespace {

// Adds every track into `s` from sample 0; notes that ring past the end of `s` are cut.
void RenderTracks(const MusicDef& def, std::vector<float>& s) {
  const int rate = def.sampleRate;
  const double beat = 60.0 / def.bpm;
  for (const Track& track : def.tracks) {
    OnePole lp(track.lowpassHz, rate), lp2(track.lowpassHz, rate);
    const bool soften = track.waveform == Waveform::Square || track.waveform == Waveform::Saw;
    std::vector<float> buf(s.size(), 0.0f);
    double start = 0;
    for (const Note& note : track.notes) {
      const double length = std::max(0.0f, note.beats) * beat;
      if (note.midi >= 0 && length > 0) {
        const double f = NoteFrequency(std::clamp(note.midi, 0, 127));
        const double dt = f / rate;
        const double hold = std::max(double(kMinAttack), length * std::clamp(track.legato, 0.05f, 1.0f));
        const double ring = hold + std::max(kMinRelease, track.envelope.release);
        const std::size_t first = std::size_t(std::llround(start * rate));
        const std::size_t count = std::size_t(std::ceil(ring * rate));
        const double velocity = std::clamp(note.velocity, 0.0f, 1.0f);
        if (f < rate / 2.0 && first < buf.size())
          RenderNote<true>(track.waveform, buf.data() + first, std::min(count, buf.size() - first), dt,
                           NoteEnvelope(track.envelope, hold), velocity, rate);
      }
      start += length;
    }
    if (soften) {
      // The ringing tail is filtered too, so what a loop folds back over its start
      // sounds like the rest.
      for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = lp2.Low(lp.Low(buf[i]));
    }
    const float level = std::clamp(track.volume, 0.0f, 1.0f);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += buf[i] * level;
  }
}

struct Layout {
  double seconds = 0;  // longest track
  double tail = 0;     // longest release
};

Layout MusicLayout(const MusicDef& def) {
  Layout layout;
  const double beat = 60.0 / def.bpm;
  for (const Track& t : def.tracks) {
    double beats = 0;
    for (const Note& n : t.notes) beats += std::max(0.0f, n.beats);
    layout.seconds = std::max(layout.seconds, beats * beat);
    layout.tail = std::max(layout.tail, double(std::max(kMinRelease, t.envelope.release)));
  }
  return layout;
}

bool CheckMusic(const std::string& name, const MusicDef& def, Layout& layout) {
  if (!(def.bpm >= 20 && def.bpm <= 400)) {
    Log::Error("Synth: music '" + name + "' needs a tempo between 20 and 400 beats per minute");
    return false;
  }
  layout = MusicLayout(def);
  if (layout.seconds <= 0) {
    Log::Error("Synth: music '" + name + "' has no notes");
    return false;
  }
  return CheckCommon(name, float(layout.seconds + layout.tail), kMaxMusicSeconds, def.sampleRate);
}

}  // namespace

AudioClipPtr MusicLoop(std::string name, const MusicDef& def) {
  Layout layout;
  if (!CheckMusic(name, def, layout)) return nullptr;
  const int rate = def.sampleRate;
  const std::size_t loop = Frames(layout.seconds, rate);
  // Render one lap and its ringing tail, then fold the tail back over the start: what
  // rings past the end is heard at the start of the next lap, as in a real repeat.
  std::vector<float> s(loop + Frames(layout.tail, rate) + 1, 0.0f);
  RenderTracks(def, s);
  // The remainder handles a tail longer than the lap: with a lap of 1000 frames, frame 2300 lands
  // on 300. Writes stay below `loop` and reads start at it, so no tail sample is added twice.
  for (std::size_t i = loop; i < s.size(); ++i) s[(i - loop) % loop] += s[i];
  s.resize(loop);
  // The level is set after folding, because the added tail can raise the peak.
  Finish(s, def.volume, rate, false);
  return Make(std::move(name), rate, std::move(s));
}

// [SECTION] Streamed music loops

namespace {

// Adds samples [from, to) of a note (sample k at k / rate seconds after its start) to
// out[0..), carrying its phase: the same arithmetic as RenderNote, resumable anywhere.
template <Waveform W>
void AddNoteSpan(float* out, std::size_t from, std::size_t to, double& phase, double dt, const NoteEnvelope& envelope,
                 double gain, int rate) {
  for (std::size_t k = from; k < to; ++k) {
    out[k - from] += float(Wave<W>(phase, dt) * envelope.Level(double(k) / rate) * gain);
    phase = Advance(phase, dt);
  }
}

void AddNoteSpan(Waveform w, float* out, std::size_t from, std::size_t to, double& phase, double dt,
                 const NoteEnvelope& envelope, double gain, int rate) {
  switch (w) {
    case Waveform::Sine: return AddNoteSpan<Waveform::Sine>(out, from, to, phase, dt, envelope, gain, rate);
    case Waveform::Triangle: return AddNoteSpan<Waveform::Triangle>(out, from, to, phase, dt, envelope, gain, rate);
    case Waveform::Square: return AddNoteSpan<Waveform::Square>(out, from, to, phase, dt, envelope, gain, rate);
    case Waveform::Saw: return AddNoteSpan<Waveform::Saw>(out, from, to, phase, dt, envelope, gain, rate);
  }
}

// One note as RenderTracks places it: samples [first, first + count) of the rendering.
struct PlannedNote {
  std::size_t first = 0;
  std::size_t count = 0;
  double dt = 0;
  NoteEnvelope envelope;
  double gain = 0;
};

struct PlannedTrack {
  Waveform waveform = Waveform::Sine;
  bool soften = false;
  OnePole lp{1, 1}, lp2{1, 1};  // at rest
  float level = 0;
  std::vector<PlannedNote> notes;  // in start order
};

// Where one track's rendering stands before a sample: the notes sounding (each with the
// sample index within it and its phase), the next note to start and the filters.
struct TrackState {
  struct Sounding {
    std::size_t note = 0;
    std::size_t k = 0;
    double phase = 0;
  };
  std::vector<Sounding> sounding;  // in note order
  std::size_t next = 0;
  float lp = 0, lp2 = 0;
};

class LoopSource;

// Renders the loop in order, a chunk at a time, and keeps its place.
class LoopStream final : public AudioClip::Stream {
 public:
  static constexpr std::size_t kChunk = 1024;

  explicit LoopStream(std::shared_ptr<const LoopSource> source);
  void Read(std::int64_t first, std::int64_t count, std::int16_t* out) override;
  // The mix of [first, first + count) before its last scaling (count <= kChunk).
  void MixChunk(std::size_t first, std::size_t count, float* out);
  // The rendering (before folding) of [at, at + count) from where the stream stands.
  void RenderChunk(std::size_t count, float* out);
  void SeekTo(std::size_t frame);
  std::size_t at() const { return at_; }
  const std::vector<TrackState>& states() const { return states_; }

 private:
  std::shared_ptr<const LoopSource> keep_;
  const LoopSource& source_;
  std::vector<TrackState> states_;
  std::size_t at_ = 0;  // the next sample of the rendering
  std::vector<float> buf_, tonal_, mix_;
};

class LoopSource final : public AudioClip::StreamSource, public std::enable_shared_from_this<LoopSource> {
 public:
  // Every this many samples the preparation notes the tracks' state, so a stream can start
  // near any place.
  static constexpr std::size_t kCheckpointEvery = 16 * LoopStream::kChunk;

  std::unique_ptr<AudioClip::Stream> Open() const override { return std::make_unique<LoopStream>(shared_from_this()); }

  int rate = 0;
  std::size_t loop = 0;   // the clip's frames
  std::size_t total = 0;  // the rendering: one lap and its ringing tail
  std::vector<PlannedTrack> tracks;
  std::vector<float> tail;  // the rendering past the loop's end, [loop, total)
  std::size_t fadeIn = 0, fadeOut = 0;  // a melody's faded edges, in samples
  float tonalScale = 1;     // the loop's own peak level
  bool limit = false;       // the mix is scaled back under the volume
  float mixScale = 1;
  std::vector<Hit> hits;
  std::vector<std::vector<TrackState>> checkpoints;  // at 0, kCheckpointEvery, ...

  // Sample j of the lap: its rendering with what rang past the end of earlier laps over it
  // (a loop), or faded at the clip's edges (a melody).
  float Folded(std::size_t j, float rendered) const {
    float v = rendered;
    for (std::size_t i = j + loop; i < total; i += loop) v += tail[i - loop];
    if (j < fadeIn) v *= float(j) / float(fadeIn);
    if (loop - 1 - j < fadeOut) v *= float(loop - 1 - j) / float(fadeOut);
    return v;
  }
  // The same at the loop's own peak level, rounded to 16 bits: the loop before its hits.
  float Tonal(std::size_t j, float rendered) const {
    return AudioClip::ToFloat(AudioClip::FromFloat(Folded(j, rendered) * tonalScale));
  }
};

LoopStream::LoopStream(std::shared_ptr<const LoopSource> source)
    : keep_(std::move(source)), source_(*keep_), buf_(kChunk), tonal_(kChunk), mix_(kChunk) {
  states_.resize(source_.tracks.size());
  for (std::size_t t = 0; t < states_.size(); ++t) states_[t].sounding.reserve(source_.tracks[t].notes.size());
}

void LoopStream::RenderChunk(std::size_t count, float* out) {
  std::fill_n(out, count, 0.0f);
  const std::size_t begin = at_, end = at_ + count;
  for (std::size_t t = 0; t < source_.tracks.size(); ++t) {
    const PlannedTrack& track = source_.tracks[t];
    TrackState& state = states_[t];
    while (state.next < track.notes.size() && track.notes[state.next].first < end)
      state.sounding.push_back({state.next++, 0, 0.0});
    std::fill_n(buf_.data(), count, 0.0f);
    for (TrackState::Sounding& s : state.sounding) {
      const PlannedNote& note = track.notes[s.note];
      const std::size_t from = std::max(note.first, begin);
      const std::size_t to = std::min(note.first + note.count, end);
      if (from >= to) continue;
      AddNoteSpan(track.waveform, buf_.data() + (from - begin), from - note.first, to - note.first, s.phase, note.dt,
                  note.envelope, note.gain, source_.rate);
      s.k = to - note.first;
    }
    std::erase_if(state.sounding, [&](const TrackState::Sounding& s) { return s.k >= track.notes[s.note].count; });
    if (track.soften) {
      OnePole lp = track.lp, lp2 = track.lp2;
      lp.SetState(state.lp);
      lp2.SetState(state.lp2);
      for (std::size_t i = 0; i < count; ++i) buf_[i] = lp2.Low(lp.Low(buf_[i]));
      state.lp = lp.state();
      state.lp2 = lp2.state();
    }
    for (std::size_t i = 0; i < count; ++i) out[i] += buf_[i] * track.level;
  }
  at_ = end;
}

void LoopStream::SeekTo(std::size_t frame) {
  if (frame == at_) return;
  if (frame < at_ || frame - at_ >= LoopSource::kCheckpointEvery) {
    const std::size_t c = std::min(frame / LoopSource::kCheckpointEvery, source_.checkpoints.size() - 1);
    const std::vector<TrackState>& saved = source_.checkpoints[c];
    for (std::size_t t = 0; t < states_.size(); ++t) {
      states_[t].sounding.assign(saved[t].sounding.begin(), saved[t].sounding.end());
      states_[t].next = saved[t].next;
      states_[t].lp = saved[t].lp;
      states_[t].lp2 = saved[t].lp2;
    }
    at_ = c * LoopSource::kCheckpointEvery;
  }
  while (at_ < frame) RenderChunk(std::min(kChunk, frame - at_), tonal_.data());
}

void LoopStream::MixChunk(std::size_t first, std::size_t count, float* out) {
  SeekTo(first);
  RenderChunk(count, tonal_.data());
  for (std::size_t i = 0; i < count; ++i) out[i] = source_.Tonal(first + i, tonal_[i]);
  // The hits' parts in [first, first + count), hit after hit and each in its own order.
  const std::size_t n = source_.loop, end = first + count;
  for (const Hit& hit : source_.hits) {
    const std::vector<std::int16_t>& h = hit.clip->data();
    const std::size_t at = std::size_t(hit.frame), len = h.size();
    for (std::size_t lap = at / n * n; lap + first < at + len; lap += n) {
      const std::size_t from = std::max(lap + first, at), to = std::min(lap + end, at + len);
      for (std::size_t p = from; p < to; ++p) out[p - lap - first] += hit.gain * AudioClip::ToFloat(h[p - at]);
    }
  }
}

void LoopStream::Read(std::int64_t first, std::int64_t count, std::int16_t* out) {
  std::size_t j = std::size_t(first);
  const std::size_t end = j + std::size_t(count);
  while (j < end) {
    const std::size_t n = std::min(kChunk, end - j);
    MixChunk(j, n, mix_.data());
    for (std::size_t i = 0; i < n; ++i)
      out[i] = AudioClip::FromFloat(source_.limit ? mix_[i] * source_.mixScale : mix_[i]);
    out += n;
    j += n;
  }
  if (at_ >= source_.loop) SeekTo(0);  // a lap ends where the next begins
}

// The stream source of MusicLoop(def) with `hits` over it (`loop`), or of Melody(def).
std::shared_ptr<const AudioClip::StreamSource> PrepareMusic(const MusicDef& def, const Layout& layout, bool loop,
                                                             const std::function<std::vector<Hit>()>& hits) {
  auto source = std::make_shared<LoopSource>();
  const int rate = def.sampleRate;
  source->rate = rate;
  if (loop) {
    source->loop = Frames(layout.seconds, rate);
    source->total = source->loop + Frames(layout.tail, rate) + 1;
  } else {
    // Played once to the end of the last release, its edges faded as Finish fades them.
    source->loop = source->total = Frames(layout.seconds + layout.tail, rate);
    source->fadeIn = std::min(source->loop / 2, std::size_t(kFadeIn * rate));
    source->fadeOut = std::min(source->loop / 2, std::size_t(kFadeOut * rate));
  }
  const double beat = 60.0 / def.bpm;
  for (const Track& track : def.tracks) {
    PlannedTrack& planned = source->tracks.emplace_back();
    planned.waveform = track.waveform;
    planned.soften = track.waveform == Waveform::Square || track.waveform == Waveform::Saw;
    planned.lp = OnePole(track.lowpassHz, rate);
    planned.lp2 = OnePole(track.lowpassHz, rate);
    planned.level = std::clamp(track.volume, 0.0f, 1.0f);
    double start = 0;
    for (const Note& note : track.notes) {
      const double length = std::max(0.0f, note.beats) * beat;
      if (note.midi >= 0 && length > 0) {
        const double f = NoteFrequency(std::clamp(note.midi, 0, 127));
        const double hold = std::max(double(kMinAttack), length * std::clamp(track.legato, 0.05f, 1.0f));
        const double ring = hold + std::max(kMinRelease, track.envelope.release);
        const std::size_t first = std::size_t(std::llround(start * rate));
        const std::size_t count = std::size_t(std::ceil(ring * rate));
        if (f < rate / 2.0 && first < source->total)
          planned.notes.push_back({first, std::min(count, source->total - first), f / rate,
                                   NoteEnvelope(track.envelope, hold), std::clamp(note.velocity, 0.0f, 1.0f)});
      }
      start += length;
    }
  }
  // First pass: the rendering once through, for its tail, its peak and the checkpoints.
  {
    LoopStream stream(source);
    std::vector<float> chunk(LoopStream::kChunk);
    const std::size_t head = std::min(source->loop, source->total - source->loop);
    std::vector<float> start(head);  // the samples the tail folds onto
    source->tail.resize(source->total - source->loop);
    float peak = 0;
    while (stream.at() < source->total) {
      const std::size_t at = stream.at();
      if (at < source->loop && at % LoopSource::kCheckpointEvery == 0) source->checkpoints.push_back(stream.states());
      // Chunks stop at the loop's end, so checkpoints fall on whole chunks of the lap.
      const std::size_t limit = at < source->loop ? source->loop : source->total;
      const std::size_t n = std::min(LoopStream::kChunk, limit - at);
      stream.RenderChunk(n, chunk.data());
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = at + i;
        if (j < head)
          start[j] = chunk[i];
        else if (j < source->loop)
          peak = std::max(peak, std::fabs(source->Folded(j, chunk[i])));
        else
          source->tail[j - source->loop] = chunk[i];
      }
    }
    for (std::size_t j = 0; j < head; ++j) peak = std::max(peak, std::fabs(source->Folded(j, start[j])));
    const float level = std::clamp(def.volume, 0.0f, 1.0f);
    source->tonalScale = peak > 0 ? level / peak : 1.0f;
  }
  if (!loop) return source;
  // Second pass: the mix with its hits, for its peak.
  source->hits = hits ? hits() : std::vector<Hit>{};
  std::erase_if(source->hits, [](const Hit& h) { return !h.clip || h.frame < 0; });
  {
    LoopStream stream(source);
    std::vector<float> chunk(LoopStream::kChunk);
    float peak = 0;
    for (std::size_t j = 0; j < source->loop; j += LoopStream::kChunk) {
      const std::size_t n = std::min(LoopStream::kChunk, source->loop - j);
      stream.MixChunk(j, n, chunk.data());
      for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(chunk[i]));
    }
    source->limit = peak > def.volume;
    source->mixScale = source->limit ? def.volume / peak : 1.0f;
  }
  return source;
}

}  // namespace

AudioClipPtr StreamedMusicLoop(std::string name, const MusicDef& def, std::function<std::vector<Hit>()> hits) {
  Layout layout;
  if (!CheckMusic(name, def, layout)) return nullptr;
  return AudioClip::Streamed(std::move(name), def.sampleRate, 1, MusicLoopFrames(def),
                             [def, layout, hits = std::move(hits)] { return PrepareMusic(def, layout, true, hits); });
}

AudioClipPtr Melody(std::string name, const MusicDef& def) {
  Layout layout;
  if (!CheckMusic(name, def, layout)) return nullptr;
  const int rate = def.sampleRate;
  // A melody plays once, so the tail stays in the clip and the last notes can ring out.
  std::vector<float> s(Frames(layout.seconds + layout.tail, rate), 0.0f);
  RenderTracks(def, s);
  Finish(s, def.volume, rate, true);
  return Make(std::move(name), rate, std::move(s));
}

std::int64_t EffectFrames(float seconds, int sampleRate) {
  return std::int64_t(Frames(seconds, sampleRate));
}

std::int64_t MusicLoopFrames(const MusicDef& def) {
  return std::int64_t(Frames(MusicLayout(def).seconds, def.sampleRate));
}

std::int64_t MelodyFrames(const MusicDef& def) {
  const Layout layout = MusicLayout(def);
  return std::int64_t(Frames(layout.seconds + layout.tail, def.sampleRate));
}

AudioClipPtr LaterMelody(std::string name, const MusicDef& def) {
  return AudioClip::Streamed(name, def.sampleRate, 1, MelodyFrames(def),
                             [name, def]() -> std::shared_ptr<const AudioClip::StreamSource> {
                               Layout layout;
                               if (!CheckMusic(name, def, layout)) return nullptr;
                               return PrepareMusic(def, layout, false, nullptr);
                             });
}

// Reads notes separated by white space. One bad note discards the whole list, so an empty result
// means either an error, which is logged, or a text without notes.
std::vector<Note> ParseNotes(std::string_view text) {
  // Semitones count from C because octave numbers change at C: A4 is 9 semitones above C4.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  std::vector<Note> notes;
  std::size_t at = 0;
  auto fail = [&](std::string_view token) {
    Log::Error("Synth: cannot read the note '" + std::string(token) + "'");
    return std::vector<Note>{};
  };
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(at, end - at);
    at = end;
    // Split "<pitch>[:beats[:velocity]]".
    std::string_view parts[3];
    int count = 0;
    for (std::size_t from = 0;;) {
      // A fourth part is an error, which also keeps the writes inside the array.
      if (count == 3) return fail(token);
      const std::size_t colon = token.find(':', from);
      if (colon == std::string_view::npos) {
        parts[count++] = token.substr(from);
        break;
      }
      parts[count++] = token.substr(from, colon - from);
      from = colon + 1;
    }
    Note note;
    const std::string_view pitch = parts[0];
    if (pitch == "R" || pitch == "r") {
      note.midi = -1;
    } else {
      if (pitch.empty()) return fail(token);
      const char letter = char(std::toupper(static_cast<unsigned char>(pitch[0])));
      if (letter < 'A' || letter > 'G') return fail(token);
      int semitone = kSemitone[letter - 'A'];
      std::size_t k = 1;
      if (k < pitch.size() && (pitch[k] == '#' || pitch[k] == 'b')) {
        // The letter may be in either case, but a flat is a lower-case b: "bb3" is B flat, 11 - 1
        // = 10, and gives 4 x 12 + 10 = 58.
        semitone += pitch[k] == '#' ? 1 : -1;
        ++k;
      }
      int octave = 0;
      auto [p, ec] = std::from_chars(pitch.data() + k, pitch.data() + pitch.size(), octave);
      // from_chars stops at the first character it cannot use, so the end has to be compared as
      // well, or "C4x" would pass as C4.
      if (ec != std::errc() || p != pitch.data() + pitch.size() || octave < -1 || octave > 9) return fail(token);
      note.midi = (octave + 1) * 12 + semitone;
      // A valid octave can still leave the range: G9 is 127 but G#9 would be 128. Cb-1 would be
      // -1, which stands for a rest.
      if (note.midi < 0 || note.midi > 127) return fail(token);
    }
    auto number = [](std::string_view v, float& out) {
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      // from_chars also accepts "inf" and "nan", so the value is tested too. An empty part, as in
      // "C4:", fails to parse.
      return ec == std::errc() && p == v.data() + v.size() && std::isfinite(out);
    };
    // Parts that are left out keep the defaults of Note. Length 0 is refused, while velocity 0 is
    // allowed as a silent note.
    if (count > 1 && (!number(parts[1], note.beats) || note.beats <= 0)) return fail(token);
    if (count > 2 && (!number(parts[2], note.velocity) || note.velocity < 0 || note.velocity > 1)) return fail(token);
    notes.push_back(note);
  }
  return notes;
}

}  // namespace engine::Synth
