// The menu scene: the panel switcher, the main menu (title art over a sea at dusk, one big
// PLAY button, the player selection and the coin store under it, the smaller buttons
// along the bottom and the social pages at the side), the player selection, the
// game-play panel with the level's world, the audio settings screen and the exit
// confirmation. Canvas units of a 1920 x 1080 landscape and a 1080 x 1920 portrait
// reference screen; every widget of the main menu has a placement for each.
//
// The main menu keeps two kinds of room free of its controls: a strip of kBannerStrip
// units along the top and the bottom, where the ad network's banner appears on the side
// the mediation settings name (a setting the backend may change after the menu is built),
// and the place of the house video ad's card (content/houseads: the right of a wide
// screen, the middle of a tall one, above the lower buttons). On a wide screen the title,
// PLAY and the two buttons under it therefore stand left of the centre.
#include "content/screens/MainMenuScene.h"

#include "content/gameplay/GameplayContent.h"
#include "content/lumora/GamePlayPanel.h"
#include "content/screens/PlayerSelection.h"
#include "content/screens/Sound.h"
#include "content/screens/Widgets.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/UiBuild.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/screens/LMR_MainMenu.h"
#include "game/screens/LMR_StoreManager.h"

namespace content::screens {

using engine::GameObject;
using engine::Rgb;
using engine::Transform;
using engine::Vector2;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

namespace {

// A 50-point banner's height in canvas units, with a small gap.
constexpr float kBannerStrip = 150;

// [SECTION] Widgets

// A main-menu button that calls `action` of the menu when clicked, placed by orientation.
engine::Button* MenuButton(Transform* parent, const char* name, const char* label, const ButtonLook& look,
                           const RectDef& landscape, const RectDef& portrait, LMR_MainMenu* menu,
                           void (LMR_MainMenu::*action)()) {
  engine::Button* button = engine::ui::CreateButton(parent, name, landscape, label, look);
  engine::ui::LayOutByOrientation(button->gameObject(), landscape, portrait);
  engine::Ref<LMR_MainMenu> target(menu);
  button->onClick.AddListener([target, action] {
    if (LMR_MainMenu* m = target.Get()) (m->*action)();
  });
  return button;
}

ButtonLook Grey() {
  return {Rgb(200, 210, 225), Rgb(130, 145, 170), Rgb(60, 70, 95), 5, 28, true, engine::Color::White(), 40,
          Rgb(40, 50, 70, 230)};
}

// A confirmation card on a dimmer that takes every pointer; returns the dimmer.
GameObject* CreateDialog(Transform* parent, const char* name, const char* title, const char* message,
                         GameObject** card) {
  engine::Image* dim = engine::ui::CreateModalPanel(parent, name);
  engine::Image* panel = engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, {820, 520}),
                                                 Rgb(30, 60, 110, 240));
  engine::ui::CreateText(panel->transform(), "Title", RectDef::At({0.5f, 1}, {760, 110}, {0, -80}), title, 72);
  engine::ui::CreateText(panel->transform(), "Message", RectDef::At({0.5f, 0.5f}, {720, 100}, {0, 30}), message, 44);
  *card = panel->gameObject();
  return dim->gameObject();
}

// [SECTION] Title art

// The centre line of the title, PLAY and the two buttons under it on a wide screen, left
// of the screen's centre so that the house video ad has the right side.
constexpr float kColumnX = -205;

