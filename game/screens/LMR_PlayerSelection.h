#pragma once
// The player-selection panel of the menu scene: a carousel of the playable characters,
// in which a locked character is unlocked by level progress or bought with coins and an
// available one is chosen as the one to play. Reads and changes the progress record,
// saves it after every change, and confirms purchases in the native-services kit's
// alert dialogs. Each opening of the panel counts towards an ad offer (see AdCounter).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"

class LMR_PlayerSelection final : public engine::Component {
 public:
  // One playable character, in carousel order (the index is the character's index in
  // the progress record's PlayersData and in GameManager::CurrentPlayer).
  struct PlayerAttributes {
    std::string PlayerName;
    engine::Ref<engine::GameObject> PlayerObject;  // its model or card in the carousel
    std::string PlayerInfo;                        // shown while locked: how it unlocks
    ItemPurchaseTypes PurchaseType = ItemPurchaseTypes::None;
    std::int32_t VirtualItemPrice = 0;  // coins
    std::int32_t LevelRequired = 0;     // progress level at which a LevelBased one unlocks
  };

  // [SECTION] Scene settings and references
  bool EnablePlayerInfo = false;
  std::vector<PlayerAttributes> Players;
  engine::Ref<engine::Text> PlayerName;
  engine::Ref<engine::GameObject> PlayerInfoObject;
  engine::Ref<engine::Text> PlayerInfoText;
  engine::Ref<engine::Text> CoinsAmount;
  engine::Ref<engine::Button> PurchaseButton_Virtual;
  engine::Ref<engine::Text> PurchaseAmount_Virtual;
  engine::Ref<engine::Button> NextPlayer;
  engine::Ref<engine::Button> PreviousPlayer;
  engine::Ref<engine::GameObject> ChoosePlayer;
  // The placement is offered at the 1st, (AdCounter + 1)th, (2 AdCounter + 1)th ...
  // opening; with 1 or less only at the first.
  std::int32_t AdCounter = 3;

  // [SECTION] Panel set-up (run at every opening)
  void InitializeAds();
  void InitializeController();
  void UpdateCoinsText();
  // Sizes the record's unlock list to the character table (index 0 unlocked on a new
  // list; missing entries appended locked; never shortened) and saves.
  void InitializePlayers();
  // Shows the displayed character, its lock state, price or info, and the buttons.
  void GetPlayerInfo();
  bool IsPlayerUnlocked() const;
  void SetSelectionButtonsState();

  // [SECTION] Button operations
  // Buys the displayed character with coins; acts only for VirtualItem, refreshes always.
  void PurchasePlayer(ItemPurchaseTypes purchaseType);
  // Makes the displayed character the one to play.
  void SelectPlayer();
  void ButtonPressed();
  // Carousel navigation; the index stays inside the character table.
  void SelectPrevious();
  void SelectNext();
  // Direct character buttons for indices 0 to 4: display it, and choose it when its
  // stored unlock flag is set. An index beyond the table does nothing.
  void ID1() { SelectById(0); }
  void ID2() { SelectById(1); }
  void ID3() { SelectById(2); }
  void ID4() { SelectById(3); }
  void ID5() { SelectById(4); }
  void DecreaseCoins(std::int32_t amount);
  // Back to the main-menu panel.
  void BackButton();

  // The displayed character's index.
  std::int32_t CurrentPlayerIndex() const { return currentPlayer; }

 protected:
  void OnEnable() override;

 private:
  void SelectById(std::int32_t index);
  // The stored unlock flag of the displayed character (false when the list lacks it).
  bool StoredUnlockFlag() const;
  std::int32_t LastIndex() const { return std::int32_t(Players.size()) - 1; }

  std::int32_t currentPlayer = 0;
  std::int32_t currentCounter = 0;
};
