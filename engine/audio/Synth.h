#pragma once
// Synth: small sound synthesis for a game without sound files. Each function renders a
// mono clip with smooth envelopes (no clicks at its start, its end or a loop's seam),
// band-limited square and saw waves, and a peak level of `volume`. Noise-based sounds
// take a seed, so the same definition always gives the same clip.
//
//   auto shot   = Synth::Gunshot("Gunshot");
//   auto splash = Synth::Splash("Splash", {.seconds = 1.2f});
//   auto music  = Synth::MusicLoop("Menu Music", {.bpm = 96, .tracks = {
//       {.notes = Synth::ParseNotes("C4:1 E4:1 G4:1 E4:1"), .waveform = Synth::Waveform::Triangle},
//       {.notes = Synth::ParseNotes("C2:2 G2:2"), .waveform = Synth::Waveform::Sine, .volume = 0.8f}}});
//
// Every function returns null (with an error log) for a definition it cannot render:
// a non-positive or over-long duration, a sample rate outside AudioClip's limits, or
// music without notes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::Synth {

constexpr int kDefaultSampleRate = 44100;
// Longest sound effect, and longest music clip, that these functions render.
constexpr float kMaxEffectSeconds = 30;
constexpr float kMaxMusicSeconds = 600;

enum class Waveform { Sine, Triangle, Square, Saw };

// Attack, decay and release in seconds; sustain is a level from 0 to 1. Attack and
// release have a floor of a few milliseconds so no note clicks.
struct Envelope {
  float attack = 0.01f;
  float decay = 0.1f;
  float sustain = 0.7f;
  float release = 0.15f;
};

// [SECTION] Effects

struct ToneDef {
  float frequency = 440;  // Hz
  float seconds = 0.5f;   // whole clip, release included
  float volume = 0.5f;    // peak level
  Waveform waveform = Waveform::Sine;
  Envelope envelope{};
  int sampleRate = kDefaultSampleRate;
};
AudioClipPtr Tone(std::string name, const ToneDef& def = {});

struct NoiseBurstDef {
  float seconds = 0.3f;
  float volume = 0.5f;
  float attack = 0.003f;     // seconds
  float lowpassHz = 4000;    // brightness of the noise
  std::uint32_t seed = 1;
  int sampleRate = kDefaultSampleRate;
};
// White noise through a low-pass filter, a short attack and an exponential decay.
AudioClipPtr NoiseBurst(std::string name, const NoiseBurstDef& def = {});

struct GunshotDef {
  float seconds = 0.5f;
  float volume = 0.8f;
  float thumpHz = 140;       // start pitch of the low body, sweeping down
  float brightnessHz = 7000; // cut-off of the crack at the first moment
  std::uint32_t seed = 7;
  int sampleRate = kDefaultSampleRate;
};
// A crack of bright noise, a falling low thump and a short dark tail.
AudioClipPtr Gunshot(std::string name, const GunshotDef& def = {});

struct SplashDef {
  float seconds = 0.9f;
  float volume = 0.6f;
  int bubbles = 9;           // short rising blips over the wash
  std::uint32_t seed = 11;
  int sampleRate = kDefaultSampleRate;
};
// A wash of filtered noise with a soft attack and bubbles rising through it.
AudioClipPtr Splash(std::string name, const SplashDef& def = {});

struct ClickDef {
  float frequency = 1800;
  float seconds = 0.04f;
  float volume = 0.5f;
  int sampleRate = kDefaultSampleRate;
};
// A short, soft button tick.
AudioClipPtr Click(std::string name, const ClickDef& def = {});

struct ImpactDef {
  float seconds = 0.35f;
  float volume = 0.6f;
  float frequency = 210;       // Hz of the lowest ringing partial
  float ring = 0.08f;          // seconds for the partials to fall to a third
  float brightnessHz = 3500;   // cut-off of the knock's noise
  std::uint32_t seed = 5;
  int sampleRate = kDefaultSampleRate;
};
// A knock on something hollow: a noise click over a few inharmonic partials that ring
// out (a bullet into a hull).
AudioClipPtr Impact(std::string name, const ImpactDef& def = {});

struct RicochetDef {
  float seconds = 0.5f;
  float volume = 0.5f;
  float startHz = 2800;        // the whine falls from here...
  float endHz = 1100;          // ...to here
  std::uint32_t seed = 13;
  int sampleRate = kDefaultSampleRate;
};
// A bullet glancing off: a short crack and a falling, wavering whine.
AudioClipPtr Ricochet(std::string name, const RicochetDef& def = {});

// [SECTION] Loops (clips that repeat without a seam)