// The sky at dusk, the sun on the horizon, the sea with its bands of swell, two islands
// and the gunner's boat: a picture of the game behind the menu, made of shapes.
void BuildBackdrop(Transform* parent) {
  engine::Image* sky = Shape(parent, "Sky", RectDef::Fill(), engine::Color::White());
  sky->gradient = true;
  sky->gradientTop = Rgb(40, 90, 170);
  sky->gradientBottom = Rgb(250, 170, 110);
  Shape(parent, "Sun", RectDef::At({0.72f, 0.36f}, {260, 260}), Rgb(255, 220, 140), 130);
  // The sea fills the lower third; anchors stretch it across any screen shape.
  RectDef seaRect{{0, 0}, {1, 0.36f}, {0.5f, 0}, {0, 0}, {0, 0}};
  engine::Image* sea = Shape(parent, "Sea", seaRect, engine::Color::White(), 0);
  sea->gradient = true;
  sea->gradientTop = Rgb(30, 120, 170);
  sea->gradientBottom = Rgb(10, 45, 95);
  for (int i = 0; i < 4; ++i) {
    float y = 0.30f - 0.075f * float(i);
    RectDef band{{0.08f + 0.05f * float(i % 2), y}, {0.92f - 0.04f * float(i), y}, {0.5f, 0.5f}, {0, 0}, {0, 10}};
    Shape(parent, "Swell", band, Rgb(255, 255, 255, 40), 5);
  }
  Shape(parent, "Island Left", RectDef::At({0.1f, 0.36f}, {420, 90}), Rgb(40, 110, 60), 45);
  Shape(parent, "Island Right", RectDef::At({0.9f, 0.36f}, {300, 70}), Rgb(55, 125, 70), 35);
  // Under the button row at the right on a wide screen (the social column and the player
  // selection take the left); under the social row on a tall one, where the button grid
  // covers the middle of the sea. A banner at the bottom covers it.
  const RectDef boatLandscape = RectDef::At({0.5f, 0}, {330, 70}, {600, 16});
  engine::Image* hull = Shape(parent, "Boat", boatLandscape, Rgb(150, 60, 40), 30);
  engine::ui::LayOutByOrientation(hull->gameObject(), boatLandscape, RectDef::At({0.5f, 0}, {330, 70}, {0, 30}));
  hull->shadow = true;
  Shape(hull->transform(), "Cabin", RectDef::At({0.5f, 1}, {120, 60}, {-40, 24}), Rgb(240, 240, 235), 12);
  Shape(hull->transform(), "Gun", RectDef::At({0.5f, 1}, {140, 14}, {90, 34}), Rgb(50, 50, 60), 7);
}

GameObject* BuildTitle(Transform* parent) {
  // Top-anchored rectangles are placed by their top edge, corner ones by their corner.
  const RectDef landscape = RectDef::At({0.5f, 1}, {920, 170}, {kColumnX, -140});
  const RectDef portrait = RectDef::At({0.5f, 1}, {940, 170}, {0, -290});
  GameObject* title = engine::ui::CreateObject(parent, "Title", landscape);
  engine::ui::LayOutByOrientation(title, landscape, portrait);
  // The name keeps to the part of the box above the ribbon.
  const RectDef nameRect{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 20}, {0, -40}};
  engine::Text* name = engine::ui::CreateText(title->transform(), "TitleText", nameRect, "BOAT SHOOTER", 150,
                                              Rgb(255, 230, 120));
  name->bestFit = true;
  name->outlineWidth = 12;
  name->outlineColor = Rgb(120, 40, 10);
  // Under the title's one line on a wide screen, under its second line on a narrow one.
  const RectDef ribbonLandscape = RectDef::At({0.5f, 0}, {560, 70}, {0, -20});
  engine::Image* ribbon =
      engine::ui::CreatePanel(title->transform(), "Ribbon", ribbonLandscape, Rgb(200, 50, 40), 35);
  engine::ui::LayOutByOrientation(ribbon->gameObject(), ribbonLandscape, RectDef::At({0.5f, 0}, {560, 70}, {0, -20}));
  ribbon->raycastTarget = false;
  engine::ui::CreateText(ribbon->transform(), "RibbonText", RectDef::Fill(), "Sink them all!", 42);
  return title;
}

// [SECTION] Main menu

