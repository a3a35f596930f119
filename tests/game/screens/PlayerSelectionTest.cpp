// The player-selection panel and the coin store on small scenes of their own: the
// progress record of a fresh data folder, the native-services kit's dialogs clicked by
// their button objects, and a recording mediation wrapper registered as the mediation
// layer registers the real one, so the placement facade's calls can be counted.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTesting.h"
#include "game/core/AdsManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SaveData.h"
#include "game/screens/LMR_PlayerSelection.h"
#include "game/screens/LMR_SFXController.h"
#include "game/screens/LMR_StoreManager.h"
#include "sdks/nativekit/NativeKit.h"
#include "tests/game/core/FrameworkFixture.h"
#include "tests/game/core/RecordingStandIns.h"

using engine::GameObject;
using engine::ui::RectDef;
using Player = LMR_PlayerSelection::PlayerAttributes;

namespace {

// Type None with zero price and level makes a character that is available whatever its stored flag
// says. The empty second field is the card object, which Build fills in.
Player Free(const char* name) { return {name, {}, "", ItemPurchaseTypes::None, 0, 0}; }
// The third field is the info text shown while the character is locked, so Bought("Marina", 100)
// reads "Buy Marina" and costs 100 coins. The std::string is needed because two character pointers
// cannot be joined with +.
Player Bought(const char* name, int price) {
  return {name, {}, std::string("Buy ") + name, ItemPurchaseTypes::VirtualItem, price, 0};
}
// The price stays 0 and the last field holds the required level, so ByLevel("Brody", 5) is locked
// at level 4 and open at level 5.
Player ByLevel(const char* name, int level) {
  return {name, {}, "Reach level " + std::to_string(level), ItemPurchaseTypes::LevelBased, 0, level};
}

class ScreensWithDialogsTest : public FrameworkTest {
 protected:
  // The base fixture must run first, since the later steps use the engine and the framework state
  // it prepares. The settings and the wrapper are in place before a derived test opens its panel
  // or store.
  void SetUp() override {
    FrameworkTest::SetUp();
    GameManager::Instance().InitializeGame();
    LMRSettings& s = LMRSettings::Instance();
    s.EnableAdvertisements = true;
    // The list is replaced by a single enabled placement, so a counted ShowInterstitial call can
    // be put down to the player selection.
    s.AdPlacement = {{true, PlacementNames::PlayerSelection, PlacementTypes::Network}};
    // The factory hands out the address of the fixture's own member, so the counts a test reads
    // are those of the object the facade calls. No ownership passes, and the pointer is good only
    // as long as the fixture lives.
    QN_Wrapper::Register({.instance = [this] { return &wrapper; }});
    canvas = engine::ui::CreateCanvas("Canvas");
  }
  SaveData& Record() { return *SaveData::Instance; }
  // The dialog on screen after the frame in which it went up.
  std::optional<nativekit::ShownDialog> ShownAfterStep() {
    harness->Step();
    return nativekit::NativeKit::Shown();
  }
  // Looks the button up by its object name, so names have to be unique among live objects. The two
  // frames let a dialog opened or closed by the click settle, because tests read Shown() right
  // after this call. A failed ASSERT leaves only this helper; the calling test goes on.
  void Click(const char* object) {
    ASSERT_TRUE(engine::ui::ClickButton(object)) << object;
    harness->Step(2);
  }
  // Tells what is on disk apart from what is in memory. The live record is copied, the load
  // overwrites it with the stored one, and the swap puts the live values back while the loaded
  // ones are returned. A change that was never saved therefore shows up as a difference, and the
  // test continues with its record untouched.
  SaveData Reloaded() {
    SaveData stored = Record();
    LMR_SaveSystem::LoadProgress();
    std::swap(stored, Record());
    return stored;
  }

