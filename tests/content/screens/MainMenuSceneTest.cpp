// The menu scene as it ships, loaded at its build index and driven by clicks on its
// buttons by object name, as a player, the bot or an input script would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/content/GameSceneFixture.h"
#include "content/houseads/HouseAdTemplates.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTesting.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoWriter.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/screens/LMR_MainMenu.h"
#include "sdks/adnetwork/AdNetwork.h"

using engine::GameObject;

namespace {

class MainMenuSceneTest : public GameSceneTest {
 protected:
  void SetUp() override {
    Boot(7);
    // Panel switches happen at the press, as they do without a fade system.
    LMRSettings::Instance().FadeTransition = false;
  }
  void OpenMenuScene() {
    harness->engine().LoadSceneNow(static_cast<int>(Scenes::MainMenu));
    harness->Step();
  }
  static bool Shown(const char* name) { return GameObject::Find(name) != nullptr; }
  void Click(const char* name) {
    ASSERT_TRUE(engine::ui::ClickButton(name)) << name;
    harness->Step(2);
  }
};

const char* const kMenuButtons[] = {"PlayGame",      "PlayerSelection", "GameStoreButton", "OpenSettingsScreen",
                                    "RateGame",      "ShareGame",       "OpenMoreGames",   "OpenExitScreen",
                                    "PrivacyDialogue", "ResetGame"};

TEST_F(MainMenuSceneTest, OpensOnTheMainMenuWithItsButtons) {
  OpenMenuScene();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, static_cast<int>(Scenes::MainMenu));
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->MainMenu && ui->PlayerSelection && ui->GamePlay);
  EXPECT_TRUE(ui->MainMenu->activeInHierarchy());
  EXPECT_FALSE(ui->PlayerSelection->activeSelf());
  EXPECT_FALSE(ui->GamePlay->activeSelf());
  EXPECT_EQ(GameManager::Instance().GC.Get(), nullptr) << "no level runs behind the menu";
  for (const char* name : kMenuButtons) EXPECT_TRUE(Shown(name)) << name;
  // The shipped settings carry the brand's three social pages.
  for (const char* name : {"Facebook", "Youtube", "Instagram"}) EXPECT_TRUE(Shown(name)) << name;
  EXPECT_FALSE(Shown("ExitScreen"));
}

TEST_F(MainMenuSceneTest, PlayStartsALevelAndBackFromThePlayerSelection) {
  OpenMenuScene();
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  ASSERT_NE(ui, nullptr);
  Click("PlayerSelection");  // the button: the panel of that name is hidden
  EXPECT_TRUE(ui->PlayerSelection->activeSelf());
  EXPECT_FALSE(Shown("PlayGame"));
  Click("BackButton");
  EXPECT_FALSE(ui->PlayerSelection->activeSelf());
  EXPECT_TRUE(Shown("PlayGame"));

  Click("OpenSettingsScreen");
  EXPECT_TRUE(Shown("SettingsScreen"));
  Click("DiscardSettings");
  EXPECT_FALSE(Shown("SettingsScreen"));

  Click("OpenExitScreen");
  EXPECT_TRUE(Shown("ExitScreen"));
  Click("CloseExitScreen");
  EXPECT_FALSE(Shown("ExitScreen"));

  Click("PlayGame");
  EXPECT_FALSE(Shown("MainMenu"));
  ASSERT_TRUE(Shown("GamePlay"));
  EXPECT_NE(GameManager::Instance().GC.Get(), nullptr) << "the level flow of the shown panel";
  EXPECT_TRUE(Shown("StartCounter"));
  EXPECT_TRUE(Shown("Game World"));
}

// "Main Menu" in the level's pause dialog reloads the menu scene, which opens on its main
// menu: never on a hidden panel with nothing in front of the empty world.
TEST_F(MainMenuSceneTest, MainMenuFromTheLevelLandsOnTheMenuScene) {
  OpenMenuScene();
  Click("PlayGame");
  RunFor(4);
  Click("PauseButton");
  Click("SettingsButton");
  EXPECT_TRUE(Shown("SettingsScreen")) << "the level's pause dialog opens the same screen";
  Click("SaveSettings");
  Click("ExitButton");
  Click("ExitYesButton");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "MainMenu");
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->MainMenu->activeInHierarchy());
  EXPECT_FALSE(ui->GamePlay->activeSelf());
  EXPECT_TRUE(Shown("Sky")) << "the menu's backdrop covers the screen";
  EXPECT_FALSE(Shown("Game World"));
  EXPECT_FLOAT_EQ(engine::Time::timeScale, LMRSettings::GetDefaultTimeScale()) << "no longer paused";
  Click("PlayGame");
  EXPECT_TRUE(Shown("StartCounter")) << "and a new level starts from there";
}