struct HumDef {
  float seconds = 2;           // one lap
  float frequency = 48;        // Hz of the fundamental, rounded to whole cycles per lap
  int harmonics = 8;           // partials at 1/k^1.3 of the fundamental's level
  float throbHz = 7;           // the engine's beat, rounded to whole cycles per lap
  float throbDepth = 0.3f;     // 0..1
  float volume = 0.3f;
  int sampleRate = kDefaultSampleRate;
};
// An engine's steady hum: a buzzing tone that throbs at the engine's beat.
AudioClipPtr Hum(std::string name, const HumDef& def = {});

struct SurfDef {
  float seconds = 6;           // one lap
  float lowpassHz = 650;       // darkness of the wash
  int swells = 3;              // waves rising and falling per lap
  float volume = 0.3f;
  std::uint32_t seed = 17;
  int sampleRate = kDefaultSampleRate;
};
// The sea around a boat: dark filtered noise that swells and ebbs.
AudioClipPtr Surf(std::string name, const SurfDef& def = {});

// [SECTION] Music

// One note: MIDI key (60 = middle C, 69 = A4 at 440 Hz; negative = rest), length in
// beats, velocity 0 to 1.
struct Note {
  int midi = 60;
  float beats = 1;
  float velocity = 1;
};

struct Track {
  std::vector<Note> notes;       // played one after the other
  Waveform waveform = Waveform::Triangle;
  Envelope envelope{};
  float volume = 0.5f;           // level of this track in the mix
  float legato = 0.85f;          // part of each note held before its release
  float lowpassHz = 5000;        // softens square and saw tracks
};

struct MusicDef {
  float bpm = 110;
  std::vector<Track> tracks;     // played together; the longest sets the length
  float volume = 0.6f;           // peak level of the mix
  int sampleRate = kDefaultSampleRate;
};

// A clip exactly as long as its longest track, meant to loop: the release tails of
// notes that ring past the end are folded back over its start, so the seam is seamless.
AudioClipPtr MusicLoop(std::string name, const MusicDef& def);
// A short clip laid over a music loop: a mono clip at the loop's rate, from `frame` on.
struct Hit {
  AudioClipPtr clip;
  std::int64_t frame = 0;
  float gain = 1;
};
// MusicLoop(name, def) with `hits` laid over it (a drum part), made while it plays
// (AudioClip::Streamed) instead of held whole. The loop's 16-bit samples are mixed with the
// hits in the order given (one running past the loop's end goes on at its start, so the
// seam stays seamless), and the mix is scaled back under def.volume when it peaks above it;
// the result is rounded to 16 bits again. `hits` is called once, on the background sound
// thread, with the stream's preparation (which renders the loop twice without keeping it:
// for its own peak and for the mix's). Null (with an error log) for a definition MusicLoop
// refuses.
AudioClipPtr StreamedMusicLoop(std::string name, const MusicDef& def, std::function<std::vector<Hit>()> hits);
// The same notes played once (a jingle): the clip runs until the last release has faded.
AudioClipPtr Melody(std::string name, const MusicDef& def);

// The sample frames of the clips these functions make, worked out without making them
// (for AudioClip::Deferred): of any effect or loop `seconds` long, of MusicLoop(def) and
// of Melody(def). Whether the definition can be rendered is not checked.
std::int64_t EffectFrames(float seconds, int sampleRate = kDefaultSampleRate);
std::int64_t MusicLoopFrames(const MusicDef& def);
std::int64_t MelodyFrames(const MusicDef& def);

// The clip make(name, def) gives (an effect or loop of this file), made later on the
// background sound thread (AudioClip::Deferred).
template <class Def>
AudioClipPtr Later(AudioClipPtr (*make)(std::string, const Def&), std::string name, const Def& def) {
  const std::int64_t frames = EffectFrames(def.seconds, def.sampleRate);
  return AudioClip::Deferred(name, def.sampleRate, 1, frames, [make, name, def] { return make(name, def); });
}
// Melody(name, def), sample for sample, made while it plays (AudioClip::Streamed, prepared
// on the background sound thread) instead of held; a definition Melody refuses gives a
// silent clip whose deferredError() says why.
AudioClipPtr LaterMelody(std::string name, const MusicDef& def);

// Notes from text: space-separated "<name><octave>[:beats[:velocity]]", e.g.
// "C4:1 E4:0.5 G#4:0.5 Bb3:2:0.6 R:1" (R is a rest; beats default to 1). Empty (with
// an error log) if any token cannot be read.
std::vector<Note> ParseNotes(std::string_view text);
// Hz of a MIDI key in equal temperament (69 = 440 Hz).
float NoteFrequency(int midi);

}  // namespace engine::Synth