  RecordingWrapper wrapper;
  GameObject* canvas = nullptr;
};

// [SECTION] The player selection

class PlayerSelectionTest : public ScreensWithDialogsTest {
 protected:
  // A hidden panel with one card object per character and every widget the panel drives.
  LMR_PlayerSelection* Build(std::vector<Player> players, bool enableInfo = true) {
    // A test that builds twice destroys the earlier panel first, so Click finds one button of each
    // name.
    panel = engine::ui::CreateObject(canvas->transform(), "PlayerSelection", RectDef::Fill());
    // Hidden before the component is added, so the panel's opening work waits for Open(), when
    // every reference below is set. Otherwise the first opening would be counted during Build,
    // with no characters in the table.
    panel->SetActive(false);
    engine::Transform* t = panel->transform();
    auto* s = panel->AddComponent<LMR_PlayerSelection>();
    s->EnablePlayerInfo = enableInfo;
    for (std::size_t i = 0; i < players.size(); ++i) {
      // The vector was taken by value, so the card is written into a local copy and the caller's
      // characters stay as they were.
      players[i].PlayerObject = engine::ui::CreateObject(t, "Card " + std::to_string(i), RectDef::Fill());
      s->Players.push_back(players[i]);
    }
    s->PlayerName = engine::ui::CreateText(t, "PlayerName", RectDef::At({0.5f, 1}, {400, 60}), "", 40);
    s->PlayerInfoObject = engine::ui::CreateObject(t, "PlayerInfo", RectDef::At({0.5f, 0.5f}, {400, 60}));
    // The text is a child of the info object and disappears with it, but it can still be read
    // while hidden, which the test with the info switched off relies on.
    s->PlayerInfoText = engine::ui::CreateText(s->PlayerInfoObject->transform(), "PlayerInfoText", RectDef::Fill(),
                                               "", 30);
    s->CoinsAmount = engine::ui::CreateText(t, "CoinsAmount", RectDef::At({1, 1}, {200, 60}), "", 40);
    s->PurchaseButton_Virtual =
        engine::ui::CreateButton(t, "PurchasePlayer", RectDef::At({0.5f, 0}, {300, 100}, {0, 300}), "");
    s->PurchaseAmount_Virtual =
        engine::ui::CreateText(s->PurchaseButton_Virtual->transform(), "Price", RectDef::Fill(), "", 40);
    s->PreviousPlayer = engine::ui::CreateButton(t, "SelectPrevious", RectDef::At({0, 0.5f}, {100, 100}, {60, 0}), "<");
    s->NextPlayer = engine::ui::CreateButton(t, "SelectNext", RectDef::At({1, 0.5f}, {100, 100}, {-60, 0}), ">");
    // This widget is held as an object, not as a button like the purchase one, hence the
    // gameObject() call here and the two different helpers for reading visibility.
    s->ChoosePlayer = engine::ui::CreateButton(t, "SelectPlayer", RectDef::At({0.5f, 0}, {300, 100}, {0, 100}), "Select")
                          ->gameObject();
    selection = s;
    return s;
  }
  // Activating the panel is what triggers its opening work: sizing the unlock list, counting
  // towards the ad and refreshing the widgets. The frame afterwards lets the activation take
  // effect.
  void Open() {
    panel->SetActive(true);
    harness->Step();
  }
  void Close() {
    panel->SetActive(false);
    harness->Step();
  }
  // Displays character `index` by pressing the arrows from where the carousel is.
  void Show(int index) {
    while (selection->CurrentPlayerIndex() < index) selection->SelectNext();
    while (selection->CurrentPlayerIndex() > index) selection->SelectPrevious();
  }
  // An empty reference counts as not active. activeSelf looks at the object's own flag and not at
  // its parents, so the answer reflects what the panel decided for this widget.
  bool Active(const engine::Ref<GameObject>& obj) { return obj && obj->activeSelf(); }
  bool PurchaseShown() { return selection->PurchaseButton_Virtual->gameObject()->activeSelf(); }

