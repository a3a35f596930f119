// The main menu on a small menu scene of its own (three empty panels, the buttons as plain
// objects), with the mediation wrapper replaced by a recording implementation registered
// the way the mediation layer registers the real one: what reaches it is what the menu
// asked AdsManager for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "game/screens/LMR_Demo.h"
#include "game/screens/LMR_MainMenu.h"
#include "engine/ui/UiTesting.h"
#include "sdks/nativekit/NativeKit.h"
#include "tests/game/core/RecordingStandIns.h"
#include "tests/support/RecordingOpener.h"

using engine::GameObject;

namespace {

// What the menu scene of these tests holds, found again after each load.
struct MenuScene {
  // Raw pointers into the loaded scene. LoadMenu hands out a fresh set on each call, so a set
  // taken before a reload must not be used after it; all of them stay null when no switcher was
  // found.
  LMR_InterfaceController* ui = nullptr;
  LMR_MainMenu* menu = nullptr;
  GameObject* mainMenu = nullptr;
  GameObject* selection = nullptr;
  GameObject* gamePlay = nullptr;
};

// The switcher and three panels; the main menu's buttons and screens are plain objects.
void BuildTestMenuScene() {
  auto* ui = GameObject::Create("Interface Controller")->AddComponent<LMR_InterfaceController>();
  GameObject* mainMenu = GameObject::Create("MainMenu");
  auto* menu = mainMenu->AddComponent<LMR_MainMenu>();
  menu->CurrentScene = Scenes::MainMenu;
  menu->SettingsScreen = GameObject::Create("SettingsScreen");
  menu->ExitScreen = GameObject::Create("ExitScreen");
  MainMenu_UI& b = menu->MainMenuUI;
  // Each slot is a pointer to a field of the menu's UI record, filled through `*slot` with a new
  // object. Only the first entry spells out std::pair, because the element type is deduced from it
  // and the braced ones convert to it. The names are what the tests pass to Shown, so a rename has
  // to be made in both places.
  for (auto [slot, name] : {std::pair{&b.RateUs, "RateGame"}, {&b.MoreGames, "OpenMoreGames"}, {&b.Reset, "ResetGame"},
                            {&b.GameStore, "GameStoreButton"}, {&b.Facebook, "Facebook"}, {&b.Youtube, "Youtube"},
                            {&b.Instagram, "Instagram"}})
    *slot = GameObject::Create(name);
  ui->MainMenu = mainMenu;
  ui->PlayerSelection = GameObject::Create("PlayerSelection");
  ui->GamePlay = GameObject::Create("GamePlay");
}

// Fixture that registers the menu scene without loading it, so a test can still change settings,
// the platform or GameManager before LoadMenu builds the menu from them. The constructor sets a
// common baseline: advertisements on, fade off, a Google test build and no social pages. Tests
// then override single values.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    // Comes before anything else is set up, so the settings and registrations below are made on
    // top of the reset state.
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    engine::SceneManager::Register(static_cast<int>(Scenes::MainMenu), "MainMenu", BuildTestMenuScene);
    SharedUtils::EnableLogs = true;
    LMRSettings& s = LMRSettings::Instance();
    s.EnableAdvertisements = true;
    s.FadeTransition = false;
    // A single placement for the main menu. The ShowInterstitial that the load test expects on a
    // return to the menu depends on it.
    s.AdPlacement = {{true, PlacementNames::MainMenu, PlacementTypes::Network}};
    s.Platform = Platforms::Google;
    s.ProjectStage = Stage::TESTING;
    s.SocialMedia_Facebook = s.SocialMedia_Instagram = s.SocialMedia_Youtube = "Not Fetched";
    // The lambda reads `live` whenever it is called, so a test can make the wrapper disappear
    // halfway by clearing the flag, with no new registration. It captures the fixture, so the
    // registration must not be used once the fixture is gone.
    QN_Wrapper::Register({.instance = [this] { return live ? &wrapper : nullptr; }});
  }
  ~MainMenuTest() override {
    // Dropped by hand because members are destroyed only after this body, in reverse order: the
    // harness would otherwise outlive both the reset below and the wrapper that the registered
    // lambda points to.
    harness.reset();
    ResetFrameworkState();
  }

  // Loads the menu scene (again) and runs its first frame.
  MenuScene LoadMenu() {
    harness->engine().LoadSceneNow(static_cast<int>(Scenes::MainMenu));
    harness->Step();
    MenuScene m;
    m.ui = LMR_InterfaceController::Instance();
    // EXPECT and an explicit return instead of ASSERT, since gtest's ASSERT macros need a function
    // that returns void.
    EXPECT_NE(m.ui, nullptr);
    if (!m.ui) return m;
    // The panels come from the switcher's own fields and not from a search by name, as a panel may
    // already be hidden here: with `next` set, the main menu is inactive after the first frame.
    m.mainMenu = m.ui->MainMenu.Get();
    m.selection = m.ui->PlayerSelection.Get();
    m.gamePlay = m.ui->GamePlay.Get();
    m.menu = m.mainMenu->GetComponent<LMR_MainMenu>();
    return m;
  }
  // Find skips inactive objects, so a result means the object exists and is active. A misspelled
  // or uncreated name also gives false, which matters for checks that expect something hidden.
  static bool Shown(const char* name) { return GameObject::Find(name) != nullptr; }

  std::unique_ptr<engine::Harness> harness;
  RecordingWrapper wrapper;
  // While false, the registered lambda returns null in place of the wrapper.
  bool live = true;
};