void BuildMainMenu(GameObject* panel, LMR_MainMenu* menu) {
  Transform* t = panel->transform();
  BuildBackdrop(t);
  BuildTitle(t);
  MainMenu_UI& ui = menu->MainMenuUI;

  // The big buttons in the middle.
  MenuButton(t, "PlayGame", "PLAY", Sized(ButtonLook::Green(), 96),
             RectDef::At({0.5f, 0.5f}, {620, 190}, {kColumnX, 55}), RectDef::At({0.5f, 0.5f}, {680, 190}, {0, 360}),
             menu, &LMR_MainMenu::PlayGame);
  MenuButton(t, "PlayerSelection", "Gunners", Sized(ButtonLook::Blue(), 56),
             RectDef::At({0.5f, 0.5f}, {440, 140}, {kColumnX - 235, -130}),
             RectDef::At({0.5f, 0.5f}, {440, 130}, {-230, 195}), menu, &LMR_MainMenu::PlayerSelection);
  // The coin store's opening takes whether time stops: a role name.
  const RectDef storeLandscape = RectDef::At({0.5f, 0.5f}, {440, 140}, {kColumnX + 235, -130});
  engine::Button* store = engine::ui::CreateButton(t, "GameStoreButton", storeLandscape, "Coin Store",
                                                   Sized(ButtonLook::Orange(), 56));
  engine::ui::LayOutByOrientation(store->gameObject(), storeLandscape, RectDef::At({0.5f, 0.5f}, {440, 130}, {230, 195}));
  store->onClick.AddListener([] {
    // The menu's store button stops time while the store is open; without a store the press
    // says so, as the demo component does.
    if (LMR_StoreManager* store = LMR_StoreManager::Instance())
      store->OpenStore(true);
    else
      engine::Log::Warning("StoreManager Instace not found !");
  });
  ui.GameStore = store->gameObject();

  // The row along the bottom (a two-by-two grid on a portrait screen).
  struct Small {
    const char* name;
    const char* label;
    ButtonLook look;
    void (LMR_MainMenu::*action)();
  };
  const Small row[] = {
      {"OpenSettingsScreen", "Settings", Sized(ButtonLook::Blue(), 44), &LMR_MainMenu::OpenSettingsScreen},
      {"RateGame", "Rate Us", Sized(ButtonLook::Green(), 44), &LMR_MainMenu::RateGame},
      {"ShareGame", "Share", Sized(ButtonLook::Blue(), 44), &LMR_MainMenu::ShareGame},
      {"OpenMoreGames", "More Games", Sized(ButtonLook::Orange(), 44), &LMR_MainMenu::OpenMoreGames},
  };
  GameObject* small[4] = {};
  for (int i = 0; i < 4; ++i) {
    RectDef landscape = RectDef::At({0.5f, 0}, {340, 110}, {-555 + 370 * float(i), kBannerStrip});
    RectDef portrait = RectDef::At({0.5f, 0}, {460, 120}, {i % 2 ? 250.0f : -250.0f, i < 2 ? 430.0f : 290.0f});
    small[i] = MenuButton(t, row[i].name, row[i].label, row[i].look, landscape, portrait, menu, row[i].action)
                   ->gameObject();
  }
  ui.RateUs = small[1];
  ui.MoreGames = small[3];

  // The corners, under a banner at the top: leaving at the top right, privacy and the
  // progress reset at the top left (one under the other on a wide screen, side by side on
  // a tall one, where the title takes the width under them).
  MenuButton(t, "OpenExitScreen", "Exit", Sized(ButtonLook::Red(), 44), RectDef::At({1, 1}, {200, 100}, {-40, -150}),
             RectDef::At({1, 1}, {200, 100}, {-40, -160}), menu, &LMR_MainMenu::OpenExitScreen);
  MenuButton(t, "PrivacyDialogue", "Privacy", Grey(), RectDef::At({0, 1}, {240, 90}, {40, -150}),
             RectDef::At({0, 1}, {240, 90}, {40, -160}), menu, &LMR_MainMenu::PrivacyDialogue);
  ui.Reset = MenuButton(t, "ResetGame", "Reset", Grey(), RectDef::At({0, 1}, {240, 90}, {40, -255}),
                        RectDef::At({0, 1}, {240, 90}, {300, -160}), menu, &LMR_MainMenu::ResetGame)
                 ->gameObject();

  // The social pages: a column at the bottom left beside the button row, a row at the
  // bottom on a portrait screen; both above a banner at the bottom.
  struct Social {
    const char* name;
    const char* label;
    engine::Color top, bottom;
    void (LMR_MainMenu::*action)();
    engine::Ref<GameObject>* slot;
  };
  const Social social[] = {
      {"Facebook", "f", Rgb(90, 130, 230), Rgb(50, 80, 180), &LMR_MainMenu::Facebook, &ui.Facebook},
      {"Youtube", ">", Rgb(255, 90, 80), Rgb(200, 30, 30), &LMR_MainMenu::Youtube, &ui.Youtube},
      {"Instagram", "o", Rgb(240, 120, 200), Rgb(170, 60, 190), &LMR_MainMenu::Instagram, &ui.Instagram},
  };
  for (int i = 0; i < 3; ++i) {
    ButtonLook look = Sized(ButtonLook::Blue(), 60, 60);
    look.top = social[i].top;
    look.bottom = social[i].bottom;
    RectDef landscape = RectDef::At({0, 0}, {120, 120}, {40, kBannerStrip + 135 * float(2 - i)});
    RectDef portrait = RectDef::At({0.5f, 0}, {120, 120}, {-160 + 160 * float(i), kBannerStrip});
    *social[i].slot =
        MenuButton(t, social[i].name, social[i].label, look, landscape, portrait, menu, social[i].action)->gameObject();
  }
}