  // Null until the first Build, which is why looping tests check it before destroying the panel of
  // the previous round.
  GameObject* panel = nullptr;
  LMR_PlayerSelection* selection = nullptr;
};

// AdCounter is left at the component's default. With a period of three, the openings offered are
// those where (n - 1) is divisible by 3: 1, 4 and 7.
TEST_F(PlayerSelectionTest, AdCounterThreeOffersThePlacementAtTheFirstFourthAndSeventhOfSevenOpenings) {
  Build({Free("A"), Free("B")});
  std::vector<int> offeredAt;
  for (int opening = 1; opening <= 7; ++opening) {
    // The wrapper's calls add up over the whole test, so an offer is recognised by the count
    // rising during this opening.
    const int before = wrapper.Count("ShowInterstitial");
    Open();
    if (wrapper.Count("ShowInterstitial") > before) offeredAt.push_back(opening);
    // Comparing the running total with the opening number proves exactly one call per opening: a
    // skipped or doubled one would shift every later comparison.
    EXPECT_EQ(wrapper.Count("HideCrosspromoVideo"), opening) << "the house video is hidden at every opening";
    Close();
  }
  EXPECT_EQ(offeredAt, (std::vector<int>{1, 4, 7}));
}

// A counter of 1 does not mean an offer at every opening: over five openings both 1 and 0 give a
// single offer.
TEST_F(PlayerSelectionTest, AdCounterOfOneOrLessOffersOnlyAtTheFirstOpening) {
  for (int counter : {1, 0}) {
    SCOPED_TRACE(counter);
    // The wrapper outlives both rounds, so the calls of the first must go or the second would
    // count 2.
    wrapper.calls.clear();
    if (panel) engine::DestroyImmediate(panel);
    // The counter is set before the first Open, and the new component starts its own count, so the
    // second round again offers at its first opening.
    Build({Free("A")})->AdCounter = counter;
    for (int opening = 0; opening < 5; ++opening) {
      Open();
      Close();
    }
    EXPECT_EQ(wrapper.Count("ShowInterstitial"), 1);
  }
}

// The list is brought to size when the panel opens. It only ever grows here: two stored flags and
// five characters give three appended false values, while three flags and two characters stay
// three.
TEST_F(PlayerSelectionTest, UnlockListIsSizedToTheCharacterTableAndSaved) {
  struct Case {
    std::vector<bool> stored;
    int characters;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {{}, 4, {true, false, false, false}},                  // a new list: the first unlocked
      {{true, true}, 5, {true, true, false, false, false}},  // appended locked, the first two kept
      {{false, true, true}, 2, {false, true, true}},         // a longer list is not shortened
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    // The stored list is put in place before the panel opens, replacing what the previous case
    // left behind.
    Record().PlayersData.clear();
    for (bool unlocked : c.stored) Record().PlayersData.emplace_back(unlocked);
    if (panel) engine::DestroyImmediate(panel);
    std::vector<Player> players;
    // All characters are of the purchasable type, so the true flag at the front of a new list
    // comes from its position and not from a free type.
    for (int i = 0; i < c.characters; ++i) players.push_back(Bought("P", 10));
    Build(players);
    Open();
    std::vector<bool> flags;
    // Reads the flags from disk. The loop binds to a data member of the returned record, which
    // keeps that whole temporary alive until the loop ends.
    for (const PlayerData& p : Reloaded().PlayersData) flags.push_back(p.isUnlocked);
    EXPECT_EQ(flags, c.expected) << "as saved";
    // The total follows the character table, not the flag list: in the last case it is 2 although
    // three flags are stored.
    EXPECT_EQ(LMRSettings::GetTotalPlayers(), c.characters);
    Close();
  }
}

// The cases sit on both sides of the price of 100: exactly enough leaves 0, 250 leaves 150, and 99
// is refused with the balance unchanged.
TEST_F(PlayerSelectionTest, CoinPurchaseWithEnoughAndTooFewCoins) {
  struct Case {
    int coins;
    bool bought;
    const char* title;
    const char* message;
    int coinsAfter;
  };
  const Case cases[] = {
      {100, true, "Player Unlocked", "You have unlocked Marina.", 0},
      {250, true, "Player Unlocked", "You have unlocked Marina.", 150},
      // The message names the full price, not what is missing.
      {99, false, "Purchase Failed", "You need 100 coins to buy this item.", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    Record().Coins = c.coins;
    // Without this, the unlock bought in the previous case would carry over and Marina would have
    // no price tag. Opening the panel then writes a new list with only Reed unlocked.
    Record().PlayersData.clear();
    if (panel) engine::DestroyImmediate(panel);
    Build({Free("Reed"), Bought("Marina", 100)});
    Open();
    Show(1);
    ASSERT_TRUE(PurchaseShown());
    // A locked, purchasable character shows its price and cannot be chosen; the two widgets
    // exclude each other until the purchase goes through.
    EXPECT_EQ(selection->PurchaseAmount_Virtual->text(), "100");
    EXPECT_FALSE(Active(selection->ChoosePlayer));

    // Goes through the button and not PurchasePlayer(), so the panel's own click wiring is covered
    // as well.
    Click("PurchasePlayer");
    std::optional<nativekit::ShownDialog> dialog = nativekit::NativeKit::Shown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, c.title);
    EXPECT_EQ(dialog->message, c.message);
    EXPECT_EQ(dialog->buttonObjects, (std::vector<std::string>{"AlertButton:Ok"}));
    // The dialog has to be dismissed, or the next case could read this one from Shown() instead of
    // its own.
    Click("AlertButton:Ok");

    // Coins and unlock flag are both taken from the stored record, so a purchase that only changed
    // memory would fail here.
    SaveData saved = Reloaded();
    EXPECT_EQ(saved.Coins, c.coinsAfter);
    EXPECT_EQ(saved.PlayersData.at(1).isUnlocked, c.bought);
    EXPECT_EQ(selection->CoinsAmount->text(), std::to_string(c.coinsAfter));
    // Bought: not chosen yet, but now offered to choose; the price tag is gone.
    EXPECT_EQ(PurchaseShown(), !c.bought);
    EXPECT_EQ(Active(selection->ChoosePlayer), c.bought);
    // Buying does not select: the game still uses index 0 until the player presses the choose
    // button.
    EXPECT_EQ(GameManager::Instance().CurrentPlayer, 0);
    Close();
  }
}

// The type passed in decides what happens, not the type of the displayed character. Marina costs
// 100 and 500 coins are there, yet a LevelBased request takes nothing and unlocks nothing.
TEST_F(PlayerSelectionTest, PurchaseOfAnyOtherTypeChangesNothingButStillSavesAndRefreshes) {
  Record().Coins = 500;
  Build({Free("Reed"), Bought("Marina", 100)});
  Open();
  Show(1);
  // The label already reads 500 at this point, so without a deliberately wrong text a missing
  // refresh would go unnoticed.
  selection->CoinsAmount->SetText("stale");
  selection->PurchasePlayer(ItemPurchaseTypes::LevelBased);
  EXPECT_EQ(Record().Coins, 500);
  EXPECT_FALSE(Record().PlayersData[1].isUnlocked);
  EXPECT_EQ(selection->CoinsAmount->text(), "500");
  EXPECT_FALSE(ShownAfterStep()) << "no dialog";
}

// The same panel is opened at level 4 and again at level 5, which shows that the level is compared
// anew and not fixed when the panel is built. The order matters, as the locked state has to be
// seen first.
TEST_F(PlayerSelectionTest, LevelBasedCharacterUnlocksAtItsLevelWithoutAPriceTag) {
  Build({Free("Reed"), ByLevel("Brody", 5)});
  for (int level : {4, 5}) {
    SCOPED_TRACE(level);
    Record().Level = level;
    Open();
    // In the second round the carousel is already at index 1, so no arrow is pressed and the
    // checks see what the opening alone displayed.
    Show(1);
    const bool unlocked = level >= 5;
    EXPECT_EQ(selection->IsPlayerUnlocked(), unlocked);
    EXPECT_FALSE(PurchaseShown());
    EXPECT_EQ(Active(selection->ChoosePlayer), unlocked);
    // Checked only while locked, because the info text is not rewritten for an available character
    // and would still hold the old line.
    if (!unlocked) {
      EXPECT_EQ(selection->PlayerInfoText->text(), "Reach level 5");
    }
    Close();
  }
}

// The text is written only on reaching a locked character. Moving from Marina to Sam therefore
// leaves "Buy Marina" in place, and code that reads the label must not take it as describing the
// current character.
TEST_F(PlayerSelectionTest, InfoTextIsReplacedOnlyWhileALockedCharacterIsShown) {
  Build({Free("Reed"), Bought("Marina", 100), Free("Sam")});
  Open();
  EXPECT_TRUE(Active(selection->PlayerInfoObject)) << "shown whenever EnablePlayerInfo is set";
  Show(1);
  EXPECT_EQ(selection->PlayerInfoText->text(), "Buy Marina");
  Show(2);
  EXPECT_EQ(selection->PlayerInfoText->text(), "Buy Marina") << "kept for an available character";
  Close();

  engine::DestroyImmediate(panel);
  // EnablePlayerInfo governs the visibility of the info object only: the text is still filled in
  // behind it.
  Build({Free("Reed"), Bought("Marina", 100)}, /*enableInfo=*/false);
  Open();
  Show(1);
  EXPECT_FALSE(Active(selection->PlayerInfoObject));
  EXPECT_EQ(selection->PlayerInfoText->text(), "Buy Marina");
}

TEST_F(PlayerSelectionTest, CarouselShowsOneCardAndKeepsTheArrowsInsideTheTable) {
  Build({Free("Reed"), Free("Marina"), Free("Brody")});
  Open();
  // Collects the indices of the cards whose own flag is set, so comparing with a one-element list
  // catches both a card left on and a missing one.
  auto shownCards = [&] {
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i)
      if (selection->Players[i].PlayerObject->activeSelf()) shown.push_back(i);
    return shown;
  };
  struct Press {
    bool forward;  // SelectNext, else SelectPrevious
    int index;
    bool previous, next;
    const char* name;
  };
  // The presses run on from one another, starting at index 0: back stays at 0, then 1, 2, a
  // further press stays at 2, and the last goes back to 1. An arrow is disabled exactly where its
  // press would leave the table.
  const Press presses[] = {
      {false, 0, false, true, "Reed"},  // stays at the first
      {true, 1, true, true, "Marina"},
      {true, 2, true, false, "Brody"},
      {true, 2, true, false, "Brody"},  // stays at the last
      {false, 1, true, true, "Marina"},
  };
  for (const Press& s : presses) {
    if (s.forward)
      selection->SelectNext();
    else
      selection->SelectPrevious();
    SCOPED_TRACE(s.index);
    EXPECT_EQ(selection->CurrentPlayerIndex(), s.index);
    EXPECT_EQ(shownCards(), std::vector<int>{s.index});
    EXPECT_EQ(selection->PlayerName->text(), s.name);
    EXPECT_EQ(selection->PreviousPlayer->interactable, s.previous);
    EXPECT_EQ(selection->NextPlayer->interactable, s.next);
  }
  // The panel reopens at the last displayed character.
  Close();
  Open();
  // The last press left index 1, so a reset to the chosen character, index 0, would be noticed.
  EXPECT_EQ(selection->CurrentPlayerIndex(), 1);
}

