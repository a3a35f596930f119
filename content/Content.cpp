#include "content/Content.h"

#include "content/Scenes.h"
#include "content/enemies/Enemies.h"
#include "content/gameplay/GameplayContent.h"
#include "content/houseads/HouseAdTemplates.h"
#include "content/lumora/GamePlayPanel.h"
#include "content/screens/FadeContent.h"
#include "content/screens/PlayerSelectionArt.h"
#include "content/screens/Sound.h"
#include "content/screens/SplashScene.h"
#include "game/mediation/ConsentDialogue.h"
#include "game/mediation/Quillon.h"
#include "sdks/analytics/Analytics.h"

namespace content {

// Each content folder adds its registration call here, templates before scenes.
void RegisterAll() {
  // The synthesized sounds are made on the background sound thread in the order they are
  // asked for: the screens' (the splash's jingle plays first) before the fight's.
  screens::Clips();
  // The store's icons are painted in the background while the rest registers and the
  // splash runs; the menu's player selection waits for them if it comes first.
  screens::art::StartPaintingIcons();
  RegisterGamePlayPanel();
  enemies::Register();
  gameplay::Register();
  screens::RegisterSplashPictures();
  screens::RegisterFades();
  ConsentDialogue::RegisterTemplates();
  analytics::Analytics::RegisterTemplate();
  Quillon::RegisterWithFramework();
  houseads::RegisterTemplates();
  RegisterScenes();
}

}  // namespace content
