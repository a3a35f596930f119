#include "game/gameplay/KillBar.h"

#include <algorithm>
#include <string>

#include "game/gameplay/GamePlay.h"

void KillBar::Restart() {
  for (const engine::Ref<engine::GameObject>& mark : killInstance)
    if (engine::GameObject* m = mark.Get()) engine::Destroy(m);
  killInstance.clear();
  killCount = 0;
  GamePlay* spawner = gamePlay ? gamePlay->GetComponent<GamePlay>() : nullptr;
  numOfObject = spawner ? spawner->NumOfAIUnit : 0;
  // The row starts at -25 per mark (not at half its width) and runs 60 apart.
  pos = {-25.0f * float(numOfObject), 700.0f, 0.0f};
  Spawning();
  ShowLeft();
}

void KillBar::Spawning() {
  engine::Transform* parent = transform()->parent();
  for (int i = 0; i < numOfObject; ++i) {
    engine::GameObject* mark = engine::Instantiate(killPrefab, parent);
    if (!mark) return;
    mark->SetActive(true);
    mark->transform()->SetLocalPosition(pos);
    mark->transform()->SetLocalScale({1, 1, 1});
    killInstance.push_back(mark);
    pos.x += 60.0f;
  }
}

void KillBar::KillFill() {
  // More kills than marks cannot happen in a level; a stray call fills nothing.
  if (killCount < 0 || killCount >= int(killInstance.size())) return;
  if (engine::GameObject* mark = killInstance[std::size_t(killCount)].Get())
    if (mark->transform()->childCount() > 0) mark->transform()->GetChild(0)->gameObject()->SetActive(true);
  killCount += 1;
  ShowLeft();
}

void KillBar::ShowLeft() {
  if (engine::Text* text = leftText.Get()) text->SetText(std::to_string(std::max(0, numOfObject - killCount)) + " left");
}