TEST_F(PlayerSelectionTest, ChoosingTheDisplayedCharacterAndTheDirectButtons) {
  Build({Free("Reed"), Free("Marina"), Free("Brody"), Bought("Kai", 10)});
  // Four flags for four characters, so opening finds the list at full length and keeps these
  // values. Brody is the case of interest: free by type, but with a clear flag.
  Record().PlayersData = {PlayerData(true), PlayerData(true), PlayerData(false), PlayerData(false)};
  Open();
  // The choose button is hidden for the character already in use, here index 0, since choosing it
  // again would change nothing.
  EXPECT_FALSE(Active(selection->ChoosePlayer)) << "the chosen one";
  Show(1);
  EXPECT_TRUE(Active(selection->ChoosePlayer));
  selection->SelectPlayer();
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
  EXPECT_FALSE(Active(selection->ChoosePlayer));

  // ID3 displays index 2; its stored flag is clear, so it is not chosen though its type
  // makes it available. ID2's flag is set: chosen at once.
  selection->ID3();
  EXPECT_EQ(selection->CurrentPlayerIndex(), 2);
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 1);
  EXPECT_TRUE(Active(selection->ChoosePlayer));
  // Index 0 has its flag set, so this one call both displays it and moves the choice from 1 back
  // to 0, without SelectPlayer().
  selection->ID1();
  EXPECT_EQ(GameManager::Instance().CurrentPlayer, 0);
  // Past the table: nothing.
  selection->ID5();
  EXPECT_EQ(selection->CurrentPlayerIndex(), 0);
}

