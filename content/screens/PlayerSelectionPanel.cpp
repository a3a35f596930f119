// The player-selection panel: a sea-blue stage with the displayed character's card in
// the middle, the arrows at its sides, the five character buttons as coloured badges,
// the name under the card, and under it either the choose button or the price tag of a
// character bought with coins. Canvas units of a 1920 x 1080 landscape and a 1080 x 1920
// portrait reference screen; every widget has a placement for each.
#include <string>

#include "content/screens/PlayerSelection.h"
#include "content/screens/PlayerSelectionArt.h"
#include "content/screens/Widgets.h"
#include "engine/ui/UiBuild.h"
#include "game/core/GameManager.h"
#include "game/screens/LMR_PlayerSelection.h"
#include "game/screens/LMR_StoreManager.h"

namespace content::screens {

using engine::Color;
using engine::GameObject;
using engine::Rgb;
using engine::Transform;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

namespace {

// [SECTION] The characters

struct Character {
  const char* name;
  const char* info;  // the unlock condition, shown while locked
  ItemPurchaseTypes type;
  int price;
  int level;
  Color uniform;  // the gunner's skin colour for this character index
  Color hat;
};

// One per character index the level plays (content/gameplay), in the gunner's skin
// colours (yellow, red, blue, green, pink).
const Character kCharacters[] = {
    {"Captain Reed", "", ItemPurchaseTypes::None, 0, 0, Rgb(242, 196, 38), Rgb(40, 60, 110)},
    {"Marina Vex", "Buy Marina for 250 coins", ItemPurchaseTypes::VirtualItem, 250, 0, Rgb(206, 48, 44),
     Rgb(30, 30, 35)},
    {"Old Salt Brody", "Reach level 3 to unlock", ItemPurchaseTypes::LevelBased, 0, 3, Rgb(44, 98, 204),
     Rgb(235, 235, 240)},
    {"Kai Storm", "Buy Kai for 600 coins", ItemPurchaseTypes::VirtualItem, 600, 0, Rgb(62, 158, 72),
     Rgb(90, 60, 30)},
    {"Admiral Kane", "Reach level 8 to unlock", ItemPurchaseTypes::LevelBased, 0, 8, Rgb(236, 120, 176),
     Rgb(250, 250, 250)},
};

// A character card: a framed portrait of the gunner in its colours on a sea at dusk.
GameObject* BuildCard(Transform* stage, const Character& c) {
  engine::Image* card = engine::ui::CreatePanel(stage, std::string("Card: ") + c.name, RectDef::Fill(),
                                                Rgb(255, 255, 255), 40);
  card->gradient = true;
  card->gradientTop = Rgb(120, 190, 250);
  card->gradientBottom = Rgb(250, 200, 150);
  card->outlineWidth = 8;
  card->outlineColor = Rgb(255, 255, 255, 230);
  card->raycastTarget = false;
  Transform* t = card->transform();
  RectDef sea{{0, 0}, {1, 0.32f}, {0.5f, 0}, {0, 0}, {-16, -8}};
  engine::Image* water = Shape(t, "Sea", sea, Color::White(), 32);
  water->gradient = true;
  water->gradientTop = Rgb(40, 130, 180);
  water->gradientBottom = Rgb(15, 55, 110);

  // The gunner: body, belt, arms, head, hat and his rifle, standing on the water line.
  GameObject* figure = engine::ui::CreateObject(t, "Figure", RectDef::At({0.5f, 0}, {300, 420}, {0, 60}));
  Transform* f = figure->transform();
  engine::Image* body = Shape(f, "Body", RectDef::At({0.5f, 0}, {190, 210}, {0, 0}), c.uniform, 60);
  body->shadow = true;
  Shape(f, "Belt", RectDef::At({0.5f, 0}, {190, 26}, {0, 60}), Rgb(60, 40, 25));
  Shape(f, "Arm Left", RectDef::At({0.5f, 0}, {56, 150}, {-112, 40}), c.uniform, 28);
  Shape(f, "Arm Right", RectDef::At({0.5f, 0}, {56, 150}, {112, 40}), c.uniform, 28);
  Shape(f, "Rifle", RectDef::At({0.5f, 0}, {300, 30}, {30, 120}), Rgb(45, 45, 55), 10);
  Shape(f, "Head", RectDef::At({0.5f, 0}, {140, 140}, {0, 200}), Rgb(232, 186, 150), 70);
  Shape(f, "Eye Left", RectDef::At({0.5f, 0}, {18, 22}, {-28, 262}), Rgb(30, 30, 40), 9);
  Shape(f, "Eye Right", RectDef::At({0.5f, 0}, {18, 22}, {28, 262}), Rgb(30, 30, 40), 9);
  Shape(f, "Hat Brim", RectDef::At({0.5f, 0}, {190, 26}, {0, 312}), c.hat, 13);
  Shape(f, "Hat", RectDef::At({0.5f, 0}, {130, 70}, {0, 330}), c.hat, 26);
  return card->gameObject();
}

// The stamps over the card: a padlock with the unlock condition while the displayed
// character is locked, an "IN USE" ribbon on the chosen one. Presentation only: the
// selection decides, this reads it every frame.
class CardBadges final : public engine::Component {
 public:
  engine::Ref<LMR_PlayerSelection> selection;
  engine::Ref<GameObject> lockBadge;
  engine::Ref<GameObject> inUse;

