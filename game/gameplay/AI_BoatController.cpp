#include "game/gameplay/AI_BoatController.h"

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/Names.h"

using engine::RigidbodyConstraints;

namespace {

engine::Quaternion Heading(float degrees) { return engine::QuaternionFromEuler({0, degrees, 0}); }

// Distance bands of the push: a boat close to the player slows down, one at firing
// distance keeps up and may fire, one far off catches up. Between the bands (below 3,
// between 4 and 5) the push stays as it was.
struct SpeedBand {
  float minDist, maxDist;  // inclusive
  float speed;             // newtons
  bool allowsFire;
  bool catchesUp;          // only for a boat that is not ahead of the player
};
constexpr SpeedBand kSpeedBands[] = {
    {3, 4, 80, false, false},
    {5, 6, 200, true, false},
    {6, engine::Physics::kInfinity, 300, false, true},
};
// A boat far off but ahead of the player would run away for good with the catching-up
// push (it is faster than the player's boat), leaving a level that cannot be finished.
// It gets the close band's push instead, slower than the player's boat, so the player
// closes on it until the bands take over again.
constexpr float kFallBackSpeed = 80;
// The player's direction of travel (heading 180°): the player's boat is pushed along −z.
constexpr engine::Vector3 kTravelDirection{0, 0, -1};

constexpr int kDeathPoints = 100;
constexpr float kSinkDelay = 3;     // seconds from death until the buoyancy lets go
constexpr float kRemoveDelay = 2;   // seconds of sinking before the boat is removed
constexpr float kCrossSeconds = 1;  // crossing before the turn starts
constexpr float kTurnSeconds = 5;   // turning before the lane is held
constexpr float kTurnRate = 2;      // interpolation factor per second towards the heading
// Impulse of the boat's destruction: straight up, off-centre so it tumbles.
constexpr float kBlastMin = 100, kBlastMax = 180;  // newton-seconds
constexpr float kBlastOffset = 0.2f;               // metres off the centre in x and z

}  // namespace

// [SECTION] Start

void AI_BoatController::OnStart() {
  gameObject()->SetTag(names::kEnemyBoat);
  if (!playerBoat) playerBoat = engine::GameObject::FindWithTag(names::kPlayerBoat);
  if (boatHealth == 0) boatHealth = kDefaultHealth;
  destroy = health = rotate = tempRotate = false;
  rb = GetComponent<engine::Rigidbody>();
  if (rb) rb->SetConstraints(RigidbodyConstraints::FreezeRotationY);
  if (AI_Controller* gunman = Gunman()) gunman->shootPlayer = true;
  if (transform()->position().x > kLaneLineX) {
    approachRight = true;
    approachLeft = false;
    transform()->SetRotation(Heading(-90));
  } else {
    approachLeft = true;
    approachRight = false;
    transform()->SetRotation(Heading(90));
  }
  StartRoutine(Rotation());
}

engine::Routine AI_BoatController::Rotation() {
  co_await engine::Seconds(kCrossSeconds);
  rotate = true;
  tempRotate = true;
}

engine::Routine AI_BoatController::TempRotate() {
  co_await engine::Seconds(kTurnSeconds);
  if (rb) rb->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationY);
  rotate = false;
}

// [SECTION] Every frame

void AI_BoatController::OnUpdate() {
  if (engine::GameObject* target = playerBoat.Get()) {
    dist = engine::Distance(transform()->position(), target->transform()->position());
    for (const SpeedBand& band : kSpeedBands) {
      if (dist < band.minDist || dist > band.maxDist) continue;
      bool ahead = glm::dot(transform()->position() - target->transform()->position(), kTravelDirection) > 0;
      speed = band.catchesUp && ahead ? kFallBackSpeed : band.speed;
      if (band.allowsFire)
        if (AI_Controller* gunman = Gunman()) gunman->shootPlayer = true;
      break;
    }
  }
  if (rotate) {
    float t = engine::Clamp01(kTurnRate * engine::Time::deltaTime);
    static const engine::Quaternion kTravel = Heading(kTravelHeading);
    transform()->SetRotation(glm::slerp(transform()->rotation(), kTravel, t));
    if (tempRotate) {
      StartRoutine(TempRotate());
      tempRotate = false;
    }
  }
}

// [SECTION] Every physics step

void AI_BoatController::OnPhysicsStep() {
  if (move && rb) rb->AddRelativeForce(engine::kForward * speed);
  if (destroy) {
    destroy = false;
    AI_Death();
    return;
  }
  if (boatHealth <= 0 && !health) {
    health = true;
    BoatDestroy();
  }
}

// [SECTION] Death

void AI_BoatController::AI_Death() {
  move = false;
  RevertTags();
  StartRoutine(Destroying());
  Killed();
  // No more frame or physics-step work; the sinking routine goes on.
  SetEnabled(false);
}

void AI_BoatController::BoatDestroy() {
  if (AI_Controller* gunman = Gunman()) gunman->BoatDestroy();
  RevertTags();
  move = false;
  if (rb) {
    float magnitude = engine::Random::Range(kBlastMin, kBlastMax);
    float a = engine::Random::Range(-kBlastOffset, kBlastOffset);
    float b = engine::Random::Range(-kBlastOffset, kBlastOffset);
    engine::Vector3 p = transform()->position();
    rb->AddForceAtPosition({0, magnitude, 0}, {p.x + a, p.y, p.z + b}, engine::ForceMode::Impulse);
  }
  StartRoutine(Destroying());
  Killed();
  SetEnabled(false);
}

void AI_BoatController::RevertTags() {
  // The first target tells whether the unit is still seen by the aim assist.
  if (targets.empty() || !targets.front() || !targets.front()->CompareTag(names::kAimTarget)) return;
  for (const engine::Ref<engine::GameObject>& t : targets)
    if (engine::GameObject* o = t.Get()) o->SetTag("Untagged");
}

engine::Routine AI_BoatController::Destroying() {
  co_await engine::Seconds(kSinkDelay);
  if (auto* buoyancy = GetComponent<engine::Buoyancy>()) buoyancy->SetEnabled(false);
  engine::Destroy(gameObject(), kRemoveDelay);
}

void AI_BoatController::Killed() {
  if (engine::GameObject* gp = GamePlayRef.Get())
    if (GamePlay* gamePlay = gp->GetComponent<GamePlay>()) gamePlay->Killed();
  GameManager::Instance().UpdateScore(kDeathPoints);
}

AI_Controller* AI_BoatController::Gunman() const { return gameObject()->GetComponentInChildren<AI_Controller>(true); }