// Compares whole call lists, so an extra call or a changed order fails as well as a lost one. The
// first load clears FirstLaunch, and from then on ShowInterstitial comes ahead of the other three
// calls.
TEST_F(MainMenuTest, FirstStartShowsNoMenuInterstitialEveryLaterLoadOffersIt) {
  LoadMenu();
  const std::vector<std::string> firstStart{"ShowCrosspromoVideo", "ShowBanner", "SceneLoad MainMenu"};
  EXPECT_EQ(wrapper.calls, firstStart);
  EXPECT_FALSE(GameManager::Instance().FirstLaunch);

  for (int load = 2; load <= 3; ++load) {
    SCOPED_TRACE(load);
    // Without this the list would still hold the earlier load's calls and could not equal one
    // load's worth.
    wrapper.calls.clear();
    LoadMenu();
    const std::vector<std::string> returned{"ShowInterstitial", "ShowCrosspromoVideo", "ShowBanner",
                                            "SceneLoad MainMenu"};
    EXPECT_EQ(wrapper.calls, returned);
  }
  EXPECT_TRUE(harness->log().Contains("Lumora: Show Advertisement Called ----------> Placement Name : MainMenu"));
  EXPECT_EQ(engine::Application::targetFrameRate, 60);
}

// Which of the menu's buttons the project's settings leave on screen.
TEST_F(MainMenuTest, ButtonsTheProjectDoesNotSupportAreHidden) {
  struct Case {
    const char* what;
    Platforms platform;
    Stage stage;
    const char* youtube;
    std::vector<std::string> shown;
  };
  // The last row's address contains "not" in small letters, unlike the capital in "Not Fetched",
  // and must still count as a real page.
  const Case cases[] = {
      {"a Google test build with no social pages fetched", Platforms::Google, Stage::TESTING, "Not Fetched",
       {"RateGame", "OpenMoreGames", "ResetGame", "GameStoreButton"}},
      {"a UDP build has no store, rating or more games", Platforms::UDP, Stage::TESTING, "Not Fetched",
       {"ResetGame"}},
      {"a production build cannot reset progress", Platforms::Apple, Stage::PRODUCTION, "Not Fetched",
       {"RateGame", "OpenMoreGames", "GameStoreButton"}},
      {"only the page with a real address remains", Platforms::Amazon, Stage::TESTING, "https://youtube.example/c",
       {"RateGame", "OpenMoreGames", "ResetGame", "GameStoreButton", "Youtube"}},
      {"the check is case-sensitive", Platforms::Google, Stage::TESTING, "https://youtube.example/nothing",
       {"RateGame", "OpenMoreGames", "ResetGame", "GameStoreButton", "Youtube"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings go in before LoadMenu because the buttons are hidden during the load. Each load
    // also builds all seven buttons again, so what the UDP row hides, such as RateGame, can be
    // back in the Apple row after it.
    LMRSettings& s = LMRSettings::Instance();
    s.Platform = c.platform;
    s.ProjectStage = c.stage;
    s.SocialMedia_Youtube = c.youtube;
    LoadMenu();
    std::vector<std::string> shown;
    for (const char* name :
         {"RateGame", "OpenMoreGames", "ResetGame", "GameStoreButton", "Facebook", "Youtube", "Instagram"})
      if (Shown(name)) shown.push_back(name);
    // The comparison depends on order: names are collected in the order the loop above lists them,
    // so each row's `shown` must follow the same order, for example Youtube after GameStoreButton.
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(Shown("SettingsScreen"));
    EXPECT_FALSE(Shown("ExitScreen"));
  }
}

// With the fade off every switch happens in the frame of the press, at the default time scale.
TEST_F(MainMenuTest, ButtonsSwitchPanelsAndScreens) {
  MenuScene m = LoadMenu();
  EXPECT_TRUE(m.mainMenu->activeSelf());
  EXPECT_FALSE(m.selection->activeSelf());
  EXPECT_FALSE(m.gamePlay->activeSelf());

  // Moves the scale away from the default first, so the check below proves that PlayGame restored
  // it.
  engine::Time::timeScale = LMRSettings::GetPauseTimeScale();
  m.menu->PlayGame();
  EXPECT_FALSE(m.mainMenu->activeSelf());
  EXPECT_TRUE(m.gamePlay->activeSelf());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, LMRSettings::GetDefaultTimeScale());

  // The panels are swapped by hand, not through the switcher, so the restored time scale can only
  // come from the main menu becoming active. The pause scale has to be set before that activation.
  m.gamePlay->SetActive(false);
  engine::Time::timeScale = LMRSettings::GetPauseTimeScale();
  m.mainMenu->SetActive(true);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, LMRSettings::GetDefaultTimeScale())
      << "a shown main menu restores the time scale";
  m.menu->PlayerSelection();
  EXPECT_TRUE(m.selection->activeSelf());
  EXPECT_FALSE(m.mainMenu->activeSelf());
  // Brings the menu back from the selection panel. In the calls in these tests the argument is the
  // panel that is showing at that moment.
  m.ui->StartMainMenu(Scenes::PlayerSelection);
  EXPECT_TRUE(m.mainMenu->activeSelf());

  // Pairs of member function pointers, so both screens go through the same open and close checks;
  // each name must match the object built for that screen.
  const struct {
    void (LMR_MainMenu::*open)();
    void (LMR_MainMenu::*close)();
    const char* screen;
  } screens[] = {{&LMR_MainMenu::OpenSettingsScreen, &LMR_MainMenu::CloseSettingsScreen, "SettingsScreen"},
                 {&LMR_MainMenu::OpenExitScreen, &LMR_MainMenu::CloseExitScreen, "ExitScreen"}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.screen);
    (m.menu->*s.open)();
    EXPECT_TRUE(Shown(s.screen));
    (m.menu->*s.close)();
    EXPECT_FALSE(Shown(s.screen));
  }
  // Checked before the press too, so the request seen afterwards is known to come from ExitGame.
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  m.menu->ExitGame();
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

