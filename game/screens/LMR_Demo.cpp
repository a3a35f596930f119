/*
 * Passes test-button calls on to the game manager and the coin store; a store that does not exist
 * yields a warning instead of a call.
 */
#include "game/screens/LMR_Demo.h"

#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/screens/LMR_StoreManager.h"

void LMR_Demo::UpdateScore(std::int32_t Score) { GameManager::Instance().UpdateScore(Score); }

void LMR_Demo::GameWin() { GameManager::Instance().GameWin(); }

void LMR_Demo::GameLoose() { GameManager::Instance().GameLoose(); }

void LMR_Demo::OpenStore() {
  if (LMR_StoreManager* store = LMR_StoreManager::Instance())
    store->OpenStore(false);
  else
    engine::Log::Warning("StoreManager Instace not found !");
}
