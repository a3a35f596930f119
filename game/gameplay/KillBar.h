#pragma once
// One mark per enemy unit of the level, in a row at the top of the screen; each kill
// fills the next mark from the left. Sits on a UI object; its marks become siblings of
// it under the same parent.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/ui/Text.h"

class KillBar : public engine::Component {
 public:
  int numOfObject = 0;                       // marks, equal to the level's unit count
  engine::Ref<engine::GameObject> gamePlay;  // the object carrying GamePlay (scene)
  // The mark; its first child is the filled indicator, which starts inactive (scene).
  engine::Template killPrefab;
  std::vector<engine::Ref<engine::GameObject>> killInstance;  // the marks of this level
  int killCount = 0;                 // marks filled so far
  engine::Vector3 pos{0, 0, 0};      // local position of the next mark to place
  engine::Ref<engine::Text> leftText;  // optional (scene): how many units are left, "3 left"

  // Removes the old marks and lays out one per unit of the level (GamePlay.Restart).
  void Restart();
  // One more kill: fills the next mark.
  void KillFill();
  void Kill() { KillFill(); }
  // Creates numOfObject marks from pos on, 60 apart.
  void Spawning();

 private:
  void ShowLeft();
};