// Every shown button of the main menu lies on the screen and clear of the others, on wide
// and tall screens alike.
TEST_F(MainMenuSceneTest, ButtonsStayOnScreenAndApartInBothOrientations) {
  OpenMenuScene();  // the shipped settings show the social pages too
  std::vector<std::string> names(std::begin(kMenuButtons), std::end(kMenuButtons));
  names.insert(names.end(), {"Facebook", "Youtube", "Instagram", "Title"});
  for (auto [w, h] : {std::pair{1920, 1080}, {1280, 720}, {2400, 1080}, {1080, 1920}, {720, 1280}, {1080, 2400}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    engine::Screen::SetResolution(w, h);
    harness->Step(2);
    engine::UiSystem::Get().Layout();
    std::vector<engine::Rect> boxes;
    for (const std::string& name : names) {
      GameObject* obj = GameObject::Find(name);
      ASSERT_NE(obj, nullptr) << name;
      engine::Rect r = obj->GetComponent<engine::UiRect>()->screenRect();
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= float(w) && r.y + r.height <= float(h)) << name;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const engine::Rect& o = boxes[i];
        bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y || o.y + o.height <= r.y;
        EXPECT_TRUE(apart) << name << " overlaps " << names[i];
      }
      boxes.push_back(r);
    }
  }
}

// The main menu's company: the house video ad's card from its template for the screen's
// shape, where the menu shows it, and the ad network's banner at the top or the bottom.
// Neither may cover any part of a control or of the title, the card keeps clear of the
// banner, and both lie on the screen.
TEST_F(MainMenuSceneTest, VideoAdAndBannerLeaveEveryControlWhole) {
  using adnetwork::AdNetwork;
  using adnetwork::BannerPosition;
  OpenMenuScene();  // the shipped settings show the social pages too
  std::vector<std::string> names(std::begin(kMenuButtons), std::end(kMenuButtons));
  names.insert(names.end(), {"Facebook", "Youtube", "Instagram", "Title"});
  RunFor(3);  // the menu's start has the mediation wrapper start the network and load its banner
  auto screenRect = [](const char* name) {
    GameObject* obj = GameObject::Find(name);
    return obj ? obj->GetComponent<engine::UiRect>()->screenRect() : engine::Rect{};
  };
  auto onScreen = [](const engine::Rect& r, int w, int h) {
    return r.width > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= float(w) && r.y + r.height <= float(h);
  };
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (bool portrait : {false, true}) {
    const engine::Template* video =
        engine::Resources::LoadTemplate(content::houseads::TemplatePath(portrait, "VideoAd"));
    ASSERT_NE(video, nullptr);
    GameObject* card = engine::Instantiate(*video);
    const std::vector<std::pair<int, int>> sizes =
        portrait ? std::vector<std::pair<int, int>>{{1080, 1920}, {720, 1280}, {1080, 2400}}
                 : std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}, {2400, 1080}};
    for (BannerPosition position : {BannerPosition::Top, BannerPosition::Bottom}) {
      AdNetwork::LoadBanner(adnetwork::BannerSize::Smart, position);
      RunFor(2);
      AdNetwork::DisplayBanner();  // the wrapper keeps a loaded banner hidden until a placement shows it
      for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << ", banner at the "
                                        << adnetwork::BannerPositionName(position));
        engine::Screen::SetResolution(w, h);
        harness->Step(2);
        engine::UiSystem::Get().Layout();
        const engine::Rect ad = screenRect("VideoObject");
        const engine::Rect banner = screenRect("AdBanner");
        ASSERT_TRUE(onScreen(ad, w, h)) << "the video ad's card";
        ASSERT_TRUE(onScreen(banner, w, h)) << "the banner";
        ASSERT_EQ(banner.y + banner.height / 2 > float(h) / 2, position == BannerPosition::Top)
            << "the banner on the side asked for";  // screen pixels count from the bottom
        EXPECT_FALSE(overlap(ad, banner)) << "the video ad's card and the banner";
        for (const std::string& name : names) {
          GameObject* obj = GameObject::Find(name);
          ASSERT_NE(obj, nullptr) << name;
          const engine::Rect r = obj->GetComponent<engine::UiRect>()->screenRect();
          EXPECT_FALSE(overlap(r, ad)) << name << " under the video ad";
          EXPECT_FALSE(overlap(r, banner)) << name << " under the banner";
        }
      }
    }
    engine::DestroyImmediate(card);
  }
  AdNetwork::Reset();
}

}  // namespace

// The start-up to a main menu that takes presses shows no video, so it does not load the
// video libraries (and the many codec libraries behind them); the first video does.
TEST(MenuStartUp, LoadsNoVideoLibrariesUntilAVideoIsOpened) {
  // ctest runs every case in a process of its own; a video opened before in the same
  // process would have loaded them.
  ASSERT_FALSE(engine::FfmpegLoaded()) << "the program loads the video libraries when it starts";
  ResetFrameworkState();
  {
    engine::Harness harness;
    engine::InputSystem::Get();
    content::RegisterAll();
    harness.engine().LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
    GameManager::Instance().InitializeGame();
    ASSERT_TRUE(harness.StepUntil([] { return engine::SceneManager::GetActiveScene().name == "MainMenu"; }, 1200));
    harness.Step(60);  // the menu's fades, its panels built
    EXPECT_FALSE(engine::FfmpegLoaded());
  }
  ResetFrameworkState();
  engine::VideoWriter::HasH264();
  EXPECT_TRUE(engine::FfmpegLoaded());
}
