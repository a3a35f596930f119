// The player-selection panel and the coin store as the menu scene holds them, driven by
// clicks on their objects' names like the input scripts and the automatic player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/screens/PlayerSelection.h"
#include "content/screens/PlayerSelectionArt.h"
#include "engine/render/Texture.h"
#include "engine/core/Time.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_PlayerSelection.h"
#include "game/screens/LMR_StoreManager.h"
#include "sdks/nativekit/NativeKit.h"
#include "tests/content/screens/ScreenContentFixture.h"

using engine::GameObject;
using engine::ui::RectDef;

namespace {

// The base fixture's constructor has already made the engine and initialised the game, so this one
// only builds the interface on top. Each test gets a fresh fixture, so coins and unlocks set by
// one do not reach the next.
class PlayerSelectionScreenTest : public ScreenContentTest {
 protected:
  // Both panels hang under one canvas and are handed to the controller, whose StartPlayerSelection
  // later does the switching. The controller must have its MainMenu and PlayerSelection set before
  // OpenPanel is called.
  PlayerSelectionScreenTest() {
    // The menu scene's switcher over a main-menu panel and the player selection.
    auto* ui = GameObject::Create("Interface Controller")->AddComponent<LMR_InterfaceController>();
    GameObject* canvas = engine::ui::CreateCanvas("Menu Canvas");
    ui->MainMenu = engine::ui::CreateObject(canvas->transform(), "MainMenu", RectDef::Fill());
    GameObject* panel = engine::ui::CreateObject(canvas->transform(), "PlayerSelection", RectDef::Fill());
    // The panel starts hidden, so a test can set SaveData's Coins first and have OpenPanel show
    // them.
    panel->SetActive(false);
    content::screens::BuildPlayerSelectionPanel(panel);
    ui->PlayerSelection = panel;
    selection = panel->GetComponent<LMR_PlayerSelection>();
  }
  // Opens the panel by way of the controller, as the menu does, and runs two frames before a test
  // looks for its widgets by name. Set the coins before this call.
  void OpenPanel() {
    LMR_InterfaceController::Instance()->StartPlayerSelection();
    harness->Step(2);
  }

