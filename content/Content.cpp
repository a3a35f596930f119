#include "content/Content.h"

#include "content/Scenes.h"
#include "content/enemies/Enemies.h"
#include "content/gameplay/GameplayContent.h"
#include "content/houseads/HouseAdTemplates.h"
#include "content/lumora/GamePlayPanel.h"
#include "content/screens/SplashScene.h"
#include "content/screens/FadeContent.h"
#include "game/mediation/ConsentDialogue.h"
#include "game/mediation/Quillon.h"
#include "sdks/analytics/Analytics.h"

namespace content {

// Each content folder adds its registration call here, templates before scenes.
void RegisterAll() {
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
