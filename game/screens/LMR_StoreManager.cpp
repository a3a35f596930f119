/*
 * Sells items in two steps: a click on an item button checks the balance and opens a confirmation
 * dialog, and the dialog's Purchase button takes the coins and saves. The pending item passes
 * between the steps in tempID, tempIdentifer and tempCurrency, so these must be set before the
 * dialog can answer. The balance is read from and written to the shared SaveData record; while
 * there is none, the coin text stays as it was and a purchase goes no further.
 */
#include "game/screens/LMR_StoreManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"
#include "game/screens/LMR_SFXController.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

// Can return null, so callers test the result before touching the balance. CurrencyCheck reads
// SaveData::Instance itself and so stays silent when there is no record.
SaveData* Record() {
  SaveData* record = SaveData::Instance.get();
  if (!record) SharedUtils::ShowWarning_LMR("Store: no progress record; the game is not initialised");
  return record;
}

void PlaySound(SoundType sound) {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  if (LMR_SFXController* sfx = LMR_SFXController::Instance()) sfx->PlaySingleSFX(sound);
}

// The child `name` of the item button, if it exists (a missing one leaves that part out).
template <class T>
T* Part(engine::Button* button, std::string_view name) {
  engine::Transform* child = button->transform()->Find(name);
  return child ? child->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

// [SECTION] Lifecycle

void LMR_StoreManager::OnCreate() { KeepSingleInstance(instance_, this); }

void LMR_StoreManager::OnStart() {
  if (!initialized_) Initialize();
}

// OnStart and OpenStore both test initialized_ before calling this. Without the flag, an OpenStore
// before the first frame would have its panel hidden again when OnStart ran.
void LMR_StoreManager::Initialize() {
  initialized_ = true;
  if (StorePanel) StorePanel->SetActive(false);
  UpdateCoins();
  for (std::int32_t i = 0; i < std::int32_t(VirtualItems.size()); ++i) {
    const VirtualItem& item = VirtualItems[i];
    engine::Button* button = item.ItemButton.Get();
    if (!button) continue;
    if (auto* name = Part<engine::Text>(button, "Name")) name->SetText(item.Name);
    if (auto* price = Part<engine::Text>(button, "Price")) price->SetText(std::to_string(item.Price));
    if (auto* icon = Part<engine::Image>(button, "Icon")) icon->sprite = item.Icon;
    // Handlers already on the button are dropped, so one click queues one purchase.
    button->onClick.RemoveAllListeners();
    engine::Ref<LMR_StoreManager> self(this);
    // The listener keeps the index, not a reference to the item, so it does not dangle if
    // VirtualItems reallocates; QueuePurchaseVirtualItem checks the range at the click. The Ref is
    // tested because the button can outlive the store.
    button->onClick.AddListener([self, i] {
      if (self) self->QueuePurchaseVirtualItem(i);
    });
  }
}

// [SECTION] The panel

void LMR_StoreManager::UpdateCoins() {
  if (const SaveData* record = Record())
    if (Coins) Coins->SetText(std::to_string(record->Coins));
}

void LMR_StoreManager::OpenStore(bool StopTime) {
  if (!initialized_) Initialize();
  UpdateCoins();
  if (StorePanel) StorePanel->SetActive(true);
  ButtonPressed();
  // With StopTime false the time scale is left as it stands.
  if (StopTime) engine::Time::timeScale = LMRSettings::GetPauseTimeScale();
}

void LMR_StoreManager::CloseStore() {
  UpdateCoins();
  if (StorePanel) StorePanel->SetActive(false);
  engine::Time::timeScale = LMRSettings::GetDefaultTimeScale();
  ButtonPressed();
}

void LMR_StoreManager::ButtonPressed() { PlaySound(SoundType::ButtonPressed); }

// [SECTION] Purchases

bool LMR_StoreManager::CurrencyCheck(std::int32_t amount, CurrencyTypes currency) const {
  // A balance equal to the price is enough: for a price of 100, 100 coins pass and 99 do not. A
  // missing record counts as not affordable.
  const SaveData* record = SaveData::Instance.get();
  return currency == CurrencyTypes::Coins && record && record->Coins >= amount;
}

void LMR_StoreManager::QueuePurchaseVirtualItem(std::int32_t id) {
  if (id < 0 || id >= std::int32_t(VirtualItems.size())) return;
  const VirtualItem& item = VirtualItems[id];
  if (CurrencyCheck(item.Price, item.Currency)) {
    // The prompt is not given the index, so it is stored here first; PurchaseVirtualItem finds the
    // item through it.
    tempID = id;
    ShowItemPurchasePrompt(item.Name, std::to_string(item.Price), item.Identifier, item.Currency);
  } else {
    ShowDismissPrompt("Cannot Purchase", "You don't have enough " + EnumName(item.Currency) + ".");
  }
}

void LMR_StoreManager::ShowItemPurchasePrompt(const std::string& itemName, const std::string& itemPrice,
                                              const std::string& identifier, CurrencyTypes currency) {
  tempIdentifer = identifier;
  tempCurrency = currency;
  identifierSet_ = true;
  nativekit::AlertDialog dialog = nativekit::AlertDialog::CreateInstance();
  dialog.SetTitle("Confirm your purchase");
  dialog.SetMessage("Do you want to buy " + itemName + " for " + itemPrice + " " + EnumName(currency) + "?");
  engine::Ref<LMR_StoreManager> self(this);
  // Only this button leads to a purchase. Cancel has no handler, so it leaves the pending fields
  // set and the balance untouched.
  dialog.AddButton("Purchase", [self] {
    if (self) self->PurchaseVirtualItem();
  });
  dialog.AddCancelButton("Cancel");
  dialog.Show();
}

void LMR_StoreManager::ShowDismissPrompt(const std::string& title, const std::string& message) {
  nativekit::AlertDialog dialog = nativekit::AlertDialog::CreateInstance();
  dialog.SetTitle(title);
  dialog.SetMessage(message);
  dialog.AddCancelButton("Ok");
  dialog.Show();
}

void LMR_StoreManager::PurchaseVirtualItem() {
  if (!identifierSet_) return;
  // VirtualItems is public and may have shrunk while the dialog was open, so the index is checked
  // again.
  if (tempID < 0 || tempID >= std::int32_t(VirtualItems.size())) return;
  SaveData* record = Record();
  if (!record) return;
  const VirtualItem& item = VirtualItems[tempID];
  // The price comes off before SaveProgress, so the saved balance is the new one: 250 coins less a
  // price of 100 is stored as 150.
  if (tempCurrency == CurrencyTypes::Coins) record->Coins -= item.Price;
  if (tempIdentifer == "onehundred_bullets") engine::Log::Info("One Hundred Bullets");
  PlaySound(SoundType::VirtualItemPurchased);
  LMR_SaveSystem::SaveProgress();
  ShowDismissPrompt("Item Purchased", item.Name + " Added to Your Inventory !");
  UpdateCoins();
}
