#include "content/screens/Sound.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/ui/UiBuild.h"
#include "game/screens/LMR_GameSettings.h"
#include "game/screens/LMR_SFXController.h"

namespace content::screens {

namespace {

using engine::Synth::Envelope;
using engine::Synth::MusicDef;
using engine::Synth::ParseNotes;
using engine::Synth::Track;
using engine::Synth::Waveform;

// Each copy ends in a space, so the results of several calls can be joined with + and the last
// note of one never fuses with the first of the next. Zero or negative times give an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text + " ";
  return out;
}

// [SECTION] Drums: hits laid over a rendered loop, wrapping past its end onto its start so
// the seam stays seamless.

struct DrumKit {
  // The kick is a gunshot sound tuned low and dull: a 105 Hz thump with little brightness.
  engine::AudioClipPtr kick = engine::Synth::Gunshot(
      "Kick", {.seconds = 0.3f, .volume = 0.9f, .thumpHz = 105, .brightnessHz = 350, .seed = 3});
  engine::AudioClipPtr snare = engine::Synth::NoiseBurst("Snare", {.seconds = 0.2f, .volume = 0.55f, .lowpassHz = 5200, .seed = 5});
  engine::AudioClipPtr hat = engine::Synth::NoiseBurst("Hat", {.seconds = 0.05f, .volume = 0.22f, .attack = 0.001f, .lowpassHz = 14000, .seed = 9});
};

// One drum voice: which clip, at which eighths of a bar (0 to 7), how loud.
struct DrumPart {
  // A pointer to member, so a pattern can name its drum without holding a kit. LoopWithDrums
  // resolves it against its own static kit.
  engine::AudioClipPtr DrumKit::*hit;
  std::vector<int> eighths;
  float gain;
};

// The loop made while it plays (a streamed clip): its preparation and the drum kit's few
// short hits are made on the background sound thread, so a start-up waits for none of it,
// and the half minute of music is never held whole. The drums are laid over every bar,
// wrapping past the loop's end onto its start so the seam stays seamless.
engine::AudioClipPtr LoopLater(std::string name, const MusicDef& def, int bars, std::vector<DrumPart> drums) {
  const int rate = def.sampleRate;
  const double eighth = 30.0 / def.bpm;  // seconds
  return engine::Synth::StreamedMusicLoop(std::move(name), def, [rate, eighth, bars, drums = std::move(drums)] {
    const DrumKit kit;
    std::vector<engine::Synth::Hit> hits;
    for (int bar = 0; bar < bars; ++bar)
      for (const DrumPart& part : drums)
        for (int e : part.eighths)
          hits.push_back({kit.*part.hit, std::int64_t(std::lround((bar * 8 + e) * eighth * rate)), part.gain});
    return hits;
  });
}

// [SECTION] The two music loops

// C major at 100 beats a minute, 12 bars (28.8 s): a singing triangle melody over a
// C–Am–F–G progression, half-note bass, an eighth-note pad arpeggio, a relaxed beat.
engine::AudioClipPtr MenuMusic() {
  const std::string phraseA =
      "E5:1 G5:0.5 E5:0.5 D5:1 C5:1  C5:1 E5:0.5 A5:0.5 G5:1 E5:1 "
      "F5:1 A5:0.5 F5:0.5 E5:1 C5:1  D5:1 G5:0.5 F5:0.5 D5:2";
  const std::string phraseB =
      "G5:1.5 A5:0.5 G5:1 E5:1  E5:1 C5:1 A4:2 "
      "A4:1 C5:1 F5:1.5 E5:0.5  D5:1 B4:1 G4:2";
  const std::string bass = "C3:2 G2:2 A2:2 E2:2 F2:2 C3:2 G2:2 D3:2";
  const std::string pad = Repeat("C4:0.5 E4:0.5 G4:0.5 E4:0.5", 2) + Repeat("A3:0.5 C4:0.5 E4:0.5 C4:0.5", 2) +
                          Repeat("F3:0.5 A3:0.5 C4:0.5 A3:0.5", 2) + Repeat("G3:0.5 B3:0.5 D4:0.5 B3:0.5", 2);
  MusicDef def{.bpm = 100, .volume = 0.6f};
  def.tracks.push_back({.notes = ParseNotes(phraseA + " " + phraseB + " " + phraseA),
                        .waveform = Waveform::Triangle,
                        .envelope = {.attack = 0.02f, .decay = 0.15f, .sustain = 0.7f, .release = 0.2f},
                        .volume = 0.55f});
  def.tracks.push_back({.notes = ParseNotes(Repeat(bass, 3)), .waveform = Waveform::Sine,
                        .envelope = {.attack = 0.01f, .decay = 0.3f, .sustain = 0.8f, .release = 0.2f},
                        .volume = 0.6f});
  def.tracks.push_back({.notes = ParseNotes(Repeat(pad, 3)), .waveform = Waveform::Square,
                        .envelope = {.attack = 0.005f, .decay = 0.12f, .sustain = 0.3f, .release = 0.1f},
                        .volume = 0.14f, .legato = 0.6f, .lowpassHz = 1800});
  return LoopLater("Menu Music", def, 12,
                   {{&DrumKit::kick, {0, 4}, 0.7f},
                    {&DrumKit::snare, {2, 6}, 0.45f},
                    {&DrumKit::hat, {0, 1, 2, 3, 4, 5, 6, 7}, 0.5f}});
}

// A minor at 128 beats a minute, 16 bars (30 s): a driving square lead over Am–F–C–G,
// a pumping eighth-note saw bass, four-on-the-floor kick, snare on two and four.
engine::AudioClipPtr LevelMusic() {
  const std::string phraseX =
      "A4:0.5 C5:0.5 E5:0.5 A5:0.5 G5:1 E5:1  F5:0.5 E5:0.5 C5:0.5 A4:0.5 C5:2 "
      "E5:0.5 G5:0.5 C6:1 B5:0.5 G5:0.5 E5:1  D5:0.5 E5:0.5 G5:0.5 B5:0.5 A5:1 G5:1";
  const std::string phraseY =
      "E5:1.5 D5:0.5 C5:1 E5:1  A4:1 C5:1 F5:2  G5:1.5 E5:0.5 C5:1 G4:1 ";
  const std::string bass = Repeat("A2:0.5 A2:0.5 A3:0.5 A2:0.5", 2) + Repeat("F2:0.5 F2:0.5 F3:0.5 F2:0.5", 2) +
                           Repeat("C3:0.5 C3:0.5 C4:0.5 C3:0.5", 2) + Repeat("G2:0.5 G2:0.5 G3:0.5 G2:0.5", 2);
  const std::string chords = "A3:4 F3:4 C4:4 G3:4";
  MusicDef def{.bpm = 128, .volume = 0.6f};
  def.tracks.push_back({.notes = ParseNotes(phraseX + " " + phraseY + "B4:1 D5:1 G5:1 R:1 " + phraseX + " " + phraseY +
                                            "B4:1 D5:1 E5:2"),
                        .waveform = Waveform::Square,
                        .envelope = {.attack = 0.01f, .decay = 0.1f, .sustain = 0.6f, .release = 0.12f},
                        .volume = 0.3f, .legato = 0.8f, .lowpassHz = 3200});
  def.tracks.push_back({.notes = ParseNotes(Repeat(bass, 4)), .waveform = Waveform::Saw,
                        .envelope = {.attack = 0.005f, .decay = 0.08f, .sustain = 0.6f, .release = 0.06f},
                        .volume = 0.35f, .legato = 0.7f, .lowpassHz = 900});
  def.tracks.push_back({.notes = ParseNotes(Repeat(chords, 4)), .waveform = Waveform::Triangle,
                        .envelope = {.attack = 0.2f, .decay = 0.5f, .sustain = 0.6f, .release = 0.4f},
                        .volume = 0.2f});
  return LoopLater("Level Music", def, 16,
                   {{&DrumKit::kick, {0, 2, 4, 6}, 0.8f},
                    {&DrumKit::snare, {2, 6}, 0.55f},
                    {&DrumKit::hat, {1, 3, 5, 7}, 0.6f}});
}

// [SECTION] Effects

engine::AudioClipPtr Jingle(std::string name, float bpm, const char* melody, const char* bass, Waveform lead,
                            float volume = 0.7f) {
  MusicDef def{.bpm = bpm, .volume = volume};
  def.tracks.push_back({.notes = ParseNotes(melody), .waveform = lead,
                        .envelope = {.attack = 0.01f, .decay = 0.15f, .sustain = 0.6f, .release = 0.25f},
                        .volume = 0.6f, .lowpassHz = 3500});
  if (*bass)
    def.tracks.push_back({.notes = ParseNotes(bass), .waveform = Waveform::Sine, .volume = 0.5f});
  return engine::Synth::LaterMelody(std::move(name), def);
}

// Every clip is made on the background sound thread, in the order they are needed: the
// splash's, the menu's, then the level's.
SoundClips MakeClips() {
  SoundClips c;
  c.splash = Jingle("Splash Jingle", 140, "C5:0.5 E5:0.5 G5:0.5 C6:2.5", "C3:1.5 G2:0.5 C3:2", Waveform::Triangle);
  c.buttonPress =
      engine::Synth::Later(&engine::Synth::Click, "Button Press",
                           engine::Synth::ClickDef{.frequency = 1500, .seconds = 0.05f, .volume = 0.5f});
  c.menuMusic = MenuMusic();
  c.purchase = Jingle("Coin Purchase", 160, "B5:0.25 E6:2", "", Waveform::Square, 0.55f);
  c.levelMusic = LevelMusic();
  c.countDown = engine::Synth::Later(
      &engine::Synth::Tone, "Countdown Tick",
      engine::Synth::ToneDef{
          .frequency = 880,
          .seconds = 0.16f,
          .volume = 0.5f,
          .waveform = Waveform::Square,
          .envelope = {.attack = 0.003f, .decay = 0.06f, .sustain = 0.2f, .release = 0.06f}});
  c.levelComplete = Jingle("Level Complete", 150, "G4:0.5 C5:0.5 E5:0.5 G5:1 E5:0.5 G5:3",
                           "C3:1.5 E3:1.5 G2:1 C3:3", Waveform::Square);
  c.levelFailed = Jingle("Level Failed", 110, "G4:1 F#4:1 F4:1 E4:3", "C3:3 C2:3", Waveform::Saw, 0.6f);
  return c;
}

}  // namespace