// The exit confirmation over the main menu.
GameObject* BuildExitScreen(Transform* parent, LMR_MainMenu* menu) {
  GameObject* card = nullptr;
  GameObject* screen = CreateDialog(parent, "ExitScreen", "Leaving so soon?", "Quit Boat Shooter?", &card);
  const RectDef yes = RectDef::At({0.5f, 0}, {300, 110}, {-175, 85});
  const RectDef no = RectDef::At({0.5f, 0}, {300, 110}, {175, 85});
  MenuButton(card->transform(), "ExitGame", "Quit", ButtonLook::Red(), yes, yes, menu, &LMR_MainMenu::ExitGame);
  MenuButton(card->transform(), "CloseExitScreen", "Stay", ButtonLook::Green(), no, no, menu,
             &LMR_MainMenu::CloseExitScreen);
  screen->SetActive(false);
  return screen;
}

}  // namespace

// [SECTION] The scene

void BuildMainMenuScene() {
  // The switcher first: it shows the main menu and hides the other panels before any
  // panel's component starts (a shown game-play panel would start a level).
  auto* ui = GameObject::Create("Interface Controller")->AddComponent<LMR_InterfaceController>();
  GameObject* canvas = engine::ui::CreateCanvas("Menu Canvas", 0);
  Transform* c = canvas->transform();

  GameObject* mainMenu = engine::ui::CreateObject(c, "MainMenu", RectDef::Fill());
  auto* menu = mainMenu->AddComponent<LMR_MainMenu>();
  menu->CurrentScene = Scenes::MainMenu;
  BuildMainMenu(mainMenu, menu);
  menu->ExitScreen = BuildExitScreen(c, menu);

  GameObject* selection = engine::ui::CreateObject(c, "PlayerSelection", RectDef::Fill());
  selection->SetActive(false);
  BuildPlayerSelectionPanel(selection);

  GameObject* gamePlay = nullptr;
  if (const engine::Template* panel = engine::Resources::LoadTemplate(kGamePlayPanelTemplate)) {
    gamePlay = engine::Instantiate(*panel, c);
    gameplay::BuildGameplay(gamePlay);
  } else {
    engine::Log::Warning("MainMenu scene: the game-play panel template is not registered; Play shows nothing");
  }

  // The audio settings screen last, over every panel: the main menu and the level's pause
  // dialog both open it.
  menu->SettingsScreen = BuildAudioSettingsScreen(canvas);
  if (gamePlay)
    if (auto* flow = gamePlay->GetComponent<LMR_GamePlay>()) flow->SettingsScreen = menu->SettingsScreen;

  ui->MainMenu = mainMenu;
  ui->PlayerSelection = selection;
  ui->GamePlay = gamePlay;
}

}  // namespace content::screens
