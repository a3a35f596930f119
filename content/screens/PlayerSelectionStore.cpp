// The coin store: its own canvas over every scene, a dimmer and a card with the
// balance, a row of item cards (icon, name, price tag) and the close button. Canvas
// units of the 1920 x 1080 landscape and 1080 x 1920 portrait reference screens.
#include <iterator>
#include <string>

#include "content/screens/PlayerSelection.h"
#include "content/screens/PlayerSelectionArt.h"
#include "content/screens/Widgets.h"
#include "engine/ui/UiBuild.h"
#include "game/screens/LMR_StoreManager.h"

namespace content::screens {

using engine::Color;
using engine::Rgb;
using engine::Transform;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

namespace {

// Over the game's screens, under the kit's dialogs (30000), which confirm its purchases.
constexpr int kStoreSortingOrder = 20000;

struct Item {
  const char* name;
  const char* description;
  const char* identifier;
  int price;
  art::Icon icon;
};

const Item kItems[] = {
    {"100 Bullets", "A hundred rounds for the deck gun", kBulletsItemIdentifier, 150, art::Icon::Bullets},
    {"Shield", "Soaks up the next hits on your boat", "shield", 100, art::Icon::Shield},
    {"Repair Kit", "Patches the hull between waves", "repair_kit", 200, art::Icon::Repair},
    {"Speed Boost", "Full throttle for one level", "speed_boost", 300, art::Icon::Boost},
};

// An item card: a button whose children "Icon", "Name" and "Price" the store fills.
engine::Button* ItemCard(Transform* parent, const Item& item, int index) {
  ButtonLook look = ButtonLook::Blue();
  look.top = Rgb(250, 250, 255);
  look.bottom = Rgb(200, 215, 235);
  look.outline = Rgb(90, 120, 170);
  const RectDef landscape = RectDef::At({0.5f, 0.5f}, {300, 380}, {-480 + 320 * float(index), -20});
  const RectDef portrait =
      RectDef::At({0.5f, 0.5f}, {360, 420}, {index % 2 ? 200.0f : -200.0f, index < 2 ? 170.0f : -290.0f});
  engine::Button* card = engine::ui::CreateButton(parent, std::string("Item:") + item.identifier, landscape, "", look);
  Orient(card->gameObject(), landscape, portrait);
  Transform* t = card->transform();
  Shape(t, "Icon", RectDef::At({0.5f, 1}, {170, 170}, {0, -30}), Color::White());
  engine::Text* name = engine::ui::CreateText(t, "Name", RectDef::At({0.5f, 0.5f}, {280, 70}, {0, -40}), "", 44,
                                              Rgb(30, 50, 90));
  name->outlineWidth = 0;
  name->bestFit = true;
  // The price tag: a gold pill with the coin and the amount.
  engine::Image* tag = engine::ui::CreatePanel(t, "PriceTag", RectDef::At({0.5f, 0}, {220, 80}, {0, 30}),
                                               Rgb(245, 170, 40), 40);
  tag->raycastTarget = false;
  Shape(tag->transform(), "Coin", RectDef::At({0, 0.5f}, {64, 64}, {10, 0}), Color::White())->sprite =
      art::IconSprite(art::Icon::Coin);
  // Named "Price" directly under the card, where the store looks for it.
  engine::Text* price = engine::ui::CreateText(t, "Price", RectDef::At({0.5f, 0}, {140, 80}, {30, 30}), "", 46);
  price->raycastTarget = false;
  return card;
}

}  // namespace

void AddStoreManager() {
  if (LMR_StoreManager::Instance()) return;  // the store of an earlier scene lives on
  engine::GameObject* root = engine::ui::CreateCanvas("Coin Store", kStoreSortingOrder);
  auto* store = root->AddComponent<LMR_StoreManager>();

  engine::Image* dim = engine::ui::CreateModalPanel(root->transform(), "StorePanel", Rgb(5, 10, 25, 190));
  const RectDef cardLandscape = RectDef::At({0.5f, 0.5f}, {1400, 680});
  const RectDef cardPortrait = RectDef::At({0.5f, 0.5f}, {960, 1400});
  engine::Image* card = engine::ui::CreatePanel(dim->transform(), "Card", cardLandscape, Color::White(), 48);
  card->gradient = true;
  card->gradientTop = Rgb(40, 110, 200);
  card->gradientBottom = Rgb(20, 50, 110);
  Orient(card->gameObject(), cardLandscape, cardPortrait);
  Transform* t = card->transform();
  engine::Text* title =
      engine::ui::CreateText(t, "Title", RectDef::At({0.5f, 1}, {700, 120}, {0, -30}), "Coin Store", 84,
                             Rgb(255, 230, 120));
  title->outlineWidth = 8;
  title->outlineColor = Rgb(120, 40, 10);

  engine::Image* pill = engine::ui::CreatePanel(t, "Balance", RectDef::At({0, 1}, {300, 90}, {40, -45}),
                                                Rgb(10, 20, 45, 200), 45);
  engine::Image* coin =
      engine::ui::CreateImage(pill->transform(), "Coin", RectDef::At({0, 0.5f}, {76, 76}, {10, 0}), Color::White());
  coin->sprite = art::IconSprite(art::Icon::Coin);
  engine::Text* coins = engine::ui::CreateText(pill->transform(), "Coins", RectDef::At({1, 0.5f}, {190, 80}, {-20, 0}),
                                               "0", 52, Rgb(255, 225, 110));
  coins->alignment = engine::TextAnchor::MiddleRight;
  Orient(pill->gameObject(), RectDef::At({0, 1}, {300, 90}, {40, -45}), RectDef::At({0.5f, 1}, {300, 90}, {0, -160}));

  engine::Button* close = engine::ui::CreateButton(t, "CloseStore", RectDef::At({1, 1}, {100, 100}, {-30, -30}), "X",
                                                   ButtonLook::Red());
  engine::Ref<LMR_StoreManager> target(store);
  close->onClick.AddListener([target] {
    if (target) target->CloseStore();
  });

  for (int i = 0; i < int(std::size(kItems)); ++i) {
    const Item& item = kItems[i];
    LMR_StoreManager::VirtualItem v;
    v.Name = item.name;
    v.Description = item.description;
    v.Identifier = item.identifier;
    v.Currency = CurrencyTypes::Coins;
    v.Price = item.price;
    v.Icon = art::IconSprite(item.icon);
    v.ItemButton = ItemCard(t, item, i);
    store->VirtualItems.push_back(std::move(v));
  }
  store->StorePanel = dim->gameObject();
  store->Coins = coins;
  dim->gameObject()->SetActive(false);
}

}  // namespace content::screens
