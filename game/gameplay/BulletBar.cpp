/*
 * Shows the player's magazine as a column of marks, with bulletCount as the index of the next full
 * one. Restart has to come first: it reads the magazine size, resets the column's start and builds
 * the marks. After that BulletFill walks down the list one mark per shot and Reload rewinds it
 * without creating anything.
 */
#include "game/gameplay/BulletBar.h"

#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerController.h"

namespace {
void SetIndicator(const engine::Ref<engine::GameObject>& mark, bool shown) {
  engine::GameObject* m = mark.Get();
  if (m && m->transform()->childCount() > 0) m->transform()->GetChild(0)->gameObject()->SetActive(shown);
}
}  // namespace

void BulletBar::Restart() {
  for (const engine::Ref<engine::GameObject>& mark : bulletInstance)
    if (engine::GameObject* m = mark.Get()) engine::Destroy(m);
  bulletInstance.clear();
  bulletCount = 0;
  player = engine::GameObject::FindWithTag(names::kPlayer);
  PlayerController* gunner = player ? player->GetComponent<PlayerController>() : nullptr;
  numOfBullets = gunner ? gunner->bulletCount : 0;
  // Spawning moves pos as it goes, so a second restart without this reset would continue below the
  // old column. Three bullets land at y -40, -80 and -120.
  pos = {-480.0f, -40.0f, 0.0f};
  Spawning();
}

void BulletBar::Spawning() {
  engine::Transform* parent = transform()->parent();
  for (int i = 0; i < numOfBullets; ++i) {
    engine::GameObject* mark = engine::Instantiate(bulletPrefab, parent);
    // A failed copy leaves fewer marks than numOfBullets, which is why BulletFill checks the
    // list's size instead.
    if (!mark) return;
    mark->SetActive(true);
    mark->transform()->SetLocalPosition(pos);
    mark->transform()->SetLocalScale({1, 1, 1});
    bulletInstance.push_back(mark);
    pos.y -= 40.0f;
  }
}

void BulletBar::BulletFill() {
  // The gunner never fires more than a magazine between reloads; a stray call empties nothing.
  if (bulletCount < 0 || bulletCount >= int(bulletInstance.size())) return;
  SetIndicator(bulletInstance[std::size_t(bulletCount)], false);
  bulletCount += 1;
}

void BulletBar::Reload() {
  bulletCount = 0;
  for (const engine::Ref<engine::GameObject>& mark : bulletInstance) SetIndicator(mark, true);
}