  // Points at a component of the panel, which the engine's objects own; the fixture does not
  // delete it.
  LMR_PlayerSelection* selection = nullptr;
};

TEST_F(PlayerSelectionScreenTest, CarouselCoversEveryUnlockTypeAndSizesTheRecord) {
  ASSERT_GE(selection->Players.size(), 5u);
  EXPECT_EQ(selection->Players[0].PurchaseType, ItemPurchaseTypes::None);
  EXPECT_EQ(selection->Players[1].PurchaseType, ItemPurchaseTypes::VirtualItem) << "the second is bought with coins";
  bool levelBased = false;
  // The or-assignment keeps the flag set once one player matches, so the level-based character may
  // stand anywhere in the list.
  for (const auto& p : selection->Players) levelBased |= p.PurchaseType == ItemPurchaseTypes::LevelBased;
  EXPECT_TRUE(levelBased);
  OpenPanel();
  // The record is compared only after the panel was opened: one entry per carousel player is what
  // opening it has to leave behind.
  EXPECT_EQ(SaveData::Instance->PlayersData.size(), selection->Players.size());
  EXPECT_EQ(LMRSettings::GetTotalPlayers(), int(selection->Players.size()));
}

TEST_F(PlayerSelectionScreenTest, BuyChooseAndGoBackByClicks) {
  SaveData::Instance->Coins = 1000;
  OpenPanel();
  EXPECT_EQ(GameObject::Find("CoinsAmount")->GetComponent<engine::Text>()->text(), "1000");
  // Moves from the first character to index 1, the one sold for coins. A Click that finds no
  // button fails the test but returns only from Click, so the later lines still run.
  Click("SelectNext");
  // The price is read from the content, so it may change without breaking the test as long as 1000
  // coins cover it. A price of 300 would leave 700.
  const int price = selection->Players[1].VirtualItemPrice;
  Click("PurchasePlayer");
  // Fatal on purpose, since the next check dereferences the shown alert.
  ASSERT_TRUE(nativekit::NativeKit::Shown());
  EXPECT_EQ(nativekit::NativeKit::Shown()->title, "Player Unlocked");
  Click("AlertButton:Ok");
  Click("SelectPlayer");
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
  EXPECT_EQ(SaveData::Instance->Coins, 1000 - price);

  // The bought character survives a new load of the save file.
  LMR_SaveSystem::LoadProgress();
  // Read after LoadProgress has run, so it is the saved unlock that counts and not the one left in
  // memory.
  EXPECT_TRUE(SaveData::Instance->PlayersData.at(1).isUnlocked);
  EXPECT_EQ(SaveData::Instance->Coins, 1000 - price);

  Click("BackButton");
  EXPECT_TRUE(GameObject::Find("MainMenu"));
  EXPECT_FALSE(GameObject::Find("SelectNext")) << "the panel is hidden";
}

TEST_F(PlayerSelectionScreenTest, TheCoinStoreSellsTheBulletsPackFromThePanel) {
  SaveData::Instance->Coins = 400;
  OpenPanel();
  ASSERT_TRUE(LMR_StoreManager::Instance());
  Click("StoreButton");
  EXPECT_TRUE(GameObject::Find("StorePanel"));
  EXPECT_EQ(GameObject::Find("Coins")->GetComponent<engine::Text>()->text(), "400");
  // The item's object is named by "Item:" and its identifier. The temporary string lives until the
  // end of the full expression, so its characters stay valid throughout the click.
  Click((std::string("Item:") + content::screens::kBulletsItemIdentifier).c_str());
  // Two alerts follow each other: one to confirm the purchase, then one that is closed with Ok.
  Click("AlertButton:Purchase");
  EXPECT_TRUE(harness->log().Contains("One Hundred Bullets"));
  Click("AlertButton:Ok");
  // Only a drop is asked for, so the pack's price is free to change.
  EXPECT_LT(SaveData::Instance->Coins, 400);
  Click("CloseStore");
  EXPECT_FALSE(GameObject::Find("StorePanel"));

  // A second menu build keeps the one store.
  LMR_StoreManager* store = LMR_StoreManager::Instance();
  content::screens::AddStoreManager();
  harness->Step();
  EXPECT_EQ(LMR_StoreManager::Instance(), store);
  EXPECT_EQ(engine::FindObjectsOfType<LMR_StoreManager>(true).size(), 1u);
}

TEST(PlayerSelectionArt, EachIconIsOneSharedSpriteWithItsPaintedPixels) {
  namespace art = content::screens::art;
  for (art::Icon icon : {art::Icon::Coin, art::Icon::Lock, art::Icon::Bullets, art::Icon::Shield, art::Icon::Repair,
                         art::Icon::Boost}) {
    SCOPED_TRACE(int(icon));
    const std::shared_ptr<engine::Sprite> sprite = art::IconSprite(icon);
    ASSERT_TRUE(sprite && sprite->texture);
    // Compares the pointers, so an equal but newly painted sprite would fail.
    EXPECT_EQ(art::IconSprite(icon), sprite) << "asked again, the same sprite";
    const engine::Texture& t = *sprite->texture;
    ASSERT_EQ(t.width(), 256);
    ASSERT_EQ(t.height(), 256);
    ASSERT_EQ(t.pixels().size(), 256u * 256u * 4u);
    // Every icon covers its centre column somewhere and leaves the corner clear.
    bool covered = false;
    // Looks at the alpha byte of column 128 in every row, four bytes to a pixel. For y = 1 the
    // index is (256 + 128) * 4 + 3 = 1539.
    for (int y = 0; y < 256; ++y) covered = covered || t.pixels()[(std::size_t(y) * 256 + 128) * 4 + 3] == 255;
    EXPECT_TRUE(covered);
    // Byte 3 is the alpha of the first pixel, so a single corner is checked.
    EXPECT_EQ(t.pixels()[3], 0);
  }
}

TEST_F(PlayerSelectionScreenTest, PanelFitsLandscapeAndPortraitScreens) {
  SaveData::Instance->Coins = 10;
  OpenPanel();
  Click("SelectNext");  // a coin character: the price tag shows
  for (auto [w, h] : kScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Resize(w, h);
    std::vector<engine::Rect> boxes;
    const char* names[] = {"Title",          "BackButton", "CoinBalance", "StoreButton", "Stage", "PlayerName",
                           "SelectPrevious", "SelectNext", "PurchasePlayer", "ID1",       "ID5"};
    for (const char* name : names) {
      GameObject* o = GameObject::Find(name);
      // Returning here keeps the boxes in step with the names, which the overlap message below
      // indexes alike.
      ASSERT_NE(o, nullptr) << name;
      engine::Rect r = o->GetComponent<engine::UiRect>()->screenRect();
      // Half a pixel of slack absorbs rounding in the scaled layout.
      EXPECT_GE(r.x, -0.5f) << name;
      EXPECT_GE(r.y, -0.5f) << name;
      EXPECT_LE(r.x + r.width, w + 0.5f) << name;
      EXPECT_LE(r.y + r.height, h + 0.5f) << name;
      boxes.push_back(r);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // Boxes that merely touch do not count as overlapping. The eleven widgets make 55 pairs
        // per screen size.
        EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << names[i] << " and " << names[j] << " overlap";
      }
  }
}

}  // namespace
