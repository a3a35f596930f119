/*
 * Drives the game by clicking named UI objects, with at most one press per frame from OnUpdate.
 * OnUpdate works out the screen, stops early while a fade, dialog or ad is in the way, and
 * otherwise presses a menu button or hands over to Shop. During a level the pressing is done by
 * MoveOn, which the level player set up in EnsureLevelPlayer calls back. Press moves readyAt_
 * forward, and that spaces out the clicks. visitDue_ ties the parts together: MoveOn sets it after
 * enough wins, the main menu picks its button by it, and Shop clears it on leaving.
 */
#include "app/AutoPilot.h"

#include <cstddef>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/houseads/VantorAdsInterstitial.h"
#include "game/houseads/VantorAdsInterstitialVideo.h"
#include "game/screens/FadeSystem.h"
#include "game/screens/FaderAnimator.h"
#include "game/screens/LMR_PlayerSelection.h"
#include "sdks/adnetwork/AdNetwork.h"
#include "sdks/nativekit/NativeKit.h"

namespace boatgame {

namespace {

// An empty reference counts as hidden, so callers need no null check of their own.
bool Shown(const engine::Ref<engine::GameObject>& panel) {
  const engine::GameObject* o = panel.Get();
  return o && o->activeInHierarchy();
}

// Whether a house interstitial of this kind is on screen; `open` tells whether its close
// control can be pressed yet (it appears after the view's delay).
template <class View>
bool HouseInterstitialOfKindShown(bool& open) {
  // The first view found decides, and `open` is written only when there is one, so callers must
  // initialise it.
  for (View* view : engine::FindObjectsOfType<View>()) {
    const engine::Button* close = view->Components.CloseBtn.Get();
    open = close && close->gameObject()->activeInHierarchy() && close->interactable;
    return true;
  }
  return false;
}

bool HouseInterstitialShown(bool& open) {
  // The short circuit matters: once a video view is found the other kind is not searched, so
  // `open` keeps describing the view that was found.
  return HouseInterstitialOfKindShown<VantorAdsInterstitialVideo>(open) ||
         HouseInterstitialOfKindShown<VantorAdsInterstitial>(open);
}

}  // namespace

AutoPilot* AutoPilot::Start(std::function<void(const LevelReport&)> onResult) {
  engine::GameObject* holder = engine::GameObject::Create("Automatic Pilot");
  engine::DontDestroyOnLoad(holder);
  auto* pilot = holder->AddComponent<AutoPilot>();
  pilot->onResult = std::move(onResult);
  return pilot;
}

AutoPilot::Screen AutoPilot::Current() {
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  if (!ui) return Screen::Other;
  // The level panel is tested first, so it wins if several panels are active at once.
  if (Shown(ui->GamePlay)) return Screen::GamePlay;
  if (Shown(ui->PlayerSelection)) return Screen::PlayerSelection;
  if (Shown(ui->MainMenu)) return Screen::MainMenu;
  return Screen::Other;
}

bool AutoPilot::AdOnScreen() { return adnetwork::AdNetwork::Shown() != adnetwork::ShownAd::None; }

bool AutoPilot::Settled() {
  FadeSystem* fade = FadeSystem::Instance();
  if (!fade) return true;
  if (!fade->OnSceneLoaded.Empty()) return false;  // a fade-out waits for its end
  const FaderAnimator* fader = fade->fadeAnim.Get();
  // An empty OnSceneLoaded is not enough: the animator must also have reached Clear. A missing
  // animator counts as clear, or the pilot would wait forever.
  return !fader || fader->state() == FaderAnimator::State::Clear;
}

void AutoPilot::OnUpdate() {
  const double now = engine::Time::unscaledTime;
  const Screen screen = Current();
  // Runs ahead of the early returns below, so an ad's coming and going is logged even during a
  // fade or a pause.
  WatchNetworkAd();
  if (screen == Screen::GamePlay && !watchingStarts_) {
    // The game manager exists once a level panel is up; reaching it earlier would create it.
    GameManager::Instance().OnStartCounterCompleted += {this, &AutoPilot::LevelStarted};
    // Keeps the subscription to one per pilot, and tells OnDestroy whether there is one to remove.
    watchingStarts_ = true;
  }
  if (screen != screen_) {
    screen_ = screen;
    // A new screen restarts the wait: with a pause of 0.5, a change seen at 12.0 allows the first
    // press at 12.5.
    readyAt_ = now + pause;
    // Press counts clicks on every screen, so without this reset the clicks made in menus and
    // levels would use up the visit's limit.
    if (screen == Screen::PlayerSelection) {
      target_ = -1;
      chose_ = false;
      presses_ = 0;
    }
  }
  if (screen == Screen::GamePlay) EnsureLevelPlayer();
  if (!Settled()) {
    // Pushed on in every unsettled frame, so the pause counts from the end of the fade and not
    // from its start.
    readyAt_ = now + pause;
    return;
  }
  if (now < readyAt_) return;
  // A kit dialog takes every pointer until it is answered.
  if (std::optional<nativekit::ShownDialog> dialog = nativekit::NativeKit::Shown()) {
    // Returns even when the dialog has no buttons, so nothing beneath it is pressed. The two ad
    // checks below hold back in the same way.
    if (!dialog->buttonObjects.empty()) Press(dialog->buttonObjects.back());
    return;
  }
  // So does a full-screen test ad, until its close button.
  if (AdOnScreen()) {
    Press("CloseButton");
    return;
  }
  // A house interstitial covers the screen as well; its close control comes after a delay.
  bool closable = false;
  if (HouseInterstitialShown(closable)) {
    if (closable) Press("CloseBtn");
    return;
  }
  switch (screen) {
    case Screen::MainMenu:
      Press(visitDue_ ? "PlayerSelection" : "PlayGame");
      break;
    case Screen::PlayerSelection:
      Shop();
      break;
    case Screen::GamePlay:  // the level's player moves on from the result dialog
    case Screen::Other:     // the splash, the loading screen: they move on by themselves
      break;
  }
}

void AutoPilot::OnDestroy() {
  // The flag also keeps teardown from creating a game manager in a run that never reached a level.
  if (watchingStarts_) GameManager::Instance().OnStartCounterCompleted -= {this, &AutoPilot::LevelStarted};
}

void AutoPilot::LevelStarted() {
  const SaveData* record = SaveData::Instance.get();
  engine::Log::Info("Autoplay: level " + (record ? std::to_string(record->Level) : std::string("?")) +
                    " started");
}

void AutoPilot::WatchNetworkAd() {
  const adnetwork::ShownAd shown = adnetwork::AdNetwork::Shown();
  // Only changes get past here. A direct switch from one kind of ad to the other logs the closing
  // first and then the showing.
  if (shown == networkAd_) return;
  auto name = [](adnetwork::ShownAd ad) {
    return ad == adnetwork::ShownAd::Interstitial ? "interstitial" : "rewarded video";
  };
  if (networkAd_ != adnetwork::ShownAd::None)
    engine::Log::Info(std::string("Autoplay: network ") + name(networkAd_) + " closed");
  if (shown != adnetwork::ShownAd::None)
    engine::Log::Info(std::string("Autoplay: network ") + name(shown) + " shown");
  networkAd_ = shown;
}

void AutoPilot::EnsureLevelPlayer() {
  // Called in every frame of play, so it must return at once while a player is already attached.
  if (player_) return;
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  engine::GameObject* panel = ui ? ui->GamePlay.Get() : nullptr;
  if (!panel) return;
  // On the panel, so it goes with the scene and follows the panel's restarts.
  engine::GameObject* holder = engine::GameObject::Create("Automatic Player");
  holder->transform()->SetParent(panel->transform(), false);
  AutoPlayer* player = holder->AddComponent<AutoPlayer>();
  // Both callbacks hold the pilot's own pointer; its holder is kept across scene loads, while the
  // level player goes with the panel. onResult is read when a result arrives, not here.
  player->onResult = [this](const LevelReport& report) {
    if (onResult) onResult(report);
  };
  player->advance = [this](const LevelReport& report) { MoveOn(report); };
  player_ = player;
}

void AutoPilot::MoveOn(const LevelReport& report) {
  bool closable = false;
  // Stands before the win counter, so a request turned away here and repeated later does not count
  // the same win twice.
  if (!Settled() || nativekit::NativeKit::Shown() || AdOnScreen() || HouseInterstitialShown(closable))
    return;  // the level's player asks again later
  const bool won = report.result == LevelResult::Won;
  if (const SaveData* record = SaveData::Instance.get())
    engine::Log::Info("Autoplay: " + std::to_string(record->Coins) + " coins after level " +
                      std::to_string(report.level));
  // The counter moves only on wins with visits enabled; a loss leaves it alone. With visitEvery 2,
  // the first win makes it 1 and presses Next, the second makes it 2, resets it and goes to the
  // menu.
  if (won && visitEvery > 0 && ++winsSinceVisit_ >= visitEvery) {
    winsSinceVisit_ = 0;
    visitDue_ = true;
    Press("GameWinMenuButton");
  } else {
    Press(won ? "GameWinNextButton" : "GameLooseRetryButton");
  }
}

// Makes one press per call and reads the game's state afresh each time: step to the target,
// purchase it, select it, then go back. No step assumes that the press before it worked.
void AutoPilot::Shop() {
  auto* selection = engine::FindObjectOfType<LMR_PlayerSelection>();
  SaveData* record = SaveData::Instance.get();
  auto unlocked = [record](int index) {
    return index >= 0 && std::size_t(index) < record->PlayersData.size() && record->PlayersData[index].isUnlocked;
  };
  if (selection && record && presses_ < pressesPerVisit) {
    // target_ is -1 both before the search and after it, so chose_ is what marks the search as
    // done.
    if (target_ < 0 && !chose_) {
      // The cheapest locked character the coins pay for, chosen once per visit.
      for (int i = 0; i < int(selection->Players.size()); ++i) {
        const LMR_PlayerSelection::PlayerAttributes& p = selection->Players[i];
        if (p.PurchaseType != ItemPurchaseTypes::VirtualItem || unlocked(i) || p.VirtualItemPrice > record->Coins)
          continue;
        // The strict comparison keeps the earlier of two equal prices. With 500 coins and locked
        // characters at 300, 200 and 200, the target moves from the first to the second and stays
        // there.
        if (target_ < 0 || p.VirtualItemPrice < selection->Players[target_].VirtualItemPrice) target_ = i;
      }
      if (target_ < 0) chose_ = true;  // nothing to buy on this visit
    }
    if (target_ >= 0) {
      const int shown = selection->CurrentPlayerIndex();
      if (shown != target_) {
        Press(shown < target_ ? "SelectNext" : "SelectPrevious");
        return;
      }
      if (!unlocked(target_)) {
        Press("PurchasePlayer");
        return;
      }
      if (GameManager::Instance().CurrentPlayer != target_) {
        Press("SelectPlayer");
        return;
      }
      const LMR_PlayerSelection::PlayerAttributes& bought = selection->Players[target_];
      engine::Log::Info("Autoplay bought " + bought.PlayerName + " for " + std::to_string(bought.VirtualItemPrice) +
                        " coins and plays with it");
      // With no target and chose_ set, any further call in this visit goes straight to the back
      // button.
      target_ = -1;
      chose_ = true;
    }
  } else if (presses_ == pressesPerVisit) {
    engine::Log::Warning("Autoplay: the player selection did not take the purchase; back to the main menu");
  }
  // Cleared before going back; otherwise the main menu would open the player selection again
  // instead of starting a level.
  visitDue_ = false;
  Press("BackButton");
}

void AutoPilot::Press(const std::string& name) {
  engine::Log::Info("Autoplay clicks " + name);
  engine::ui::ClickButton(name);
  // Counted, and the pause started, whatever the click achieved, so a button that does not respond
  // is tried again after a pause and not in every frame.
  ++presses_;
  readyAt_ = engine::Time::unscaledTime + pause;
}

}  // namespace boatgame
