/*
 * Boots the game on a headless harness, loads the splash scene, steps frames and then inspects the
 * live objects, the log, the mixer and the null audio device's history. OfflineBoot supplies the
 * engine to each test and clears the framework's shared state before and after it, since the
 * settings, save data and managers used here are reached through global instances. The tests
 * follow one order: prepare settings or a stored save, load the scene, step at least one frame,
 * then look things up by name or type. Two tests run with all content registered, and the last one
 * registers the scene alone.
 */
#include "content/screens/SplashScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "content/Content.h"
#include "content/screens/Sound.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/headless/Harness.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_SplashScreen.h"
#include "tests/support/HttpTestServer.h"

using engine::GameObject;

namespace {

// The game's content on a fresh engine with no backend to reach (the probe and the
// backend point at a port nobody listens on).
struct OfflineBoot {
  // The reset runs before the harness is built, so singletons left by an earlier test do not leak
  // into this boot. The URLs are set last, before a test loads a scene that could use them.
  explicit OfflineBoot(bool withContent) {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    // Without content the splash scene is registered by itself at index 0, the number the last
    // test passes to LoadSceneNow.
    if (withContent) content::RegisterAll();
    else engine::SceneManager::Register(0, "SplashScreen", content::screens::BuildSplashScene);
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort());
    LMRSettings::Instance().BackendURL = nowhere;
    LMRSettings::Instance().ReachabilityProbeURL = nowhere;
  }
  // The harness is dropped by hand because members are destroyed only after this body ends.
  // Without that line the reset would run while the engine was still alive.
  ~OfflineBoot() {
    harness.reset();
    ResetFrameworkState();
  }
  std::unique_ptr<engine::Harness> harness;
};

TEST(SplashScene, ShowsTheStudioLogoAndMovesOnToTheMainMenuWithoutABackend) {
  OfflineBoot boot(true);
  engine::Harness& h = *boot.harness;
  h.engine().LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
  h.Step();
  auto* splash = engine::FindObjectOfType<LMR_SplashScreen>();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->NextScene, Scenes::MainMenu);
  ASSERT_TRUE(splash->BrandLogo);
  const engine::Picture& logo = *splash->BrandLogo;
  EXPECT_EQ(logo.width, 512);
  EXPECT_EQ(logo.rgba[3], 0) << "the corner lies outside the round badge";
  // The pixels are four bytes each with alpha last, row by row. Row 256, column 256 is pixel 256 *
  // 512 + 256 = 131328, so its alpha is byte 525315. The index relies on the width of 512 checked
  // above.
  EXPECT_EQ(logo.rgba[(256 * 512 + 256) * 4 + 3], 255) << "the centre is covered";
  auto* emblem = GameObject::Find("Emblem")->GetComponent<engine::Image>();
  ASSERT_NE(emblem, nullptr);
  EXPECT_TRUE(emblem->sprite);
  EXPECT_NE(GameObject::Find("StudioName"), nullptr);
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->PlayersData.size(), std::size_t(LMRSettings::GetTotalPlayers()));

  // The logo stays on screen, whole, in both orientations.
  for (auto [w, hgt] : {std::pair{1280, 720}, {720, 1280}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << hgt);
    engine::Screen::SetResolution(w, hgt);
    h.Step(2);
    // Layout is run by hand after the resize so that the rectangles read below belong to the new
    // resolution.
    engine::UiSystem::Get().Layout();
    auto box = [](const char* name) { return GameObject::Find(name)->GetComponent<engine::UiRect>()->screenRect(); };
    for (const char* name : {"Emblem", "StudioName", "StudioTagline"}) {
      const engine::Rect r = box(name);
      EXPECT_GE(r.x, 0) << name;
      EXPECT_GE(r.y, 0) << name;
      EXPECT_LE(r.x + r.width, float(w)) << name;
      EXPECT_LE(r.y + r.height, float(hgt)) << name;
    }
    // Compares vertical extents only, and boxes that just touch count as apart. A box at y 100
    // with height 50 is clear of one starting at 150 but not of one starting at 149.
    auto apart = [](engine::Rect a, engine::Rect b) { return a.y + a.height <= b.y || b.y + b.height <= a.y; };
    EXPECT_TRUE(apart(box("Emblem"), box("StudioName"))) << "the name sits clear of the emblem";
    EXPECT_TRUE(apart(box("StudioName"), box("StudioTagline")));
  }
  engine::Screen::SetResolution(1280, 720);

  // Offline the initializer keeps probing, and the splash moves on after 3 s all the same.
  h.RunSeconds(3.2);
  EXPECT_TRUE(h.log().Contains("Lumora: Could not connect to server."));
  EXPECT_EQ(GameManager::Instance().SessionStartScene, Scenes::SplashScreen);
  // It leaves through the fade: the menu scene opens when the fade-out ends.
  h.RunSeconds(1.3);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_NE(GameObject::Find("PlayGame"), nullptr) << "on the main menu";
}

// The stored volumes reach the mixer before anything plays, and the splash jingle plays
// through the effects group.
TEST(SplashScene, AppliesTheStoredVolumesAndPlaysTheSplashJingle) {
  OfflineBoot boot(true);
  SaveData::Instance = std::make_unique<SaveData>();
  SaveData::Instance->MusicVolume = 0.3;
  SaveData::Instance->SFXVolume = 0.6;
  LMR_SaveSystem::SaveProgress();
  // Dropping the instance after saving means the volumes checked below have to come back from the
  // stored save and not from this object in memory.
  SaveData::Instance.reset();

  boot.harness->engine().LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
  boot.harness->Step();
  ASSERT_TRUE(GameManager::Instance().IsSFXControllerAvailable());
  float music = 0, sfx = 0;
  ASSERT_TRUE(engine::AudioSystem::Get().DefaultMixer()->GetFloat("MusicVolume", music));
  ASSERT_TRUE(engine::AudioSystem::Get().DefaultMixer()->GetFloat("SFXVolume", sfx));
  EXPECT_FLOAT_EQ(music, 0.3f);
  EXPECT_FLOAT_EQ(sfx, 0.6f);
  const auto& history = engine::AudioSystem::Get().nullDevice()->History();
  // Exactly one sound may have started by the end of the first frame. This is an ASSERT because
  // the next lines index the entry.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].clipName, content::screens::Clips().splash->name());
  EXPECT_EQ(history[0].groupName, "SFX");
}

TEST(SplashScene, WithoutItsPictureShowsTheStudioNameAndWarns) {
  OfflineBoot boot(false);  // the scene alone: no picture registered
  boot.harness->engine().LoadSceneNow(0);
  boot.harness->Step();
  EXPECT_TRUE(boot.harness->log().Contains(engine::LogLevel::Warning, "Vantor Interactive Logo' is missing"));
  GameObject* logo = GameObject::Find("BrandLogo");
  ASSERT_NE(logo, nullptr);
  // The emblem must exist and be switched off, which is different from never having been built.
  // The lookup is asserted first because the next line dereferences it.
  ASSERT_NE(logo->transform()->Find("Emblem"), nullptr);
  EXPECT_FALSE(logo->transform()->Find("Emblem")->gameObject()->activeSelf());
  EXPECT_TRUE(GameObject::Find("StudioName")->activeInHierarchy());
  ASSERT_NE(engine::FindObjectOfType<LMR_SplashScreen>(), nullptr);
  EXPECT_FALSE(engine::FindObjectOfType<LMR_SplashScreen>()->BrandLogo);
}

}  // namespace
