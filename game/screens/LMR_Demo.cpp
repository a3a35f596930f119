#include "game/screens/LMR_Demo.h"

#include "engine/core/Log.h"
#include "game/core/GameManager.h"

void LMR_Demo::UpdateScore(std::int32_t Score) { GameManager::Instance().UpdateScore(Score); }

void LMR_Demo::GameWin() { GameManager::Instance().GameWin(); }

void LMR_Demo::GameLoose() { GameManager::Instance().GameLoose(); }

void LMR_Demo::OpenStore() {
  // COIN STORE SLOT: LMR_StoreManager::Instance()->OpenStore(false) when the store lives.
  // The coin store is not part of this build yet, so there is never an instance.
  engine::Log::Warning("StoreManager Instace not found !");
}
