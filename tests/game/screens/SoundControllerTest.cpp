/*
 * Runs the sound controller against a null audio device and checks which clips it started, at what
 * volume and through which mixer group. AddController builds a controller with two sources and
 * named clips, and the fixture's helpers read the device's history, which keeps adding up during a
 * test. Time moves only when the harness steps, so loops and fades can be sampled at chosen
 * moments. The audio system and the game are set up before a controller is added. The last test
 * drives the controller indirectly, through a level flow and the game manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_GameSettings.h"
#include "game/screens/LMR_SFXController.h"
#include "tests/game/core/FrameworkFixture.h"

using engine::AudioSource;
using engine::GameObject;

namespace {

// The name is what matters, as the history is searched by it. The length decides whether a clip
// can run out during a test.
engine::AudioClipPtr Clip(const char* name, float seconds) {
  return engine::Synth::Tone(name, {.frequency = 330, .seconds = seconds});
}

// A controller object as a scene holds it: a looping music source in "Music", an effect
// source in "SFX", a short clip for every effect and two 30 s loops.
LMR_SFXController* AddController(const char* name = "SFXController") {
  // The shared default mixer, the same one MixerLevel() reads, so levels the controller sets can
  // be observed there.
  const engine::AudioMixerPtr& mixer = engine::AudioSystem::Get().DefaultMixer();
  GameObject* obj = GameObject::Create(name);
  auto* music = obj->AddComponent<AudioSource>();
  music->SetLoop(true);
  music->SetOutputAudioMixerGroup(mixer->FindGroup("Music"));
  auto* effects = obj->AddComponent<AudioSource>();
  effects->SetOutputAudioMixerGroup(mixer->FindGroup("SFX"));
  auto* c = obj->AddComponent<LMR_SFXController>();
  c->SplashScreen = Clip("Splash", 1);
  c->MenusMusic = Clip("Menu Loop", 30);
  c->GamePlayMusic = Clip("Level Loop", 30);
  // The two loops have different volumes, so a measured 0.8 or 0.4 also tells which setting was
  // applied.
  c->MenusMusicVolume = 0.8f;
  c->GamePlayVolume = 0.4f;
  c->LevelComplete = Clip("Win", 1);
  c->LevelFailed = Clip("Lose", 1);
  c->CountDown = Clip("Tick", 0.2f);
  c->ButtonPress = Clip("Press", 0.1f);
  c->VirtualItemPurchase = Clip("Coin", 0.5f);
  c->BGAudioSource = music;
  c->SFXAudioSource = effects;
  c->SoundMixer = mixer;
  return c;
}

class SoundControllerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    engine::AudioSystem::Get();
    GameManager::Instance().InitializeGame();
  }
  engine::NullAudioDevice& Device() { return *engine::AudioSystem::Get().nullDevice(); }
  // Counts starts since the device was created, not voices playing now. A loop that keeps running
  // stays at 1, while a restart makes it 2.
  int Starts(const std::string& clip) {
    const auto& h = Device().History();
    return int(std::count_if(h.begin(), h.end(), [&](const auto& p) { return p.clipName == clip; }));
  }
  std::string LastStarted() { return Device().History().empty() ? "" : Device().History().back().clipName; }
  // The -1 remains if the mixer does not know the parameter, so a wrong name fails the comparison
  // instead of passing as silence.
  float MixerLevel(const char* parameter) {
    float v = -1;
    engine::AudioSystem::Get().DefaultMixer()->GetFloat(parameter, v);
    return v;
  }
};

TEST_F(SoundControllerTest, FirstControllerStaysAcrossScenesAndLaterCopiesRemoveThemselves) {
  EXPECT_FALSE(GameManager::Instance().IsSFXControllerAvailable());
  engine::SceneManager::Register("First", [] { AddController(); });
  engine::SceneManager::Register("Second", [] { AddController("Second Controller"); });
  ASSERT_TRUE(engine::SceneManager::LoadScene("First"));
  harness->Step();
  LMR_SFXController* first = LMR_SFXController::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(GameManager::Instance().IsSFXControllerAvailable());

  // Follows the controller across the load and becomes empty if it is destroyed, which Instance()
  // alone could not show.
  engine::Ref<LMR_SFXController> kept(first);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Second"));
  harness->Step(2);
  EXPECT_TRUE(kept) << "the controller survives the scene load";
  EXPECT_EQ(LMR_SFXController::Instance(), kept.Get());
  EXPECT_EQ(GameObject::Find("Second Controller"), nullptr) << "the copy destroyed its whole object";
  EXPECT_EQ(engine::FindObjectsOfType<LMR_SFXController>().size(), 1u);

  // Availability must end with the object, or the framework would go on sending sounds to a
  // controller that is gone.
  engine::Destroy(kept->gameObject());
  harness->Step();
  EXPECT_FALSE(GameManager::Instance().IsSFXControllerAvailable());
}

TEST_F(SoundControllerTest, MenuMusicKeepsPlayingAcrossReturnsToTheMenu) {
  LMR_SFXController* c = AddController();
  AudioSource* music = c->BGAudioSource.Get();
  c->PlayMusicLoop(SoundType::MenusMusic);
  EXPECT_TRUE(c->Initialized);
  EXPECT_FLOAT_EQ(music->volume(), 0.8f);
  harness->RunSeconds(3);
  // Serves as a marker: a second call that set the volume again would bring back 0.8.
  music->SetVolume(0.5f);  // whatever a fade left

  c->PlayMusicLoop(SoundType::MenusMusic);  // the menu shown again
  harness->Step();
  EXPECT_EQ(Starts("Menu Loop"), 1) << "not restarted";
  // About three seconds into a 30 s loop. A restart would put the position near zero.
  EXPECT_GT(music->time(), 2.9);
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);

  // Stopping clears the flag: the next menu start plays it anew.
  c->StopMusicLoop();
  EXPECT_FALSE(music->isPlaying());
  c->PlayMusicLoop(SoundType::MenusMusic);
  EXPECT_EQ(Starts("Menu Loop"), 2);
  EXPECT_FLOAT_EQ(music->volume(), 0.8f);

  // The level loop restarts from its start at every call, at the volume it has.
  c->PlayMusicLoop(SoundType::GamePlayMusic);
  c->PlayMusicLoop(SoundType::GamePlayMusic);
  EXPECT_EQ(Starts("Level Loop"), 2);
  EXPECT_EQ(music->clip(), c->GamePlayMusic);
  c->PlayMusicLoop(SoundType::LevelComplete);  // not music: nothing changes
  EXPECT_EQ(music->clip(), c->GamePlayMusic);
}

// The switch to the level music sampled over real time: the menu loop from 1.0 down to
// GamePlayVolume in 0.5 s, then the level loop from 0.0 up to it in 0.5 s; the same when
// the game is paused (time scale 0.01), since the fade counts real time.
TEST_F(SoundControllerTest, CrossFadeMovesTheMusicVolumeOverRealTime) {
  for (float timeScale : {1.0f, 0.01f}) {
    SCOPED_TRACE(timeScale);
    // Every round needs a new engine and an empty history, or the start counts below would include
    // the previous round. The old harness goes before the state is reset, and the steps after
    // Boot() repeat SetUp().
    harness.reset();
    ResetFrameworkState();
    Boot();
    engine::AudioSystem::Get();
    GameManager::Instance().InitializeGame();
    LMR_SFXController* c = AddController();
    AudioSource* music = c->BGAudioSource.Get();
    c->PlayMusicLoop(SoundType::MenusMusic);
    harness->Step();
    engine::Time::timeScale = timeScale;

    c->CrossFadeMusicLoop(SoundType::GamePlayMusic);
    // Cleared as soon as the switch begins, which is why the menu music can start again at the end
    // of the round.
    EXPECT_FALSE(c->Initialized);
    const double start = engine::Time::realtimeSinceStartup;
    struct Sample {
      double at;      // real seconds after the switch began
      float volume;   // expected music volume
      const char* clip;
    };
    // At 0.25 s half of the first fade is done: 1.0 - 0.6 * 0.5 = 0.7. At 0.6 s the second fade is
    // 0.1 s in, a fifth of its way: 0.4 * 0.2 = 0.08. The last sample lies after both fades.
    const Sample samples[] = {
        {0.1, 1.0f - 0.6f * 0.2f, "Menu Loop"}, {0.25, 1.0f - 0.6f * 0.5f, "Menu Loop"},
        {0.45, 1.0f - 0.6f * 0.9f, "Menu Loop"}, {0.6, 0.4f * 0.2f, "Level Loop"},
        {0.75, 0.4f * 0.5f, "Level Loop"},     {1.2, 0.4f, "Level Loop"},
    };
    for (const Sample& s : samples) {
      // The small allowance keeps a rounding error in the summed frame times from costing one more
      // frame.
      harness->StepUntil([&] { return engine::Time::realtimeSinceStartup - start >= s.at - 1e-9; });
      SCOPED_TRACE(s.at);
      // One frame (1/60 s) of a half moves the volume by at most 0.6 / 30.
      EXPECT_NEAR(music->volume(), s.volume, 0.045f);
      ASSERT_TRUE(music->clip());
      EXPECT_EQ(music->clip()->name(), s.clip);
    }
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Starts("Level Loop"), 1);

    // Back in the menu afterwards, the menu music starts anew at MenusMusicVolume.
    c->PlayMusicLoop(SoundType::MenusMusic);
    EXPECT_EQ(Starts("Menu Loop"), 2);
    EXPECT_FLOAT_EQ(music->volume(), 0.8f);
    // The time scale is process-wide, so it is put back before the next round.
    engine::Time::timeScale = 1.0f;
  }
}

TEST_F(SoundControllerTest, ZeroFadeDurationSwitchesAtOnceInsteadOfBreakingTheVolume) {
  LMR_SFXController* c = AddController();
  // With no duration there is no progress to divide by. The switch must still land on the level
  // loop at its full 0.4 within a few frames.
  c->SoundFadeDuration = 0;
  c->PlayMusicLoop(SoundType::MenusMusic);
  c->CrossFadeMusicLoop(SoundType::GamePlayMusic);
  harness->Step(4);
  AudioSource* music = c->BGAudioSource.Get();
  EXPECT_EQ(music->clip(), c->GamePlayMusic);
  EXPECT_FLOAT_EQ(music->volume(), 0.4f);
}

TEST_F(SoundControllerTest, EachEffectTypePlaysItsClipAndMusicTypesReplayTheLastEffect) {
  LMR_SFXController* c = AddController();
  const struct {
    SoundType type;
    const char* clip;
  } table[] = {
      {SoundType::GameSplash, "Splash"},    {SoundType::LevelComplete, "Win"}, {SoundType::LevelFailed, "Lose"},
      {SoundType::ButtonPressed, "Press"},  {SoundType::CountDown, "Tick"},   {SoundType::VirtualItemPurchased, "Coin"},
  };
  AudioSource* effects = c->SFXAudioSource.Get();
  for (const auto& row : table) {
    SCOPED_TRACE(row.clip);
    c->PlaySingleSFX(row.type);
    EXPECT_EQ(LastStarted(), row.clip);
    EXPECT_EQ(Device().History().back().groupName, "SFX");
    // One voice on the source means the new effect replaced the old one and did not mix with it.
    EXPECT_EQ(Device().VoicesOf(effects->gameObject()).size(), 1u) << "the last effect is cut off";
  }
  // The table ended with the coin effect, so that is the clip left on the source. Types that name
  // no effect, including a value outside the enumeration, leave the clip alone but still play.
  for (SoundType type : {SoundType::GamePlayMusic, SoundType::MenusMusic, SoundType(99)}) {
    const int before = Starts("Coin");
    c->PlaySingleSFX(type);
    EXPECT_EQ(Starts("Coin"), before + 1) << "replays the last effect";
  }
  // A missing clip plays nothing, and the effect that played stops.
  c->CountDown = nullptr;
  c->PlaySingleSFX(SoundType::CountDown);
  // The history still ends with the coin clip because nothing new started, while the source itself
  // has fallen silent.
  EXPECT_EQ(LastStarted(), "Coin");
  EXPECT_FALSE(effects->isPlaying());
}

TEST_F(SoundControllerTest, StoredLevelsReachTheMixerUnchangedAndSettersDoNotSave) {
  LMR_SFXController* c = AddController();
  // Written to the record before Initialize(), which passes the stored levels on to the mixer.
  SaveData::Instance->MusicVolume = 0.25;
  SaveData::Instance->SFXVolume = 0.6;
  c->Initialize();
  EXPECT_FLOAT_EQ(MixerLevel("MusicVolume"), 0.25f);
  EXPECT_FLOAT_EQ(MixerLevel("SFXVolume"), 0.6f);
  c->PlayMusicLoop(SoundType::MenusMusic);
  // The source's own volume and its group's level multiply: 0.8 * 0.25 = 0.2.
  EXPECT_FLOAT_EQ(c->BGAudioSource->EffectiveGain(), 0.8f * 0.25f) << "the group's gain reaches the source";

  // The file is read before the setters run, so comparing the full text afterwards would reveal
  // any save, whatever it changed.
  const std::string file = ReadText(harness->dataDir() / "SavedGame.json");
  c->SetMusicVolume(0.9f);
  c->SetSFXVolume(0.1f);
  EXPECT_FLOAT_EQ(MixerLevel("MusicVolume"), 0.9f);
  EXPECT_FLOAT_EQ(MixerLevel("SFXVolume"), 0.1f);
  EXPECT_DOUBLE_EQ(SaveData::Instance->MusicVolume, 0.25);
  EXPECT_EQ(ReadText(harness->dataDir() / "SavedGame.json"), file);
}

// The level flow's sound steps reach the controller through the framework's interface.
TEST_F(SoundControllerTest, LevelFlowSwitchesToLevelMusicAndItsWinPlaysLevelComplete) {
  LMR_SFXController* c = AddController();
  c->PlayMusicLoop(SoundType::MenusMusic);
  engine::Engine::Current().BeginBuild();
  GameObject* panel = GameObject::Create("GamePlay");
  // The panel stays inactive while the flow and its player are put together, so the level begins
  // only at the later SetActive(true), with a player in the list.
  panel->SetActive(false);
  auto* flow = panel->AddComponent<LMR_GamePlay>();
  flow->Players.push_back({GameObject::Create("Player")});
  engine::Engine::Current().EndBuild();

  ASSERT_TRUE(GameManager::Instance().IsSFXControllerAvailable());
  panel->SetActive(true);  // a level begins: the music switches to the level loop
  // Longer than the two half-second fades together, so the switch is over when the clip is
  // checked.
  harness->RunSeconds(1.2);
  AudioSource* music = c->BGAudioSource.Get();
  EXPECT_EQ(music->clip(), c->GamePlayMusic);
  EXPECT_TRUE(music->isPlaying());

  GameManager::Instance().GameWin();
  EXPECT_EQ(LastStarted(), "Win");
  EXPECT_FALSE(music->isPlaying()) << "the music pauses for the result";
  // Resuming continues the paused level music and also plays the button sound, which is why the
  // last start is the press and not a loop.
  flow->ResumeGame();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(LastStarted(), "Press");
}

}  // namespace
