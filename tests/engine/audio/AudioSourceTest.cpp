/*
 * Exercises sources, the mixer, device changes and clip loading through the headless harness, and
 * judges them by the voices and history the null device keeps. A source turns Play or PlayOneShot
 * into a voice on the device held by AudioSystem, and the harness moves the voices on in virtual
 * frames, so ends can be checked to the frame. Tests that play sources build a Harness first,
 * since sources, mixer and device are reached through shared engine state.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSource;
using engine::AudioSystem;
using engine::GameObject;
using engine::Harness;
using engine::NullAudioDevice;

namespace {

constexpr double kFrame = 1.0 / 60.0;  // the harness's virtual real step

// Zero samples are enough, because the tests look at length, position and gain and not at sound.
// The sample count is seconds times rate cut to a whole number, so 0.5 s at 44100 gives 22050
// samples.
AudioClipPtr Silence(const std::string& name, double seconds, int rate = 44100) {
  return AudioClip::FromSamples(name, rate, 1, std::vector<float>(std::size_t(seconds * rate), 0.0f));
}

NullAudioDevice& Null() {
  NullAudioDevice* d = AudioSystem::Get().nullDevice();
  EXPECT_NE(d, nullptr) << "headless runs use the null device";
  return *d;
}

// Returns a source that is set up but not started, so a test can still set volume or loop before
// Play. The clip may be null. Without a group the output is left at its default, which the device
// reports as "Master".
AudioSource* MakeSource(const std::string& objectName, AudioClipPtr clip, const char* group = nullptr) {
  auto* src = GameObject::Create(objectName)->AddComponent<AudioSource>();
  src->SetClip(std::move(clip));
  if (group) src->SetOutputAudioMixerGroup(AudioSystem::Get().DefaultMixer()->FindGroup(group));
  return src;
}

}  // namespace

TEST(AudioSource, ANonLoopingClipPlaysForItsLengthInRealTimeThenStops) {
  Harness h;
  AudioSource* src = MakeSource("Speaker", Silence("One Second", 1.0));
  // If playback followed scaled time, the 0.5 s run below would leave the position at 0.005
  // instead of 0.5.
  engine::Time::timeScale = 0.01f;  // a paused game does not slow sound down
  src->Play();
  ASSERT_TRUE(src->isPlaying());
  const NullAudioDevice::Voice* v = Null().FindByClip("One Second");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->owner.Get(), src->gameObject());
  EXPECT_EQ(v->groupName, "Master");
  EXPECT_FALSE(v->loop);

  h.RunSeconds(0.5);
  EXPECT_NEAR(src->time(), 0.5, 1e-6);
  // 30 frames have run and this adds 29, which puts the clip at 59/60 s. The single Step after it
  // is the 60th frame, which reaches the end.
  h.RunSeconds(0.5 - kFrame);
  EXPECT_TRUE(src->isPlaying()) << "one frame before its end";
  EXPECT_NEAR(src->time(), 1.0 - kFrame, 1e-6);
  h.Step();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0);
  EXPECT_TRUE(Null().Voices().empty());
}

TEST(AudioSource, ALoopingClipWrapsAndKeepsPlaying) {
  Harness h;
  AudioSource* src = MakeSource("Radio", Silence("Loop", 1.0));
  src->SetLoop(true);
  src->Play();
  EXPECT_TRUE(Null().FindByClip("Loop")->loop);
  h.RunSeconds(1.5);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5, 1e-6);
  // The total is now 3.25 s: three full laps and 0.25 of the next.
  h.RunSeconds(1.75);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.25, 1e-6);

  // Turning the loop off on a playing clip lets it end at its next end.
  src->SetLoop(false);
  // From 0.25 this reaches 0.25 + 0.75 - 1/60, one frame short of the end, so the next Step has to
  // finish the clip and not wrap it.
  h.RunSeconds(0.75 - kFrame);
  EXPECT_TRUE(src->isPlaying());
  h.Step();
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSource, PauseHoldsThePositionUnPauseResumesAndPlayRestarts) {
  Harness h;
  AudioSource* src = MakeSource("Music", Silence("Song", 2.0));
  src->Play();
  h.RunSeconds(0.25);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(Null().FindByClip("Song")->paused);
  h.RunSeconds(1.0);
  EXPECT_NEAR(src->time(), 0.25, 1e-6) << "a paused clip does not move";

  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FALSE(Null().FindByClip("Song")->paused);
  // Only unpaused time counts: 0.25 before the pause and 0.5 after it make 0.75, without the 1.0 s
  // in between.
  h.RunSeconds(0.5);
  EXPECT_NEAR(src->time(), 0.75, 1e-6);

  src->Pause();
  src->Play();  // from the start, not from where it was paused
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0);
  // The voice held by the pause must be dropped by Play; otherwise two voices of one source would
  // be listed here.
  ASSERT_EQ(Null().Voices().size(), 1u) << "Play replaces the clip that played";
  EXPECT_FALSE(Null().Voices()[0].paused);

  src->SetTime(1.5);
  EXPECT_NEAR(Null().Voices()[0].positionSeconds, 1.5, 1e-9);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0);
  EXPECT_TRUE(Null().Voices().empty());
  src->UnPause();  // nothing is held: nothing starts
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSource, PlayOneShotLaysASoundOverTheClipAtItsOwnScale) {
  Harness h;
  AudioSource* src = MakeSource("Gun", Silence("Engine Hum", 5.0), "SFX");
  src->SetVolume(0.8f);
  src->Play();
  AudioClipPtr shot = Silence("Shot", 0.2);
  src->PlayOneShot(shot, 0.5f);
  src->PlayOneShot(shot, 1.0f);  // one-shots stack
  ASSERT_EQ(Null().Voices().size(), 3u);
  std::vector<float> shotGains;
  for (const auto& v : Null().Voices())
    if (v.oneShot) {
      EXPECT_EQ(v.clip->name(), "Shot");
      EXPECT_EQ(v.groupName, "SFX");
      EXPECT_EQ(v.owner.Get(), src->gameObject());
      shotGains.push_back(v.gain);
    }
  // A one-shot's gain is the source volume times its own scale, 0.8 * 0.5 and 0.8 * 1.0, in the
  // order they were started. The vectors are compared exactly, so the expected values are written
  // as the same float products.
  EXPECT_EQ(shotGains, (std::vector<float>{0.8f * 0.5f, 0.8f}));

  src->Play();  // restarting the clip leaves the one-shots alone
  EXPECT_EQ(Null().Voices().size(), 3u);
  h.RunSeconds(0.2);
  EXPECT_EQ(Null().Voices().size(), 1u) << "the one-shots ended, the clip plays on";
  EXPECT_TRUE(src->isPlaying());

  // A one-shot alone counts as playing, and Stop ends it too.
  src->Stop();
  src->PlayOneShot(shot);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0) << "time is the main clip's";
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(Null().Voices().empty());
  // The history counts starts and does not shrink when voices end: two Plays of the hum, two shots
  // over it and the last shot alone make five.
  EXPECT_EQ(Null().History().size(), 5u);
  EXPECT_EQ(Null().History().back().clipName, "Shot");
  EXPECT_EQ(Null().History().back().objectName, "Gun");
}

// The history keeps the newest starts in order once it wraps, each with its own texts
// (a reused slot takes the new start's object and group, even when they are empty).
TEST(NullAudioDevice, HistoryKeepsTheLastStartsInOrderOnceFull) {
  Harness h;
  NullAudioDevice device;
  GameObject* gun = GameObject::Create("A gun with a rather long name");
  // 45 starts more than the history holds, so the entries 0 to 44 must have been pushed out.
  const std::size_t total = NullAudioDevice::kHistoryLength + 45;
  for (std::size_t i = 0; i < total; ++i) {
    engine::VoiceDef def;
    def.clip = Silence("Clip " + std::to_string(i), 0.01);
    if (i % 2 == 0) def.owner = gun;
    if (i % 3 == 0) def.groupName = "SFX";
    def.gain = float(i);
    device.StartVoice(def);
  }
  const auto& history = device.History();
  ASSERT_EQ(history.size(), NullAudioDevice::kHistoryLength);
  // The oldest entry still kept is number 45, and from there the loop must meet each number once,
  // up to total.
  std::size_t i = total - NullAudioDevice::kHistoryLength;
  for (const auto& played : history) {
    SCOPED_TRACE(i);
    EXPECT_EQ(played.clipName, "Clip " + std::to_string(i));
    EXPECT_EQ(played.objectName, i % 2 == 0 ? "A gun with a rather long name" : "");
    EXPECT_EQ(played.groupName, i % 3 == 0 ? "SFX" : "");
    EXPECT_EQ(played.gain, float(i));
    ++i;
  }
  EXPECT_EQ(i, total);
  EXPECT_EQ(history.back().clipName, "Clip " + std::to_string(total - 1));

  device.ClearHistory();
  EXPECT_TRUE(history.empty());
  engine::VoiceDef def;
  def.clip = Silence("After", 0.01);
  device.StartVoice(def);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].clipName, "After");
  EXPECT_EQ(history[0].objectName, "");
}

TEST(AudioSource, AMixerParameterReachesEverySourceOfItsGroupLive) {
  Harness h;
  AudioSource* menu = MakeSource("Menu Music", Silence("A", 10), "Music");
  AudioSource* level = MakeSource("Level Music", Silence("B", 10), "Music");
  AudioSource* button = MakeSource("Button", Silence("C", 10), "SFX");
  AudioSource* plain = MakeSource("Plain", Silence("D", 10));  // no group: "Master"
  level->SetVolume(0.5f);
  for (AudioSource* s : {menu, level, button, plain}) s->Play();
  button->PlayOneShot(Silence("Click", 10), 0.5f);
  // Reads the gain from the device's voice and not from the source. No frame runs in this test, so
  // a changed parameter must reach playing voices inside SetFloat. Voices are found by clip name,
  // so each clip here has its own.
  auto gainOf = [](const char* clip) { return Null().FindByClip(clip)->gain; };
  auto& mixer = *AudioSystem::Get().DefaultMixer();

  struct Case {
    const char* parameter;
    float value;
    float a, b, c, d, click;  // expected effective gains afterwards
  };
  // The rows build on each other, as the mixer keeps what earlier rows set. A gain is source
  // volume times one-shot scale times group volume times master volume: in the third row B is 0.5
  // * 0.25 * 0.5 = 0.0625 and Click is 0.5 * 0.4 * 0.5 = 0.1.
  const Case cases[] = {
      {"MusicVolume", 0.25f, 0.25f, 0.125f, 1.0f, 1.0f, 0.5f},
      {"SFXVolume", 0.4f, 0.25f, 0.125f, 0.4f, 1.0f, 0.2f},
      {"MasterVolume", 0.5f, 0.125f, 0.0625f, 0.2f, 0.5f, 0.1f},
      {"MusicVolume", 0.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.1f},
      {"MusicVolume", -3.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.1f},  // negative gains are silence
      {"SFXVolume", 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + " = " + std::to_string(c.value));
    ASSERT_TRUE(mixer.SetFloat(c.parameter, c.value));
    EXPECT_FLOAT_EQ(gainOf("A"), c.a);
    EXPECT_FLOAT_EQ(gainOf("B"), c.b);
    EXPECT_FLOAT_EQ(gainOf("C"), c.c);
    EXPECT_FLOAT_EQ(gainOf("D"), c.d);
    EXPECT_FLOAT_EQ(gainOf("Click"), c.click);
  }
  float value = -1;
  EXPECT_TRUE(mixer.GetFloat("SFXVolume", value));
  EXPECT_EQ(value, 1.0f);
  EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
  EXPECT_EQ(value, 0.0f);

  // A source started later, and a volume change, get the current gains at once.
  mixer.SetFloat("MusicVolume", 0.5f);
  AudioSource* late = MakeSource("Late", Silence("E", 10), "Music");
  late->Play();
  EXPECT_FLOAT_EQ(gainOf("E"), 0.25f);
  late->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(gainOf("E"), 0.125f);
  EXPECT_FLOAT_EQ(late->EffectiveGain(), 0.125f);

  // Unknown names and values that are not numbers change nothing.
  h.log().Clear();
  EXPECT_FALSE(mixer.SetFloat("MusicVolum", 0.1f));
  EXPECT_FALSE(mixer.GetFloat("MusicVolum", value));
  EXPECT_FALSE(mixer.SetFloat("MusicVolume", std::nanf("")));
  // SetFloat and GetFloat were both called with the wrong name, yet together they log one message.
  EXPECT_EQ(h.log().Count("has no exposed parameter 'MusicVolum'"), 1);
  EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
  EXPECT_EQ(value, 0.5f);
}

TEST(AudioSource, OnlyAnActiveEnabledSourcePlays) {
  Harness h;
  AudioSource* src = MakeSource("Boat", Silence("Motor", 10));
  src->PlayOneShot(Silence("Horn", 10));
  src->Play();
  ASSERT_EQ(Null().Voices().size(), 2u);

  src->gameObject()->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(Null().Voices().empty()) << "deactivating the object stops its sounds";
  h.log().Clear();
  src->Play();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "cannot play while it is disabled"));

  src->SetPlayOnAwake(true);
  src->gameObject()->SetActive(true);
  EXPECT_TRUE(src->isPlaying()) << "play on awake plays at every enabling";
  src->SetEnabled(false);
  EXPECT_TRUE(Null().Voices().empty());

  src->SetEnabled(true);
  ASSERT_TRUE(src->isPlaying());
  engine::Destroy(src->gameObject());
  // The check waits for a step, so the sounds need not end inside Destroy itself. src must not be
  // used from here on.
  h.Step();
  EXPECT_TRUE(Null().Voices().empty()) << "a destroyed source leaves nothing playing";

  // No clip: a warning and nothing else.
  AudioSource* empty = MakeSource("Empty", nullptr);
  empty->Play();
  empty->PlayOneShot(nullptr);
  EXPECT_FALSE(empty->isPlaying());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "has no clip to play"));
}

TEST(AudioSource, ChangingTheClipStopsTheOldOne) {
  Harness h;
  AudioSource* src = MakeSource("Jukebox", Silence("First", 10));
  src->Play();
  src->SetClip(Silence("Second", 10));
  // SetClip ends the old voice but does not start the new clip; that takes another Play.
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(Null().FindByClip("First"), nullptr);
  src->Play();
  EXPECT_NE(Null().FindByClip("Second"), nullptr);
}

TEST(AudioSystem, UseDeviceMovesPlayingSoundsAtTheirPosition) {
  Harness h;
  AudioSource* src = MakeSource("Music", Silence("Song", 4.0), "Music");
  src->SetLoop(true);
  src->Play();
  src->PlayOneShot(Silence("Shot", 1.0), 0.5f);
  h.RunSeconds(0.5);
  src->Pause();

  auto replacement = std::make_unique<NullAudioDevice>();
  // Taken before the move, because AudioSystem owns the device afterwards. It should not be used
  // past the next UseDevice call.
  NullAudioDevice* next = replacement.get();
  AudioSystem::Get().UseDevice(std::move(replacement));
  ASSERT_EQ(&AudioSystem::Get().Device(), next);
  ASSERT_EQ(next->Voices().size(), 2u);
  // Pause held the one-shot as well as the clip, so both voices arrive paused at 0.5 s, with their
  // group.
  for (const auto& v : next->Voices()) {
    EXPECT_NEAR(v.positionSeconds, 0.5, 1e-6);
    EXPECT_TRUE(v.paused);
    EXPECT_EQ(v.groupName, "Music");
  }
  EXPECT_TRUE(next->Voices()[0].loop);
  EXPECT_FLOAT_EQ(next->Voices()[1].gain, 0.5f);
  src->UnPause();
  // This brings both voices from 0.5 to 1.0 s. That is the shot's full length, so it ends, while
  // the 4 s song goes on and is the one voice moved to the next device.
  h.RunSeconds(0.5);
  EXPECT_NEAR(src->time(), 1.0, 1e-6);
  EXPECT_FALSE(next->Voices()[0].paused);

  AudioSystem::Get().UseDevice(nullptr);  // back to a fresh null device
  ASSERT_NE(AudioSystem::Get().nullDevice(), nullptr);
  EXPECT_EQ(AudioSystem::Get().nullDevice()->Voices().size(), 1u) << "the one-shot ended meanwhile";
}

TEST(AudioClip, LoadFindsResourcesCachesThemAndLogsAMissOnce) {
  std::filesystem::path overlay = engine::MakeTempFolder("boatgame-audio-res-");
  std::filesystem::create_directories(overlay / "Sounds");
  {
    // A minimal 8-bit mono WAV of 800 frames at 8 kHz: 0.1 s.
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                     16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                                     1, 0, 8, 0, 'd', 'a', 't', 'a', 0x20, 0x03, 0, 0};
    wav.resize(wav.size() + 800, 128);
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the clip is loaded.
    std::ofstream(overlay / "Sounds" / "Beep.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  }
  {
    // The inner scope ends the harness before the overlay folder is removed.
    Harness h(engine::EngineDef{.resourcesOverlay = overlay});
    AudioClipPtr beep = AudioClip::Load("Sounds/Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->name(), "Beep");
    EXPECT_NEAR(beep->length(), 0.1, 1e-9);
    EXPECT_EQ(AudioClip::Load("Sounds/Beep"), beep) << "loaded once, then cached";
    EXPECT_NE(AudioClip::Load("Sounds/Beep.wav"), nullptr);
    EXPECT_NE(AudioClip::Load((overlay / "Sounds" / "Beep.wav").string()), nullptr) << "a plain file path";

    AudioClipPtr made = Silence("Made", 0.5);
    AudioClip::Register("Sounds/Beep", made);
    // Registering wins even though the file under this name was already loaded and cached.
    EXPECT_EQ(AudioClip::Load("Sounds/Beep"), made) << "a registered clip comes first";

    EXPECT_EQ(AudioClip::Load("Sounds/Nothing"), nullptr);
    EXPECT_EQ(AudioClip::Load("Sounds/Nothing"), nullptr);
    EXPECT_EQ(h.log().Count("'Sounds/Nothing' was not found"), 1);
  }
  std::filesystem::remove_all(overlay);
}