// The static is built once, on the first call, so that caller waits while all clips are rendered.
// The reference stays valid until the process exits.
const SoundClips& Clips() {
  static const SoundClips clips = MakeClips();
  return clips;
}

// [SECTION] The sound controller object

LMR_SFXController* AddSoundController(engine::GameObject* parent) {
  engine::AudioSystem& audio = engine::AudioSystem::Get();
  const engine::AudioMixerPtr& mixer = audio.DefaultMixer();
  engine::GameObject* obj = engine::GameObject::Create("SFXController");
  if (parent) obj->transform()->SetParent(parent->transform(), false);

  // Two sources, so the looping music and the one-off effects play side by side and go through
  // separate mixer groups. With a single source they would share the loop flag and the output
  // group.
  auto* music = obj->AddComponent<engine::AudioSource>();
  music->SetLoop(true);
  music->SetOutputAudioMixerGroup(mixer->FindGroup("Music"));
  auto* effects = obj->AddComponent<engine::AudioSource>();
  effects->SetOutputAudioMixerGroup(mixer->FindGroup("SFX"));

  const SoundClips& clips = Clips();
  auto* sound = obj->AddComponent<LMR_SFXController>();
  sound->SoundFadeDuration = 0.5f;
  sound->SplashScreen = clips.splash;
  sound->MenusMusic = clips.menuMusic;
  sound->GamePlayMusic = clips.levelMusic;
  sound->MenusMusicVolume = 0.8f;
  sound->GamePlayVolume = 0.7f;
  sound->LevelComplete = clips.levelComplete;
  sound->LevelFailed = clips.levelFailed;
  sound->CountDown = clips.countDown;
  sound->ButtonPress = clips.buttonPress;
  sound->VirtualItemPurchase = clips.purchase;
  sound->BGAudioSource = music;
  sound->SFXAudioSource = effects;
  sound->SoundMixer = mixer;
  return sound;
}

