#pragma once
// The coin store: a scene-surviving panel that sells the configured items for coins,
// each confirmed in an alert dialog of the native-services kit. The first store created
// becomes Instance and survives scene loads; a later one destroys its object at once.
// Items have no effect of their own (the bullets pack writes a log line); buying takes
// the price off the progress record's balance and saves it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/Enums.h"

class LMR_StoreManager final : public engine::Component {
 public:
  struct VirtualItem {
    std::string Name;
    std::string Description;  // not displayed
    std::string Identifier;
    CurrencyTypes Currency = CurrencyTypes::Coins;
    std::int32_t Price = 0;
    std::shared_ptr<engine::Sprite> Icon;
    // Its children "Name" and "Price" (texts) and "Icon" (an image) show the item.
    engine::Ref<engine::Button> ItemButton;
  };

  // [SECTION] Scene settings and references
  std::vector<VirtualItem> VirtualItems;
  engine::Ref<engine::GameObject> StorePanel;
  engine::Ref<engine::Text> Coins;
  // The item awaiting confirmation; kept after a purchase until the next prompt.
  std::int32_t tempID = 0;
  std::string tempIdentifer;
  CurrencyTypes tempCurrency = CurrencyTypes::Coins;

  // The single live store, or null.
  static LMR_StoreManager* Instance() { return instance_.Get(); }

  // Hides the panel and fills the item buttons; runs once (at the store's first frame,
  // or at the first OpenStore before it).
  void Initialize();
  void UpdateCoins();
  // Shows the panel; with StopTime the game pauses (time scale PauseTimeScale).
  void OpenStore(bool StopTime);
  // Hides the panel and restores DefaultTimeScale whatever the opening did.
  void CloseStore();
  // An item's click: the confirmation when it is affordable, else "Cannot Purchase".
  void QueuePurchaseVirtualItem(std::int32_t id);
  // True only for Coins with a balance of at least `amount`.
  bool CurrencyCheck(std::int32_t amount, CurrencyTypes currency) const;
  void ShowItemPurchasePrompt(const std::string& itemName, const std::string& itemPrice,
                              const std::string& identifier, CurrencyTypes currency);
  void ShowDismissPrompt(const std::string& title, const std::string& message);
  // The confirmed purchase of item tempID; nothing before the first confirmation prompt.
  void PurchaseVirtualItem();
  void ButtonPressed();

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  bool initialized_ = false;
  bool identifierSet_ = false;  // a confirmation prompt has set tempIdentifer
  static inline engine::Ref<LMR_StoreManager> instance_;
};