TEST_F(PlayerSelectionTest, WithLockPlayersOffEveryCharacterIsChoosableAndTheButtonsStayAsTheyAre) {
  // Has to be set before the panel opens, as the opening already decides which widgets to touch.
  LMRSettings::Instance().LockPlayers = false;
  Build({Free("Reed"), Bought("Marina", 100)});
  // Both states are set by hand because the panel leaves these two widgets alone in this mode. The
  // later checks find the same values again, while the price tag is hidden even though Marina
  // costs 100.
  selection->ChoosePlayer->SetActive(true);
  selection->PreviousPlayer->interactable = true;
  Open();
  Show(1);
  EXPECT_FALSE(PurchaseShown());
  EXPECT_TRUE(Active(selection->ChoosePlayer));
  EXPECT_TRUE(selection->PreviousPlayer->interactable);
  // Index 1 is the last of two; the limit holds even though the arrow is not disabled here.
  selection->SelectNext();
  EXPECT_EQ(selection->CurrentPlayerIndex(), 1) << "kept inside the table";
}

TEST_F(PlayerSelectionTest, BackReturnsToTheMainMenuPanel) {
  Build({Free("Reed")});
  GameObject* menu = engine::ui::CreateObject(canvas->transform(), "MainMenu", RectDef::Fill());
  auto* ui = GameObject::Create("Interface Controller")->AddComponent<LMR_InterfaceController>();
  ui->DontOverrideActivation = true;
  ui->MainMenu = menu;
  ui->PlayerSelection = panel;
  // Hidden first, so that a visible menu at the end can only be the work of BackButton().
  menu->SetActive(false);
  Open();
  selection->BackButton();
  harness->Step();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(menu->activeSelf());
}

