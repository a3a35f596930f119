/*
 * Runs the character carousel from two inputs: the Players table set in the scene and the unlock
 * flags, coins and level in the progress record. Opening the panel counts towards the ad,
 * refreshes the coins, sizes the unlock list and then draws the displayed character. Navigation
 * and purchases change currentPlayer or the record and go back through GetPlayerInfo, which
 * derives the visible state afresh. The displayed index is separate from GameManager's
 * CurrentPlayer, which changes only when a character is chosen.
 */
#include "game/screens/LMR_PlayerSelection.h"

#include <algorithm>
#include <string>

#include "game/core/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "game/screens/LMR_SFXController.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

// The progress record, or null with a warning: the panel needs the game initialised
// (the splash does it before the menu scene opens).
SaveData* Record() {
  SaveData* record = SaveData::Instance.get();
  if (!record) SharedUtils::ShowWarning_LMR("Player selection: no progress record; the game is not initialised");
  return record;
}

void SetActive(const engine::Ref<engine::GameObject>& obj, bool active) {
  if (obj) obj->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (text) text->SetText(std::move(value));
}

void ShowAlert(std::string title, std::string message) {
  nativekit::AlertDialog dialog = nativekit::AlertDialog::CreateInstance();
  dialog.SetTitle(std::move(title));
  dialog.SetMessage(std::move(message));
  dialog.AddCancelButton("Ok");
  dialog.Show();
}

// Asks the game manager first and still tests the instance, so a scene without a sound controller
// stays silent.
void PlaySound(SoundType sound) {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  if (LMR_SFXController* sfx = LMR_SFXController::Instance()) sfx->PlaySingleSFX(sound);
}

// Value 4 of the shipped data buys with coins, as VirtualItem does.
bool IsBoughtWithCoins(ItemPurchaseTypes type) {
  return type == ItemPurchaseTypes::VirtualItem || static_cast<std::int32_t>(type) == 4;
}

}  // namespace

// [SECTION] Panel set-up

void LMR_PlayerSelection::OnEnable() {
  InitializeAds();
  InitializeController();
}

// With AdCounter 3 the counter goes 0, 1, 2 and back to 0: opening 1 offers the ad, opening 2 only
// counts, opening 3 resets, and opening 4 offers it again. With AdCounter 1 the reset test is
// never met, because the count is already past it after the first opening.
void LMR_PlayerSelection::InitializeAds() {
  const std::int32_t c = currentCounter;
  currentCounter = c + 1;
  if (c == 0)
    AdsManager::ShowAds(PlacementNames::PlayerSelection);
  else if (c + 1 == AdCounter)
    currentCounter = 0;
  AdsManager::HideCrosspromoVideo();
}

// The unlock list must be sized before GetPlayerInfo runs, since the lock state of a coin-bought
// character is read from it.
void LMR_PlayerSelection::InitializeController() {
  UpdateCoinsText();
  InitializePlayers();
  GetPlayerInfo();
}

void LMR_PlayerSelection::UpdateCoinsText() {
  if (const SaveData* record = Record()) SetText(CoinsAmount, std::to_string(record->Coins));
}

void LMR_PlayerSelection::InitializePlayers() {
  SaveData* record = Record();
  if (!record) return;
  // The splash screen sizes its unlock list from this same setting.
  LMRSettings::SetTotalPlayers(std::int32_t(Players.size()));
  std::vector<PlayerData>& unlocks = record->PlayersData;
  // A new list for five characters becomes one unlocked entry and four locked ones. A stored list
  // of two keeps its flags and gains three locked entries, so characters added to the table do not
  // disturb earlier purchases.
  if (unlocks.empty()) {
    for (std::size_t i = 0; i < Players.size(); ++i) unlocks.emplace_back(i == 0);
  } else {
    while (unlocks.size() < Players.size()) unlocks.emplace_back(false);
  }
  LMR_SaveSystem::SaveProgress();
}

// Redraws the panel for currentPlayer. It first resets what a previous character may have left,
// showing one model and hiding the purchase button, and then turns on only what the lock state
// calls for.
void LMR_PlayerSelection::GetPlayerInfo() {
  SetActive(PlayerInfoObject, EnablePlayerInfo);
  for (std::int32_t i = 0; i < std::int32_t(Players.size()); ++i) {
    const bool shown = i == currentPlayer;
    SetActive(Players[i].PlayerObject, shown);
    if (shown) SetText(PlayerName, Players[i].PlayerName);
  }
  // Each refresh adds a fresh listener further down, so the old ones are removed here; otherwise
  // one click would buy once for every refresh so far.
  if (engine::Button* purchase = PurchaseButton_Virtual.Get()) {
    purchase->gameObject()->SetActive(false);
    purchase->onClick.RemoveAllListeners();
  }
  // With player locking switched off the refresh ends here, leaving the purchase button hidden.
  if (!LMRSettings::GetLockPlayers()) return;
  if (currentPlayer < 0 || currentPlayer > LastIndex()) return;  // an empty table

  if (IsPlayerUnlocked()) {
    // An unlocked character that is already the one to play gets no choose button.
    SetActive(ChoosePlayer, GameManager::Instance().CurrentPlayer != currentPlayer);
  } else {
    const PlayerAttributes& player = Players[currentPlayer];
    SetActive(ChoosePlayer, false);
    if (EnablePlayerInfo) SetActive(PlayerInfoObject, true);
    SetText(PlayerInfoText, player.PlayerInfo);
    // A locked character that is not bought with coins, such as a level-based one, shows only its
    // info text, without a price or purchase button.
    if (IsBoughtWithCoins(player.PurchaseType)) {
      if (engine::Button* purchase = PurchaseButton_Virtual.Get()) {
        // The listener holds a checked reference, so a click that comes after the panel is
        // destroyed does nothing.
        engine::Ref<LMR_PlayerSelection> self(this);
        purchase->onClick.AddListener([self] {
          if (self) self->PurchasePlayer(ItemPurchaseTypes::VirtualItem);
        });
        purchase->gameObject()->SetActive(true);
      }
      SetText(PurchaseAmount_Virtual, std::to_string(player.VirtualItemPrice));
    }
  }
  SetSelectionButtonsState();
}