// GameManager's `next` makes the menu start play as soon as it is shown, once.
TEST_F(MainMenuTest, NextStartsPlayWhenTheMenuIsShown) {
  // Set before the load, because the menu acts on the flag while it is first being shown.
  GameManager::Instance().next = true;
  MenuScene m = LoadMenu();
  EXPECT_TRUE(m.gamePlay->activeSelf());
  EXPECT_FALSE(m.mainMenu->activeSelf());
  EXPECT_FALSE(GameManager::Instance().next);
  m.ui->StartMainMenu(Scenes::GamePlay);
  // Gives the menu a frame in which a flag left set could start play again.
  harness->Step();
  EXPECT_TRUE(m.mainMenu->activeSelf()) << "cleared: the menu stays";
}

TEST_F(MainMenuTest, RateGameAndThePagesPerPlatform) {
  // Must exist before the first press, so that it records the rating page opened inside the loop.
  RecordingOpener opener;
  LMRSettings& s = LMRSettings::Instance();
  s.RateUs_Amazon = "https://amazon.example/rate";
  s.MoreGames_Google = "https://play.example/dev";
  s.SocialMedia_Facebook = "https://facebook.example/brand";
  MenuScene m = LoadMenu();
  struct Case {
    Platforms platform;
    bool reviewPrompt;
  };
  // A running total, as the recorded calls are not cleared between platforms: 1 after Google, 2
  // after Apple, and still 2 after Amazon, UDP and the bare number 9.
  std::size_t reviews = 0;
  for (Case c : {Case{Platforms::Google, true}, {Platforms::Apple, true}, {Platforms::Amazon, false},
                 {Platforms::UDP, false}, {static_cast<Platforms>(9), false}}) {
    SCOPED_TRACE(EnumName(c.platform));
    s.Platform = c.platform;
    m.menu->RateGame();
    if (c.reviewPrompt) ++reviews;
    EXPECT_EQ(nativekit::NativeKit::Calls().size(), reviews);
  }
  for (const sdks::Call& call : nativekit::NativeKit::Calls().Calls()) EXPECT_EQ(call.name, "RequestStoreReview");

  s.Platform = Platforms::Google;
  m.menu->OpenMoreGames();
  m.menu->Facebook();
  m.menu->Youtube();  // "Not Fetched" goes to the handler unchanged, which refuses it
  EXPECT_TRUE(harness->log().Contains("OpenURL refused an address that is not a plain http or https URL"));
  s.Platform = Platforms::UDP;
  m.menu->OpenMoreGames();  // no page on UDP: nothing opened
  // Three addresses from the whole test: Amazon's from RateGame in the loop, the other two from
  // the Google presses. The expected list is alphabetical, not in press order, since OpenMoreGames
  // was pressed before Facebook.
  EXPECT_EQ(opener.Opened(3), (std::vector<std::string>{"https://amazon.example/rate", "https://facebook.example/brand",
                                                        "https://play.example/dev"}));
}