// [SECTION] The audio settings screen

engine::GameObject* BuildAudioSettingsScreen(engine::GameObject* canvas) {
  using engine::Rgb;
  using engine::ui::ButtonLook;
  using engine::ui::RectDef;
  engine::Image* dim = engine::ui::CreateModalPanel(canvas ? canvas->transform() : nullptr, "SettingsScreen");
  engine::GameObject* root = dim->gameObject();
  auto* settings = root->AddComponent<LMR_GameSettings>();

  // A wide card with the sliders beside their labels; on a tall screen a narrower,
  // taller card with each label above its slider and the buttons stacked.
  const RectDef cardLandscape = RectDef::At({0.5f, 0.5f}, {1100, 720});
  // Opaque: the menu's bright title and buttons would show through a see-through card.
  engine::Image* card = engine::ui::CreatePanel(dim->transform(), "Card", cardLandscape, Rgb(30, 60, 110));
  engine::ui::LayOutByOrientation(card->gameObject(), cardLandscape, RectDef::At({0.5f, 0.5f}, {900, 1150}));
  engine::Transform* t = card->transform();
  engine::ui::CreateText(t, "Title", RectDef::At({0.5f, 1}, {800, 110}, {0, -80}), "Audio Settings", 76);

  // One slider with its label. The member pointers say which field of the settings receives the
  // slider and which method runs on a change, so one loop can build both rows.
  struct Row {
    const char* label;
    const char* labelName;
    const char* slider;
    float landscapeY, portraitY;
    engine::Ref<engine::Slider> LMR_GameSettings::*field;
    void (LMR_GameSettings::*onChange)();
  };
  const Row rows[] = {
      {"Music", "MusicLabel", "MusicSlider", 120, 230, &LMR_GameSettings::MusicSlider, &LMR_GameSettings::SetMusicVolume},
      {"Sound Effects", "SFXLabel", "SFXSlider", -20, 0, &LMR_GameSettings::SFXSlider, &LMR_GameSettings::SetSFXVolume},
  };
  // The listeners capture this Ref instead of the raw pointer and check it on each call, so they
  // do nothing once the component is gone.
  engine::Ref<LMR_GameSettings> target(settings);
  for (const Row& row : rows) {
    // Wide enough for "Sound Effects" on one line.
    const RectDef labelLandscape = RectDef::At({0.5f, 0.5f}, {440, 80}, {-300, row.landscapeY});
    engine::Text* label = engine::ui::CreateText(t, row.labelName, labelLandscape, row.label, 50);
    engine::ui::LayOutByOrientation(label->gameObject(), labelLandscape,
                                    RectDef::At({0.5f, 0.5f}, {700, 80}, {0, row.portraitY + 90}));
    const RectDef sliderLandscape = RectDef::At({0.5f, 0.5f}, {500, 70}, {230, row.landscapeY});
    engine::Slider* slider = engine::ui::CreateSlider(t, row.slider, sliderLandscape, 0, 1, 1);
    engine::ui::LayOutByOrientation(slider->gameObject(), sliderLandscape,
                                    RectDef::At({0.5f, 0.5f}, {700, 70}, {0, row.portraitY}));
    // The field is set before the listener is attached, so the settings already know their slider
    // when the first change arrives.
    settings->*row.field = slider;
    // Copied out of the row, because rows is local to this function and the listener outlives it.
    // The slider's value is not passed on, as the method takes no argument.
    auto onChange = row.onChange;
    slider->onValueChanged.AddListener([target, onChange](float) {
      if (LMR_GameSettings* s = target.Get()) (s->*onChange)();
    });
  }

  struct ButtonRow {
    const char* name;
    const char* label;
    ButtonLook look;
    float landscapeX, portraitY;
    void (LMR_GameSettings::*action)();
  };
  const ButtonRow buttons[] = {
      {"DiscardSettings", "Discard", ButtonLook::Orange(), -200, -300, &LMR_GameSettings::DiscardSettings},
      {"SaveSettings", "Save", ButtonLook::Green(), 200, -440, &LMR_GameSettings::SaveSettings},
  };
  for (const ButtonRow& b : buttons) {
    // The two layouts use different anchors: landscapeX is an offset along the card's bottom edge,
    // portraitY an offset from its centre. In portrait the card's lower edge is at -575, so Save
    // at -440 is anchored 135 units above it.
    const RectDef landscape = RectDef::At({0.5f, 0}, {340, 120}, {b.landscapeX, 80});
    engine::Button* button = engine::ui::CreateButton(t, b.name, landscape, b.label, b.look);
    engine::ui::LayOutByOrientation(button->gameObject(), landscape,
                                    RectDef::At({0.5f, 0.5f}, {600, 120}, {0, b.portraitY}));
    auto action = b.action;
    button->onClick.AddListener([target, action] {
      if (LMR_GameSettings* s = target.Get()) (s->*action)();
    });
  }
  // Hidden only after everything is built and connected. The returned root is the dimmer holding
  // the card, so activating it shows both.
  root->SetActive(false);
  return root;
}

}  // namespace content::screens