// Reads the record without the warning that Record() gives; a missing record or a list too short
// for the index counts as locked.
bool LMR_PlayerSelection::StoredUnlockFlag() const {
  const SaveData* record = SaveData::Instance.get();
  return record && currentPlayer >= 0 && currentPlayer < std::int32_t(record->PlayersData.size()) &&
         record->PlayersData[currentPlayer].isUnlocked;
}

// Coin purchases depend on the stored flag, while level-based characters are worked out from the
// current level and store nothing: with LevelRequired 5, level 4 is locked and level 5 is
// unlocked. Other purchase types are available from the start.
bool LMR_PlayerSelection::IsPlayerUnlocked() const {
  if (currentPlayer < 0 || currentPlayer > LastIndex()) return false;
  const PlayerAttributes& player = Players[currentPlayer];
  if (IsBoughtWithCoins(player.PurchaseType)) return StoredUnlockFlag();
  if (player.PurchaseType == ItemPurchaseTypes::LevelBased) {
    const SaveData* record = SaveData::Instance.get();
    return record && record->Level >= player.LevelRequired;
  }
  return true;
}

void LMR_PlayerSelection::SetSelectionButtonsState() {
  engine::Button* previous = PreviousPlayer.Get();
  engine::Button* next = NextPlayer.Get();
  if (currentPlayer == 0) {
    if (previous) previous->interactable = false;
    if (next) next->interactable = true;
  } else {
    if (previous) previous->interactable = true;
    // With five characters the last index is 4, so the next button is off there and on at 1 to 3.
    if (next) next->interactable = currentPlayer != LastIndex();
  }
}

// [SECTION] Button operations

void LMR_PlayerSelection::PurchasePlayer(ItemPurchaseTypes purchaseType) {
  SaveData* record = Record();
  if (!record) return;
  if (purchaseType == ItemPurchaseTypes::VirtualItem && currentPlayer >= 0 && currentPlayer <= LastIndex()) {
    const PlayerAttributes& player = Players[currentPlayer];
    const std::string price = std::to_string(player.VirtualItemPrice);
    // The price may use up the whole balance: 300 coins buy an item costing 300 and leave 0, while
    // 299 coins are refused.
    if (record->Coins < player.VirtualItemPrice) {
      ShowAlert("Purchase Failed", "You need " + price + " coins to buy this item.");
    } else {
      record->Coins -= player.VirtualItemPrice;
      // InitializePlayers sized the list at the opening; a table grown since is sized here.
      if (record->PlayersData.size() <= std::size_t(currentPlayer)) record->PlayersData.resize(currentPlayer + 1);
      record->PlayersData[currentPlayer].isUnlocked = true;
      PlaySound(SoundType::VirtualItemPurchased);
      ShowAlert("Player Unlocked", "You have unlocked " + player.PlayerName + ".");
    }
  }
  // The deduction and the unlock flag are both set before this single save, so they are written
  // together. The refresh then replaces the purchase button with the choose button.
  LMR_SaveSystem::SaveProgress();
  UpdateCoinsText();
  GetPlayerInfo();
}

// Does not test the lock itself: GetPlayerInfo hides the choose button for a locked character, and
// SelectById checks the stored flag before calling.
void LMR_PlayerSelection::SelectPlayer() {
  ButtonPressed();
  GameManager::Instance().CurrentPlayer = currentPlayer;
  SetActive(ChoosePlayer, false);
}

void LMR_PlayerSelection::ButtonPressed() { PlaySound(SoundType::ButtonPressed); }

void LMR_PlayerSelection::SelectPrevious() {
  ButtonPressed();
  currentPlayer = std::max(currentPlayer - 1, 0);
  GetPlayerInfo();
}

void LMR_PlayerSelection::SelectNext() {
  ButtonPressed();
  // For an empty table LastIndex() is -1, so the outer max brings the index back to 0 instead of
  // leaving it negative.
  currentPlayer = std::max(std::min(currentPlayer + 1, LastIndex()), 0);
  GetPlayerInfo();
}

void LMR_PlayerSelection::SelectById(std::int32_t index) {
  if (index > LastIndex()) return;
  currentPlayer = index;
  ButtonPressed();
  // Must come before SelectPlayer, which hides the choose button that this refresh may have just
  // shown.
  GetPlayerInfo();
  // The stored flag, not IsPlayerUnlocked: a level-based character is displayed only.
  if (StoredUnlockFlag()) SelectPlayer();
}

void LMR_PlayerSelection::DecreaseCoins(std::int32_t amount) {
  SaveData* record = Record();
  if (!record) return;
  record->Coins -= amount;
  UpdateCoinsText();
  LMR_SaveSystem::SaveProgress();
}

void LMR_PlayerSelection::BackButton() {
  ButtonPressed();
  if (LMR_InterfaceController* ui = LMR_InterfaceController::Instance())
    ui->SwitchPanels(ui->PlayerSelection.Get(), ui->MainMenu.Get());
}
