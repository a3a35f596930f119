#pragma once
// An enemy boat, the root of an enemy unit: it sets off across the water, turns to run
// alongside the player's boat in the player's direction of travel (heading 180°, world
// −z), and sets its push by its distance to the player's boat (a boat far ahead of the
// player falls back instead of racing on). The unit dies once, either when its gunman
// is shot (`destroy`, set by the gunman) or when the boat's health is shot away; then
// it stops, hides its aim targets from the aim assist, counts the kill and 100 points,
// and sinks.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace engine {
class Rigidbody;
}
class AI_Controller;

class AI_BoatController : public engine::Component {
 public:
  // [SECTION] Fields
  engine::Ref<engine::Rigidbody> rb;               // the boat's own body (set at start)
  float dist = 0;                                  // to the player's boat, refreshed every frame
  engine::Ref<engine::GameObject> playerBoat;      // unset: the object tagged "Player Boat"
  float boatHealth = 0;                            // hit points; 0 in the template means 100
  bool move = true;                                // pushed every physics step while true
  bool approachLeft = false;                       // came from the left (x ≤ 25), crossing to +x
  bool approachRight = false;                      // came from the right (x > 25), crossing to −x
  float speed = 300;                               // push in newtons, set from the distance
  bool destroy = false;                            // the gunman died; served at the next step
  bool health = false;                             // the boat's destruction has been handled
  bool rotate = false;                             // turning to the travel heading
  bool tempRotate = false;                         // the timer that ends the turn is still due
  engine::Ref<engine::GameObject> GamePlayRef;     // the spawner's object (set by the spawner)
  std::vector<engine::Ref<engine::GameObject>> targets;  // aim targets, tagged "Aim Target"

  // [SECTION] Operations
  void AI_Death();     // the gunman died
  void BoatDestroy();  // the boat's health is gone
  void RevertTags();   // the aim assist stops seeing the unit
  engine::Routine Rotation();    // after 1 s: start turning
  engine::Routine TempRotate();  // after 5 s of turning: hold the lane
  engine::Routine Destroying();  // sink after 3 s, gone 2 s later

  // [SECTION] Tuning shared by every unit
  static constexpr float kDefaultHealth = 100;
  static constexpr float kLaneLineX = 25;         // boats right of it cross towards −x
  static constexpr float kTravelHeading = 180;    // degrees about y: world −z

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnPhysicsStep() override;

 private:
  void Killed();
  AI_Controller* Gunman() const;
};
