#pragma once
// The magazine display: one mark per bullet, in a column at the left of the screen;
// each shot empties the next mark from the top, a reload fills them all. Sits on a UI
// object; its marks become siblings of it.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

class BulletBar : public engine::Component {
 public:
  int numOfBullets = 0;                    // marks, equal to the magazine size
  engine::Ref<engine::GameObject> player;  // the object tagged "Player"
  // The mark; its first child shows a loaded bullet and starts active (scene).
  engine::Template bulletPrefab;
  std::vector<engine::Ref<engine::GameObject>> bulletInstance;  // the marks
  int bulletCount = 0;             // bullets spent since the last reload (marks emptied)
  engine::Vector3 pos{0, 0, 0};    // local position of the next mark to place

  // Removes the old marks and lays out one per bullet of the gunner's magazine.
  void Restart();
  // Creates numOfBullets marks from pos downwards, 40 apart.
  void Spawning();
  // One bullet spent: empties the next mark from the top.
  void BulletFill();
  void Kill() { BulletFill(); }
  // The magazine is full again: every mark shows a bullet.
  void Reload();
};
