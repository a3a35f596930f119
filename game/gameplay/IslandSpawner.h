#pragma once
// Scenery: keeps islands coming past on both sides of the player's boat. Each pair is
// placed at the next pair of spawn points (which travel with the boat), left in the
// world as the boat moves on, and removed after destroyTime. Lives on the scene object
// "IslandSpawner".
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"

class IslandSpawner : public engine::Component {
 public:
  float destroyTime = 10;  // seconds each island lives
  float spawnTime = 5;     // seconds between two pairs
  std::vector<engine::Template> prefabs;                          // island templates (scene)
  std::vector<engine::Ref<engine::GameObject>> spawnPointRight;   // used in list order (scene)
  std::vector<engine::Ref<engine::GameObject>> spawnPointLeft;    // same index as the right list (scene)

  // Starts one more Spawner routine when the three lists are set; stops none.
  void Restart();
  engine::Routine Spawner();
  void SpawnRight(int index);
  void SpawnLeft(int index);

 protected:
  void OnStart() override;

 private:
  void SpawnAt(const std::vector<engine::Ref<engine::GameObject>>& points, int index);
};
