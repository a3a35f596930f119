#include "game/screens/LMR_MainMenu.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "game/core/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

void SetShown(const engine::Ref<engine::GameObject>& obj, bool shown) {
  if (engine::GameObject* o = obj.Get()) o->SetActive(shown);
}

engine::Delegate<> InitializeDelegate(LMR_MainMenu* self) {
  return engine::Delegate<>(self, &LMR_MainMenu::InitializeController);
}

}  // namespace

// [SECTION] Start of the menu scene

void LMR_MainMenu::OnCreate() {
  GameManager& gm = GameManager::Instance();
  gm.OnGameInitialized += InitializeDelegate(this);
  gm.InitializeGame();  // raises the event: InitializeController runs (and unsubscribes) now
  InitializeAds();
  engine::Application::targetFrameRate = 60;
}

void LMR_MainMenu::OnEnable() {
  engine::Time::timeScale = LMRSettings::GetDefaultTimeScale();
  GameManager& gm = GameManager::Instance();
  if (gm.next) {
    PlayGame();
    gm.next = false;
  }
}

void LMR_MainMenu::OnStart() {
  if (GameManager::Instance().IsSFXControllerAvailable())
    LMR_SoundPlayer::Instance()->PlayMusicLoop(SoundType::MenusMusic);
  AdsManager::SceneLoadEvent(EnumName(CurrentScene));
}

void LMR_MainMenu::InitializeController() {
  GameManager::Instance().OnGameInitialized -= InitializeDelegate(this);

  SetShown(SettingsScreen, false);
  SetShown(ExitScreen, false);
  SetShown(MainMenuUI.GameStore, true);
  // Addresses the backend has not filled in ("Not Fetched", "Not Available") hide their page.
  auto unset = [](const std::string& url) { return url.find("Not") != std::string::npos; };
  if (unset(LMRSettings::GetFacebookURL())) SetShown(MainMenuUI.Facebook, false);
  if (unset(LMRSettings::GetYoutubeURL())) SetShown(MainMenuUI.Youtube, false);
  if (unset(LMRSettings::GetInstagramURL())) SetShown(MainMenuUI.Instagram, false);
  // The settings' own platform: a UDP build has no store of its own to rate in or to list games.
  if (LMRSettings::GetPlatform() == Platforms::UDP) {
    SetShown(MainMenuUI.GameStore, false);
    SetShown(MainMenuUI.RateUs, false);
    SetShown(MainMenuUI.MoreGames, false);
  }
  if (LMRSettings::GetProjectStage() == Stage::PRODUCTION) SetShown(MainMenuUI.Reset, false);
}

void LMR_MainMenu::InitializeAds() {
  GameManager& gm = GameManager::Instance();
  // The menu scene loads again at every return from a level: each load after the first
  // start of the process offers the main-menu placement.
  if (gm.FirstLaunch)
    gm.FirstLaunch = false;
  else
    AdsManager::ShowAds(PlacementNames::MainMenu);
  AdsManager::ShowCrosspromoVideo();
  AdsManager::ShowBanner(PlacementNames::MainMenu);
}

void LMR_MainMenu::ButtonPressed() {
  if (GameManager::Instance().IsSFXControllerAvailable())
    LMR_SoundPlayer::Instance()->PlaySingleSFX(SoundType::ButtonPressed);
}

// [SECTION] Panels and screens

void LMR_MainMenu::SwitchFromMainMenu(bool toGamePlay) {
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  if (!ui) {
    engine::Log::Error("Lumora: no interface controller is registered to switch from the main menu");
    return;
  }
  if (toGamePlay)
    ui->StartGamePlay();
  else
    ui->StartPlayerSelection();
}

void LMR_MainMenu::PlayGame() {
  ButtonPressed();
  SwitchFromMainMenu(true);
}

void LMR_MainMenu::PlayerSelection() {
  ButtonPressed();
  SwitchFromMainMenu(false);
}

void LMR_MainMenu::OpenSettingsScreen() {
  ButtonPressed();
  SetShown(SettingsScreen, true);
}

void LMR_MainMenu::CloseSettingsScreen() {
  ButtonPressed();
  SetShown(SettingsScreen, false);
}

void LMR_MainMenu::OpenExitScreen() {
  ButtonPressed();
  SetShown(ExitScreen, true);
}

void LMR_MainMenu::CloseExitScreen() {
  ButtonPressed();
  SetShown(ExitScreen, false);
}

void LMR_MainMenu::ExitGame() { engine::Application::Quit(); }

// [SECTION] Store, social pages and sharing

void LMR_MainMenu::RateGame() {
  switch (LMRSettings::GetPlatform()) {
    case Platforms::Google:
    case Platforms::Apple:
      nativekit::NativeKit::RequestStoreReview();
      break;
    case Platforms::Amazon:
      engine::Application::OpenURL(LMRSettings::GetRateUsURL().value_or(""));
      break;
    default:
      break;
  }
}

void LMR_MainMenu::OpenMoreGames() {
  ButtonPressed();
  // A platform without a developer page (UDP, where the button is hidden) has no address.
  if (std::optional<std::string> url = LMRSettings::GetMoreGamesURL())
    engine::Application::OpenURL(*url);
  else
    SharedUtils::ShowWarning_LMR("No more-games page is set for this platform !");
}

// The addresses go to the opener unchanged; it refuses anything but a web page.
void LMR_MainMenu::Facebook() { engine::Application::OpenURL(LMRSettings::GetFacebookURL()); }

void LMR_MainMenu::Youtube() { engine::Application::OpenURL(LMRSettings::GetYoutubeURL()); }

void LMR_MainMenu::Instagram() { engine::Application::OpenURL(LMRSettings::GetInstagramURL()); }

void LMR_MainMenu::ShareGame() {
  nativekit::ShareSheet sheet = nativekit::ShareSheet::CreateInstance();
  sheet.AddText(engine::Application::productName() + "\n Get this game now , It is awesome !");
  // A platform without a store page of its own (none is set) shares the text alone.
  if (std::optional<std::string> url = LMRSettings::GetRateUsURL()) sheet.AddURL(*url);
  // The answer comes in a later frame, perhaps after the menu is gone: nothing of it is kept.
  sheet.SetCompletionCallback([](nativekit::ShareSheetResult result) {
    if (result != nativekit::ShareSheetResult::Done) return;
    nativekit::AlertDialog thanks = nativekit::AlertDialog::CreateInstance();
    thanks.SetTitle("Share Successfull");
    thanks.SetMessage("Thank you for sharing our game.");
    thanks.AddCancelButton("Ok");
    thanks.Show();
  });
  sheet.Show();
}

// [SECTION] Privacy and progress

void LMR_MainMenu::PrivacyDialogue() {
  // Without the mediation wrapper there is no consent to change: the warning, nothing shown.
  if (!AdsManager::IsQNAvailable()) return;
  QN_Wrapper::Instance()->ShowConsentDialogue();
}

void LMR_MainMenu::ResetGame() {
  SaveData::Instance.reset();
  LMR_SaveSystem::DeleteProgress();
  SaveData::Instance = std::make_unique<SaveData>();
  LMR_SaveSystem::LoadProgress();  // the file is gone: a fresh one is written
}
