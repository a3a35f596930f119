#include "content/Content.h"

#include "content/enemies/Enemies.h"
#include "content/gameplay/GameplayContent.h"
#include "content/lumora/GamePlayPanel.h"

namespace content {

// Each content folder adds its registration call here, templates before scenes.
void RegisterAll() {
  RegisterGamePlayPanel();
  enemies::Register();
  // Registers the "GamePlay" scene (build index 4): keep it after the scenes with lower indices.
  gameplay::Register();
}

}  // namespace content