TEST_F(PlayerSelectionTest, PurchasePlaysTheCoinEffectWhenASoundControllerLives) {
  // Called for its effect alone: the audio system is brought up before a source is added to an
  // object.
  engine::AudioSystem::Get();
  GameObject* obj = GameObject::Create("SFXController");
  auto* source = obj->AddComponent<engine::AudioSource>();
  auto* sfx = obj->AddComponent<LMR_SFXController>();
  sfx->SFXAudioSource = source;
  sfx->ButtonPress = engine::Synth::Tone("Press", {.frequency = 440, .seconds = 0.1f});
  sfx->VirtualItemPurchase = engine::Synth::Tone("Coin", {.frequency = 880, .seconds = 0.3f});
  Record().Coins = 100;
  Build({Free("Reed"), Bought("Marina", 100)});
  Open();
  Show(1);
  // With 100 coins the purchase succeeds. The press sound starts first and the coin sound second,
  // both through the same source.
  selection->PurchasePlayer(ItemPurchaseTypes::VirtualItem);
  harness->Step();
  std::vector<std::string> started;
  for (const auto& p : engine::AudioSystem::Get().nullDevice()->History()) started.push_back(p.clipName);
  // The device's history is compared as a whole, so opening the panel and pressing the arrow must
  // not have started a sound of their own.
  EXPECT_EQ(started, (std::vector<std::string>{"Press", "Coin"}));
}

// [SECTION] The coin store