TEST_F(MainMenuTest, MenuMusicAtTheStartAndTheButtonSound) {
  RecordingSound sound;
  // Registered before LoadMenu because the music starts during the load. The lambda refers to a
  // local object, so it has to be unregistered before the test ends.
  LMR_SoundPlayer::Register([&sound] { return &sound; });
  MenuScene m = LoadMenu();
  EXPECT_EQ(sound.calls, std::vector<std::string>{"PlayMusicLoop MenusMusic"});
  // The order of the rows matters: each screen is opened before it is closed, and PlayerSelection
  // comes last because it hides the main menu.
  const struct {
    const char* what;
    void (LMR_MainMenu::*press)();
    bool clicks;
  } buttons[] = {
      {"OpenSettingsScreen", &LMR_MainMenu::OpenSettingsScreen, true},
      {"CloseSettingsScreen", &LMR_MainMenu::CloseSettingsScreen, true},
      {"OpenExitScreen", &LMR_MainMenu::OpenExitScreen, true},
      {"CloseExitScreen", &LMR_MainMenu::CloseExitScreen, true},
      {"OpenMoreGames", &LMR_MainMenu::OpenMoreGames, true},
      {"RateGame", &LMR_MainMenu::RateGame, false},
      {"PrivacyDialogue", &LMR_MainMenu::PrivacyDialogue, false},
      {"ShareGame", &LMR_MainMenu::ShareGame, false},
      {"PlayerSelection", &LMR_MainMenu::PlayerSelection, true},
  };
  LMRSettings::Instance().Platform = Platforms::UDP;  // no page to open, no review prompt
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.what);
    sound.calls.clear();
    (m.menu->*b.press)();
    EXPECT_EQ(sound.calls.size(), b.clicks ? 1u : 0u);
    if (b.clicks) {
      EXPECT_EQ(sound.calls[0], "PlaySingleSFX ButtonPressed");
    }
  }
  LMR_SoundPlayer::Unregister();
  // The last row of the table left the selection panel showing, so the menu is brought back before
  // play is pressed.
  m.ui->StartMainMenu(Scenes::PlayerSelection);
  m.menu->PlayGame();  // without a controller: nothing plays, the panel still switches
  EXPECT_TRUE(m.gamePlay->activeSelf());
}

