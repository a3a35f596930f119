#include "game/gameplay/IslandSpawner.h"

#include "engine/core/Platform.h"

void IslandSpawner::OnStart() { Restart(); }

void IslandSpawner::Restart() {
  if (prefabs.empty() || spawnPointRight.empty() || spawnPointLeft.empty()) return;
  StartRoutine(Spawner());
}

engine::Routine IslandSpawner::Spawner() {
  int index = 0;
  while (true) {
    SpawnRight(index);
    SpawnLeft(index);
    index += 1;
    if (index >= int(spawnPointRight.size())) index = 0;
    co_await engine::Seconds(spawnTime);
  }
}

void IslandSpawner::SpawnRight(int index) { SpawnAt(spawnPointRight, index); }
void IslandSpawner::SpawnLeft(int index) { SpawnAt(spawnPointLeft, index); }

void IslandSpawner::SpawnAt(const std::vector<engine::Ref<engine::GameObject>>& points, int index) {
  // The lists are scene values: a left list shorter than the right one (or a point
  // destroyed since) skips that island instead of reading past the list.
  if (prefabs.empty() || index < 0 || index >= int(points.size())) return;
  engine::GameObject* point = points[std::size_t(index)].Get();
  if (!point) return;
  const engine::Template& tmpl = prefabs[std::size_t(engine::Random::Range(0, int(prefabs.size())))];
  engine::GameObject* island = engine::Instantiate(tmpl);  // where the template stands
  if (!island) return;
  engine::Transform* t = island->transform();
  engine::Vector3 at = point->transform()->position();
  engine::Vector3 p = t->position();
  t->SetPosition({at.x, p.y, at.z});
  t->SetLocalScale({0.1f, 0.1f, 0.1f});
  engine::Transform* spawnerParent = transform()->parent();
  engine::Transform* world = spawnerParent ? spawnerParent->parent() : nullptr;
  t->SetParent(world, true);
  engine::Destroy(island, destroyTime);
}