class StoreManagerTest : public ScreensWithDialogsTest {
 protected:
  void SetUp() override {
    ScreensWithDialogsTest::SetUp();
    GameObject* root = engine::ui::CreateCanvas("Coin Store", 100);
    // The references are assigned after the component is added. That works because the store sets
    // itself up in its first frame, so the Step at the end must come after the last AddItem.
    store = root->AddComponent<LMR_StoreManager>();
    store->StorePanel = engine::ui::CreateObject(root->transform(), "StorePanel", RectDef::Fill());
    store->Coins = engine::ui::CreateText(store->StorePanel->transform(), "Coins", RectDef::At({0, 1}, {200, 60}), "",
                                          40);
    AddItem("Shield", "shield", 100, CurrencyTypes::Coins);
    AddItem("100 Bullets", "onehundred_bullets", 150, CurrencyTypes::Coins);
    // Costs a single unit of a currency that is not coins, so a refusal cannot be blamed on the
    // price.
    AddItem("Gem", "gem", 1, CurrencyTypes::Other);
    harness->Step();  // the store's first frame sets it up
  }
  // Builds the button the way the store expects it, with children called Name, Price and Icon that
  // the store fills in. The index spaces the buttons 220 apart: -400, -180 and 40.
  void AddItem(const char* name, const char* id, int price, CurrencyTypes currency) {
    const int i = int(store->VirtualItems.size());
    engine::Button* b = engine::ui::CreateButton(store->StorePanel->transform(), std::string("Item:") + id,
                                                 RectDef::At({0.5f, 0.5f}, {200, 200}, {-400 + 220.0f * i, 0}), "");
    engine::ui::CreateText(b->transform(), "Name", RectDef::At({0.5f, 1}, {200, 50}), "", 30);
    engine::ui::CreateText(b->transform(), "Price", RectDef::At({0.5f, 0}, {200, 50}), "", 30);
    engine::ui::CreateImage(b->transform(), "Icon", RectDef::At({0.5f, 0.5f}, {80, 80}), engine::Color::White());
    // Each item gets its own sprite, so comparing pointers later shows that the icon came from
    // this very item.
    store->VirtualItems.push_back({name, "", id, currency, price, std::make_shared<engine::Sprite>(), b});
  }
  // Finds a child of the item's button by name and returns its component, a text unless told
  // otherwise. Item, child and component must exist, as nothing is checked on the way.
  template <class T = engine::Text>
  T* Part(int item, const char* part) {
    return store->VirtualItems[item].ItemButton->transform()->Find(part)->gameObject()->GetComponent<T>();
  }
  LMR_StoreManager* store = nullptr;
};

TEST_F(StoreManagerTest, SetUpFillsTheItemButtonsAndHidesThePanel) {
  EXPECT_FALSE(store->StorePanel->activeSelf());
  EXPECT_EQ(Part(0, "Name")->text(), "Shield");
  EXPECT_EQ(Part(1, "Price")->text(), "150");
  EXPECT_EQ(Part<engine::Image>(0, "Icon")->sprite, store->VirtualItems[0].Icon);
  // One click handler each, however often the store is set up.
  store->Initialize();
  // Enough for exactly one shield, which leaves 0 after a single purchase.
  Record().Coins = 100;
  store->OpenStore(false);
  Click("Item:shield");
  Click("AlertButton:Purchase");
  ASSERT_TRUE(nativekit::NativeKit::Shown());
  EXPECT_EQ(nativekit::NativeKit::Shown()->title, "Item Purchased") << "no second confirmation behind it";
  EXPECT_EQ(Record().Coins, 0);
}

