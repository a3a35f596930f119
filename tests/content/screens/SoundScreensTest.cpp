/*
 * Checks the game's sound content and the settings screen that sets its volumes, without a real
 * audio device. The clips are judged by their samples: length, peak, and how loudness and pitch
 * content vary. Playback is read from the null device's history, and volumes from the default
 * mixer. The settings test follows a level from the save record to the slider and the mixer, then
 * through discard or save, so the record has to be filled and applied to the mixer before the
 * screen is shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/enemies/Enemies.h"
#include "content/gameplay/Effects.h"
#include "content/gameplay/GameplayContent.h"
#include "content/screens/Sound.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiRect.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_SFXController.h"
#include "tests/content/screens/ScreenContentFixture.h"

using engine::GameObject;

namespace {

// Adds the audio system to the shared screen fixture, along with readers for the three places a
// volume lives: mixer, save file and slider.
class SoundScreensTest : public ScreenContentTest {
 protected:
  SoundScreensTest() { engine::AudioSystem::Get(); }
  // The value starts at -1, outside the levels used here, so a parameter the mixer does not fill
  // in cannot pass for a real level.
  float MixerLevel(const char* parameter) {
    float v = -1;
    engine::AudioSystem::Get().DefaultMixer()->GetFloat(parameter, v);
    return v;
  }
  // A file that cannot be read comes back as an empty string. Comparing two reads therefore shows
  // that nothing changed, not that a file exists.
  std::string SaveFile() {
    return engine::ReadFile(harness->dataDir() / "SavedGame.json", engine::FileKind::SaveFile).value_or("");
  }
  // Null both when no such object is found and when the object has no slider, so callers check it
  // before use.
  engine::Slider* Slider(const char* name) {
    GameObject* o = GameObject::Find(name);
    return o ? o->GetComponent<engine::Slider>() : nullptr;
  }
};

// The clips are content: one for every effect, and two loops long and varied enough to be music.
TEST_F(SoundScreensTest, ControllerHasAClipForEveryTypeAndTwoLongMusicLoops) {
  LMR_SFXController* c = content::screens::AddSoundController();
  ASSERT_NE(c, nullptr);
  for (const engine::AudioClipPtr& clip : {c->SplashScreen, c->LevelComplete, c->LevelFailed, c->CountDown,
                                           c->ButtonPress, c->VirtualItemPurchase}) {
    ASSERT_TRUE(clip);
    EXPECT_LT(clip->length(), 5.0) << clip->name();
  }
  for (const engine::AudioClipPtr& loop : {c->MenusMusic, c->GamePlayMusic}) {
    ASSERT_TRUE(loop);
    SCOPED_TRACE(loop->name());
    EXPECT_GE(loop->length(), 20.0);
    // Music, not a held tone: the loudness of its quarter-second windows rises and falls
    // with the beat, and the pitch content (zero crossings) changes over the loop.
    const int window = loop->frequency() / 4;
    // One entry per quarter-second window. At 44100 samples a second a window is 11025 samples,
    // and a 20 s loop fills 80 of them.
    std::vector<double> rms, crossings;
    // A last window that would run past the end is dropped, so every entry covers the same number
    // of samples and the counts can be compared.
    for (std::int64_t at = 0; at + window <= loop->samples(); at += window) {
      double sum = 0;
      int zc = 0;
      for (int i = 0; i < window; ++i) {
        const float s = loop->Sample(at + i, 0);
        sum += double(s) * s;
        // Counts changes of sign between neighbouring samples. The first sample of a window has no
        // neighbour in it and is skipped.
        if (i > 0 && (s >= 0) != (loop->Sample(at + i - 1, 0) >= 0)) ++zc;
      }
      rms.push_back(std::sqrt(sum / window));
      crossings.push_back(zc);
    }
    auto spread = [](const std::vector<double>& v) {
      auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      // The ratio of the largest to the smallest window: 0.1 against 0.2 gives 2, which passes the
      // 1.5 below. The floor keeps a silent window from dividing by zero.
      return *hi / std::max(*lo, 1e-9);
    };
    EXPECT_GT(spread(rms), 1.5);
    EXPECT_GT(spread(crossings), 1.5);
    float peak = 0;
    for (float s : loop->Floats()) peak = std::max(peak, std::abs(s));
    // Loud enough to hear, yet within full scale, beyond which samples would clip.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 1.0f);
  }
}

TEST_F(SoundScreensTest, MusicAndEffectsGoThroughTheirMixerGroups) {
  LMR_SFXController* c = content::screens::AddSoundController();
  c->PlayMusicLoop(SoundType::MenusMusic);
  c->PlaySingleSFX(SoundType::ButtonPressed);
  harness->Step();
  const auto& history = engine::AudioSystem::Get().nullDevice()->History();
  // Exactly two entries, in the order played. The size is a fatal check because the lines below
  // index both.
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].clipName, c->MenusMusic->name());
  EXPECT_EQ(history[0].groupName, "Music");
  EXPECT_EQ(history[1].groupName, "SFX");
  EXPECT_TRUE(c->BGAudioSource->loop());

  c->SetMusicVolume(0.5f);
  c->SetSFXVolume(0.25f);
  // Music carries a volume of its own for the menus, multiplied by the mixer's level: 0.6 at half
  // level would be heard at 0.3. The effects source has no such factor, so its gain is the level
  // itself.
  EXPECT_FLOAT_EQ(c->BGAudioSource->EffectiveGain(), c->MenusMusicVolume * 0.5f);
  EXPECT_FLOAT_EQ(c->SFXAudioSource->EffectiveGain(), 0.25f);
}

// The settings screen on a menu canvas with the controller: sliders show the stored
// levels, moving one is heard at once, discard puts the mixer back and leaves the record
// and the save file as they were, save stores the sliders' levels.
TEST_F(SoundScreensTest, SettingsScreenPreviewsDiscardsAndSaves) {
  content::screens::AddSoundController();
  SaveData::Instance->MusicVolume = 0.8;
  SaveData::Instance->SFXVolume = 0.5;
  // Writes the file before the screen opens, so there is a saved state for the discard to leave
  // alone. LoadDefaultVolumes then brings the mixer to the same levels.
  LMR_SaveSystem::SaveProgress();
  LMR_SFXController::Instance()->LoadDefaultVolumes();
  GameObject* canvas = engine::ui::CreateCanvas("Menu Canvas");
  GameObject* screen = content::screens::BuildAudioSettingsScreen(canvas);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->activeSelf()) << "hidden at start";

  screen->SetActive(true);
  harness->Step();
  engine::Slider* music = Slider("MusicSlider");
  engine::Slider* sfx = Slider("SFXSlider");
  ASSERT_TRUE(music && sfx);
  EXPECT_FLOAT_EQ(music->value(), 0.8f);
  EXPECT_FLOAT_EQ(sfx->value(), 0.5f);

  // Taken before the sliders move. After the discard the text must match exactly, so even a
  // rewrite with other formatting would fail.
  const std::string file = SaveFile();
  music->SetValue(0.2f);  // as a drag would
  sfx->SetValue(0.9f);
  EXPECT_FLOAT_EQ(MixerLevel("MusicVolume"), 0.2f) << "heard at once";
  EXPECT_FLOAT_EQ(MixerLevel("SFXVolume"), 0.9f);
  Click("DiscardSettings");
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_FLOAT_EQ(MixerLevel("MusicVolume"), 0.8f);
  EXPECT_FLOAT_EQ(MixerLevel("SFXVolume"), 0.5f);
  EXPECT_DOUBLE_EQ(SaveData::Instance->MusicVolume, 0.8);
  EXPECT_EQ(SaveFile(), file);

  screen->SetActive(true);
  harness->Step();
  // The same slider object is shown again, so it has to reread the record each time the screen
  // opens.
  EXPECT_FLOAT_EQ(music->value(), 0.8f) << "the discarded level is gone from the slider";
  music->SetValue(0.7f);
  Click("SaveSettings");
  EXPECT_FALSE(screen->activeSelf());
  // The slider holds a float, and 0.7f widened to double is about 0.69999999. That is too far off
  // for this check, so the record must hold 0.7 as a double.
  EXPECT_DOUBLE_EQ(SaveData::Instance->MusicVolume, 0.7);
  // The 0.9 previewed before the discard must not slip in with this save.
  EXPECT_DOUBLE_EQ(SaveData::Instance->SFXVolume, 0.5);
  // The closing comma pins the whole number: neither 0.75 nor 0.699999988 would match.
  EXPECT_NE(SaveFile().find("\"MusicVolume\": 0.7,"), std::string::npos) << SaveFile();
  EXPECT_FLOAT_EQ(MixerLevel("MusicVolume"), 0.7f);
}

// No sound controller is added here: the screen has to build and lay out without one.
TEST_F(SoundScreensTest, SettingsScreenFitsLandscapeAndPortraitScreens) {
  GameObject* canvas = engine::ui::CreateCanvas("Menu Canvas");
  GameObject* screen = content::screens::BuildAudioSettingsScreen(canvas);
  screen->SetActive(true);
  for (auto [w, h] : kScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Resize(w, h);
    std::vector<engine::Rect> boxes;
    for (const char* name : {"Title", "MusicSlider", "SFXSlider", "SaveSettings", "DiscardSettings", "MusicLabel",
                             "SFXLabel"}) {
      GameObject* o = GameObject::Find(name);
      ASSERT_NE(o, nullptr) << name;
      engine::Rect r = o->GetComponent<engine::UiRect>()->screenRect();
      EXPECT_GE(r.x, 0) << name;
      EXPECT_GE(r.y, 0) << name;
      EXPECT_LE(r.x + r.width, w + 0.5f) << name;
      EXPECT_LE(r.y + r.height, h + 0.5f) << name;
      boxes.push_back(r);
    }
    // Each pair is compared once, 21 for the seven widgets. The failure message gives their
    // positions in the list above.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << "widgets " << i << " and " << j << " overlap";
      }
  }
}

}  // namespace

// Every synthesized sound of the game, the screens' and the fight's, is made in the
// background as it was promised (a clip made otherwise would stay silent) and is heard.
TEST_F(SoundScreensTest, EverySynthesizedSoundIsMadeAsPromised) {
  // Registers the game's content before any clip is asked for by its path.
  content::RegisterAll();
  const content::screens::SoundClips& c = content::screens::Clips();
  // Eight screen sounds here and ten from the fight below, so a new sound has to be added to one
  // of the lists to be covered.
  std::vector<engine::AudioClipPtr> clips = {c.splash,      c.menuMusic, c.levelMusic,  c.levelComplete,
                                             c.levelFailed, c.countDown, c.buttonPress, c.purchase};
  for (std::string_view path :
       {content::gameplay::kHullHitSoundPath, content::gameplay::kSplashSoundPath,
        content::gameplay::kRicochetSoundPath, content::gameplay::kBoatDestroyedSoundPath,
        content::gameplay::kEngineHumSoundPath, content::gameplay::kSeaSoundPath,
        content::gameplay::kShotSoundPath, content::gameplay::kDeathSoundPath,
        content::enemies::kEnemyShotSoundPath, content::enemies::kEnemyDeathSoundPath})
    clips.push_back(engine::AudioClip::Load(path));
  for (const engine::AudioClipPtr& clip : clips) {
    ASSERT_TRUE(clip);
    SCOPED_TRACE(clip->name());
    float peak = 0;
    for (float s : clip->Floats()) peak = std::max(peak, std::abs(s));
    // Checked after the samples were read in full. An empty text means that making the clip
    // reported no error.
    EXPECT_EQ(clip->deferredError(), "");
    EXPECT_GT(peak, 0.1f);
  }
}