 protected:
  void OnLateUpdate() override {
    LMR_PlayerSelection* s = selection.Get();
    if (!s) return;
    const bool unlocked = s->IsPlayerUnlocked();
    if (lockBadge) lockBadge->SetActive(!unlocked);
    if (inUse) inUse->SetActive(unlocked && GameManager::Instance().CurrentPlayer == s->CurrentPlayerIndex());
    // The info line is the unlock condition; for an available character it gives way.
    if (unlocked && s->PlayerInfoText) s->PlayerInfoText->SetText("Ready for battle");
  }
};

// A button of the panel that calls `action` of the selection.
engine::Button* SelectionButton(Transform* parent, const char* name, const char* label, const ButtonLook& look,
                                const RectDef& landscape, const RectDef& portrait, LMR_PlayerSelection* selection,
                                void (LMR_PlayerSelection::*action)()) {
  engine::Button* button = engine::ui::CreateButton(parent, name, landscape, label, look);
  Orient(button->gameObject(), landscape, portrait);
  engine::Ref<LMR_PlayerSelection> target(selection);
  button->onClick.AddListener([target, action] {
    if (LMR_PlayerSelection* s = target.Get()) (s->*action)();
  });
  return button;
}

}  // namespace

// [SECTION] The panel

void BuildPlayerSelectionPanel(GameObject* panel) {
  AddStoreManager();
  Transform* t = panel->transform();
  auto* selection = panel->AddComponent<LMR_PlayerSelection>();
  selection->AdCounter = 3;
  selection->EnablePlayerInfo = true;

  engine::Image* background = Shape(t, "Background", RectDef::Fill(), Color::White());
  background->gradient = true;
  background->gradientTop = Rgb(30, 80, 150);
  background->gradientBottom = Rgb(10, 30, 70);
  // Light rays behind the stage.
  Shape(t, "Glow", RectDef::At({0.5f, 0.5f}, {1100, 1100}, {0, 40}), Rgb(120, 190, 255, 40), 550);

  // One line between the back button and the balance on either screen shape.
  const RectDef titleLandscape = RectDef::At({0.5f, 1}, {900, 110}, {0, -35});
  const RectDef titlePortrait = RectDef::At({0.5f, 1}, {960, 110}, {0, -190});
  engine::Text* title =
      engine::ui::CreateText(t, "Title", titleLandscape, "Choose Your Gunner", 84, Rgb(255, 230, 120));
  title->outlineWidth = 8;
  title->outlineColor = Rgb(120, 40, 10);
  title->wrap = false;
  title->bestFit = true;
  Orient(title->gameObject(), titleLandscape, titlePortrait);

  const RectDef backRect = RectDef::At({0, 1}, {240, 100}, {40, -40});
  SelectionButton(t, "BackButton", "Back", Sized(ButtonLook::Orange(), 48), backRect, backRect, selection,
                  &LMR_PlayerSelection::BackButton);

  // The balance: a dark pill with the coin, and the store's "+" beside it.
  const RectDef pillLandscape = RectDef::At({1, 1}, {320, 100}, {-170, -40});
  const RectDef pillPortrait = RectDef::At({1, 1}, {300, 100}, {-160, -40});
  engine::Image* pill = engine::ui::CreatePanel(t, "CoinBalance", pillLandscape, Rgb(10, 20, 45, 200), 50);
  Orient(pill->gameObject(), pillLandscape, pillPortrait);
  engine::Image* coin = Shape(pill->transform(), "Coin", RectDef::At({0, 0.5f}, {84, 84}, {12, 0}), Color::White());
  coin->sprite = art::IconSprite(art::Icon::Coin);
  engine::Text* coins =
      engine::ui::CreateText(pill->transform(), "CoinsAmount", RectDef::At({1, 0.5f}, {200, 90}, {-20, 0}), "0", 56,
                             Rgb(255, 225, 110));
  coins->alignment = engine::TextAnchor::MiddleRight;
  selection->CoinsAmount = coins;
  const RectDef storeRect = RectDef::At({1, 1}, {110, 100}, {-40, -40});
  engine::Button* store = engine::ui::CreateButton(t, "StoreButton", storeRect, "+", Sized(ButtonLook::Green(), 64, 50));
  store->onClick.AddListener([] {
    if (LMR_StoreManager* s = LMR_StoreManager::Instance()) s->OpenStore(false);
  });

  // The stage: the cards, one shown at a time, with the stamps over them.
  const RectDef stageLandscape = RectDef::At({0.5f, 0.5f}, {480, 540}, {0, 45});
  const RectDef stagePortrait = RectDef::At({0.5f, 0.5f}, {600, 680}, {0, 250});
  GameObject* stage = engine::ui::CreateObject(t, "Stage", stageLandscape);
  Orient(stage, stageLandscape, stagePortrait);
  for (const Character& c : kCharacters) {
    LMR_PlayerSelection::PlayerAttributes player;
    player.PlayerName = c.name;
    player.PlayerInfo = c.info;
    player.PurchaseType = c.type;
    player.VirtualItemPrice = c.price;
    player.LevelRequired = c.level;
    player.PlayerObject = BuildCard(stage->transform(), c);
    selection->Players.push_back(std::move(player));
  }
  engine::Image* lock = Shape(stage->transform(), "LockBadge", RectDef::Fill(), Rgb(10, 15, 35, 150), 40);
  engine::Image* padlock = Shape(lock->transform(), "Padlock", RectDef::At({0.5f, 0.5f}, {200, 200}, {0, 40}),
                                 Color::White());
  padlock->sprite = art::IconSprite(art::Icon::Lock);
  engine::Image* ribbon = Shape(stage->transform(), "InUse", RectDef::At({0.5f, 1}, {300, 70}, {0, 20}),
                                Rgb(60, 180, 80), 35);
  ribbon->shadow = true;
  engine::ui::CreateText(ribbon->transform(), "Text", RectDef::Fill(), "IN USE", 44);

  // The info strip along the bottom of the card.
  engine::Image* info = engine::ui::CreatePanel(stage->transform(), "PlayerInfo",
                                                RectDef::At({0.5f, 0}, {460, 80}, {0, 24}), Rgb(10, 20, 45, 210), 30);
  engine::Text* infoText = engine::ui::CreateText(info->transform(), "PlayerInfoText", RectDef::Fill(8), "", 36);
  infoText->bestFit = true;
  selection->PlayerInfoObject = info->gameObject();
  selection->PlayerInfoText = infoText;
  auto* badges = panel->AddComponent<CardBadges>();
  badges->selection = selection;
  badges->lockBadge = lock->gameObject();
  badges->inUse = ribbon->gameObject();

  // The name under the card.
  engine::Text* name = engine::ui::CreateText(t, "PlayerName", RectDef::At({0.5f, 0.5f}, {800, 90}, {0, -275}), "",
                                              68);
  Orient(name->gameObject(), RectDef::At({0.5f, 0.5f}, {800, 90}, {0, -275}),
         RectDef::At({0.5f, 0.5f}, {900, 100}, {0, -150}));
  selection->PlayerName = name;

  // The arrows at the card's sides.
  const ButtonLook arrow = Sized(ButtonLook::Blue(), 80, 60);
  selection->PreviousPlayer =
      SelectionButton(t, "SelectPrevious", "<", arrow, RectDef::At({0.5f, 0.5f}, {130, 130}, {-380, 45}),
                      RectDef::At({0.5f, 0.5f}, {120, 120}, {-420, 250}), selection, &LMR_PlayerSelection::SelectPrevious);
  selection->NextPlayer =
      SelectionButton(t, "SelectNext", ">", arrow, RectDef::At({0.5f, 0.5f}, {130, 130}, {380, 45}),
                      RectDef::At({0.5f, 0.5f}, {120, 120}, {420, 250}), selection, &LMR_PlayerSelection::SelectNext);

  // Choosing and buying share the place under the name: one shows at a time.
  const RectDef actionLandscape = RectDef::At({0.5f, 0.5f}, {460, 130}, {0, -405});
  const RectDef actionPortrait = RectDef::At({0.5f, 0.5f}, {560, 150}, {0, -470});
  selection->ChoosePlayer = SelectionButton(t, "SelectPlayer", "SELECT", Sized(ButtonLook::Green(), 64),
                                            actionLandscape, actionPortrait, selection,
                                            &LMR_PlayerSelection::SelectPlayer)
                                ->gameObject();
  // PurchasePlayer takes the purchase type; the selection binds it at each refresh.
  engine::Button* buy = engine::ui::CreateButton(t, "PurchasePlayer", actionLandscape, "",
                                                 Sized(ButtonLook::Orange(), 64));
  Orient(buy->gameObject(), actionLandscape, actionPortrait);
  engine::Image* buyCoin =
      Shape(buy->transform(), "Coin", RectDef::At({0, 0.5f}, {90, 90}, {30, 0}), Color::White());
  buyCoin->sprite = art::IconSprite(art::Icon::Coin);
  engine::Text* price = engine::ui::CreateText(buy->transform(), "Price", RectDef::At({1, 0.5f}, {300, 110}, {-40, 0}),
                                               "", 64);
  price->alignment = engine::TextAnchor::MiddleRight;
  selection->PurchaseButton_Virtual = buy;
  selection->PurchaseAmount_Virtual = price;
  buy->gameObject()->SetActive(false);

  // The character badges: a column at the left of a wide screen, a row on a tall one.
  void (LMR_PlayerSelection::*ids[])() = {&LMR_PlayerSelection::ID1, &LMR_PlayerSelection::ID2,
                                          &LMR_PlayerSelection::ID3, &LMR_PlayerSelection::ID4,
                                          &LMR_PlayerSelection::ID5};
  for (int i = 0; i < 5; ++i) {
    ButtonLook look = Sized(ButtonLook::Blue(), 44, 45);
    look.top = kCharacters[i].uniform;
    look.bottom = Color{kCharacters[i].uniform.r * 0.7f, kCharacters[i].uniform.g * 0.7f,
                        kCharacters[i].uniform.b * 0.7f, 1};
    look.outline = Rgb(255, 255, 255);
    const std::string name = "ID" + std::to_string(i + 1);
    SelectionButton(t, name.c_str(), std::to_string(i + 1).c_str(), look,
                    RectDef::At({0, 0.5f}, {90, 90}, {80, 240 - 120 * float(i)}),
                    RectDef::At({0.5f, 0.5f}, {100, 100}, {-280 + 140 * float(i), -300}), selection, ids[i]);
  }
}

}  // namespace content::screens