// The balance runs through the whole test: 250 less the shield's 100 is 150, the cancelled prompt
// leaves it there, and the bullets take exactly the remaining 150.
TEST_F(StoreManagerTest, ConfirmedPurchaseWithTheExactDialogTexts) {
  Record().Coins = 250;
  store->OpenStore(false);
  harness->Step();
  Click("Item:shield");
  std::optional<nativekit::ShownDialog> prompt = nativekit::NativeKit::Shown();
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->title, "Confirm your purchase");
  EXPECT_EQ(prompt->message, "Do you want to buy Shield for 100 Coins?");
  EXPECT_EQ(prompt->buttonObjects, (std::vector<std::string>{"AlertButton:Purchase", "AlertButton:Cancel"}));
  // The click only remembers the item and asks. Coins move once the Purchase button of the dialog
  // is pressed.
  EXPECT_EQ(Record().Coins, 250) << "nothing before the confirmation";

  Click("AlertButton:Purchase");
  std::optional<nativekit::ShownDialog> done = nativekit::NativeKit::Shown();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->title, "Item Purchased");
  EXPECT_EQ(done->message, "Shield Added to Your Inventory !");
  EXPECT_EQ(Reloaded().Coins, 150);
  EXPECT_EQ(store->Coins->text(), "150");
  Click("AlertButton:Ok");

  // Cancelling buys nothing; the bullets pack writes its line when bought.
  Click("Item:shield");
  Click("AlertButton:Cancel");
  EXPECT_EQ(Record().Coins, 150);
  // Empties the log so that the line found below must come from this purchase.
  log().Clear();
  Click("Item:onehundred_bullets");
  Click("AlertButton:Purchase");
  EXPECT_EQ(Record().Coins, 0);
  EXPECT_TRUE(log().Contains("One Hundred Bullets"));
}

// Affordability is checked when the item is clicked, so these cases get a one-button refusal in
// place of the confirmation. The shield is one coin short; the gem is refused with 1000 coins
// because no balance is kept in its currency.
TEST_F(StoreManagerTest, UnaffordableItemsAndOtherCurrencyCannotBeBought) {
  struct Case {
    const char* item;
    int coins;
    const char* message;
  };
  const Case cases[] = {
      {"Item:shield", 99, "You don't have enough Coins."},
      {"Item:gem", 1000, "You don't have enough Other."},
  };
  store->OpenStore(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Record().Coins = c.coins;
    Click(c.item);
    std::optional<nativekit::ShownDialog> dialog = nativekit::NativeKit::Shown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Cannot Purchase");
    EXPECT_EQ(dialog->message, c.message);
    EXPECT_EQ(dialog->buttonObjects, (std::vector<std::string>{"AlertButton:Ok"}));
    Click("AlertButton:Ok");
    EXPECT_EQ(Record().Coins, c.coins);
  }
}

// PurchaseVirtualItem() acts on the item picked by an earlier prompt. The 500 coins would pay for
// any item here, so the missing pick alone is what stops it.
TEST_F(StoreManagerTest, PurchaseBeforeAnyPromptDoesNothing) {
  Record().Coins = 500;
  store->PurchaseVirtualItem();
  EXPECT_EQ(Record().Coins, 500);
  EXPECT_FALSE(ShownAfterStep());
}

TEST_F(StoreManagerTest, OpeningWithStopTimePausesAndClosingAlwaysRestoresTheDefault) {
  for (bool stopTime : {true, false}) {
    SCOPED_TRACE(stopTime);
    // A scale set by someone else before the store opens. Opening without stopTime leaves it at
    // 0.5, but closing sets the configured default in both rounds and does not bring 0.5 back.
    engine::Time::timeScale = 0.5f;
    store->OpenStore(stopTime);
    EXPECT_TRUE(store->StorePanel->activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, stopTime ? LMRSettings::GetPauseTimeScale() : 0.5f);
    store->CloseStore();
    EXPECT_FALSE(store->StorePanel->activeSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, LMRSettings::GetDefaultTimeScale());
  }
}

TEST_F(StoreManagerTest, TheFirstStoreSurvivesSceneLoadsAndALaterOneRemovesItself) {
  // The reference turns empty if its object is destroyed, so it can tell whether the first store
  // survived the load. A plain pointer could not.
  engine::Ref<LMR_StoreManager> first(store);
  engine::SceneManager::Register("Next", [] {
    GameObject::Create("Second Store")->AddComponent<LMR_StoreManager>();
  });
  ASSERT_TRUE(engine::SceneManager::LoadScene("Next"));
  // The later store removes itself while running; the extra frame gives that destruction time to
  // complete before the lookup by name.
  harness->Step(2);
  EXPECT_TRUE(first);
  EXPECT_EQ(LMR_StoreManager::Instance(), first.Get());
  EXPECT_EQ(GameObject::Find("Second Store"), nullptr);
}

}  // namespace