TEST_F(MainMenuTest, ShareGameThanksOnlyWhenSharingWasDone) {
  LMRSettings::Instance().RateUs_Google = "https://play.example/app";
  MenuScene m = LoadMenu();
  for (auto [answer, thanked] : {std::pair{nativekit::ShareSheetResult::Done, true},
                                 {nativekit::ShareSheetResult::Cancelled, false},
                                 {nativekit::ShareSheetResult::Unknown, false}}) {
    SCOPED_TRACE(thanked ? "done" : "not done");
    // The answer has to be in place before ShareGame opens the sheet; the steps after it leave
    // frames for the answer and the alert to arrive.
    nativekit::NativeKit::Settings().shareAnswer = answer;
    m.menu->ShareGame();
    harness->Step(3);
    std::optional<nativekit::ShownDialog> shown = nativekit::NativeKit::Shown();
    ASSERT_EQ(shown.has_value(), thanked);
    if (thanked) {
      EXPECT_EQ(shown->kind, "Alert");
      EXPECT_EQ(shown->title, "Share Successfull");
      EXPECT_EQ(shown->message, "Thank you for sharing our game.");
      EXPECT_EQ(shown->buttonObjects.size(), 1u);
      // Closes the alert, which would otherwise still be showing when the Cancelled case checks
      // that there is none.
      ASSERT_TRUE(engine::ui::ClickButton(shown->buttonObjects.front()));
      harness->Step(2);
      EXPECT_FALSE(nativekit::NativeKit::Shown());
    }
  }
  std::vector<std::string> shared;
  for (const sdks::Call& call : nativekit::NativeKit::Calls().Calls())
    if (call.name == "ShareSheet.AddText" || call.name == "ShareSheet.AddURL") shared.push_back(call.args.at(0));
  const std::string text = engine::Application::productName() + "\n Get this game now , It is awesome !";
  // Three shares with one text and one address each give 3 x 2 = 6 entries, whatever the answer
  // was; the first pair is then compared in full.
  EXPECT_EQ(shared.size(), 6u);
  EXPECT_EQ(shared.at(0), text);
  EXPECT_EQ(shared.at(1), "https://play.example/app");
}

TEST_F(MainMenuTest, PrivacyDialogueAsksTheWrapperAndNeedsOne) {
  MenuScene m = LoadMenu();
  // Drops the calls made by the load, so the list holds the consent request alone.
  wrapper.calls.clear();
  m.menu->PrivacyDialogue();
  EXPECT_EQ(wrapper.calls, std::vector<std::string>{"ShowConsentDialogue"});
  live = false;
  // With no wrapper the press only logs, and the count below stays at the 1 call from the first
  // press.
  m.menu->PrivacyDialogue();
  EXPECT_TRUE(harness->log().Contains("Lumora: Quillon Instance Not Available !"));
  EXPECT_EQ(wrapper.calls.size(), 1u);
}

TEST_F(MainMenuTest, ResetGameStartsAFreshSaveFile) {
  MenuScene m = LoadMenu();
  // Values that differ from a fresh record, also written to disk, so the checks below can tell a
  // reset from untouched progress.
  SaveData::Instance->Level = 7;
  SaveData::Instance->Coins = 500;
  SaveData::Instance->PlayersData = {PlayerData(true), PlayerData(true)};
  LMR_SaveSystem::SaveProgress();

  // The record's contents show it is a fresh one (its address may be the old one's: the
  // allocator is free to hand the freed block out again).
  m.menu->ResetGame();
  // An assertion, because the next lines dereference the record and a null one must end the test
  // here.
  ASSERT_TRUE(SaveData::Instance);
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 0);
  EXPECT_TRUE(SaveData::Instance->PlayersData.empty());
  EXPECT_TRUE(harness->log().Contains("Lumora: Game save file successfully created at: "));
  EXPECT_FALSE(harness->log().Contains("Save file modification detected"));

  // The file on disk is the fresh record: a new process reads level 1 and no coins.
  SaveData::Instance = std::make_unique<SaveData>();
  // Reads the file into the record that has just replaced the one ResetGame left in memory, so
  // nothing is carried over from that one.
  LMR_SaveSystem::LoadProgress();
  EXPECT_EQ(SaveData::Instance->Level, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 0);
}

TEST_F(MainMenuTest, DemoForwardsToTheLevelFlowAndLooksForTheStore) {
  // This test loads no menu scene; it builds just a level flow and the demo object. The frame
  // below runs after the flow is added and before InitializeGC.
  GameManager::Instance().InitializeGame();
  GameObject* panel = GameObject::Create("GamePlay");
  auto* flow = panel->AddComponent<LMR_GamePlay>();
  harness->Step();
  GameManager::Instance().InitializeGC();
  auto* demo = GameObject::Create("Demo")->AddComponent<LMR_Demo>();
  // Called twice with the same value to show that points add up, 3 + 3 = 6, and do not replace the
  // score.
  demo->UpdateScore(3);
  demo->UpdateScore(3);
  EXPECT_EQ(GameManager::Instance().Score, 6);
  demo->GameLoose();
  EXPECT_TRUE(flow->GameEnded);
  // No store manager is created in this test, so the call ends in a warning.
  demo->OpenStore();
  EXPECT_TRUE(harness->log().Contains(engine::LogLevel::Warning, "StoreManager Instace not found !"));
}

}  // namespace
