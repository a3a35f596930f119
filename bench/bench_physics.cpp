// One physics step of a busy level: 12 enemy boats afloat on the waves (buoyancy, a
// push along their heading), each with a gunman whose rag-doll is kinematic and
// animated, 30 bullets in flight at 150 m/s with continuous detection, and 20 static
// islands. The measured span is one fixed step: the components' OnPhysicsStep
// (buoyancy, push) and the physics world's step with its collision callbacks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "content/characters/Humanoid.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/WaterVolume.h"

namespace {

using namespace engine;

// Starts its clock after every other system's BeginFrame and stops it after the
// physics world's step (it is added after the world).
class StepClock final : public EngineSystem {
 public:
  double seconds = 0;
  void BeginFrame() override { start_ = std::chrono::steady_clock::now(); }
  void PhysicsStep(float) override {
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Pushes the boat along its heading, ahead and astern by turns, so a long run keeps
// the boats where the bullets cross.
class Push : public Component {
 protected:
  void OnPhysicsStep() override {
    float way = std::sin(float(Time::time) * 1.5f) > 0 ? 1.0f : -1.0f;
    GetComponent<Rigidbody>()->AddRelativeForce(kForward * (300.0f * way));
  }
};

// Sends its bullet back across the boats once it is far away or has hit something.
class Recycle : public Component {
 public:
  Vector3 from{0}, direction{1, 0, 0};

 protected:
  void OnUpdate() override {
    auto* rb = GetComponent<Rigidbody>();
    if (Distance(rb->position(), from) > 45.0f || glm::length(rb->velocity()) < 100.0f) {
      transform()->SetPositionAndRotation(from, QuaternionLookRotation(direction));
      rb->SetVelocity(direction * 150.0f);
    }
  }
};

void BuildLevel(bool boneColliders) {
  GameObject* water = GameObject::Create("Water");
  water->AddComponent<WaterVolume>();

  for (int i = 0; i < 20; ++i) {  // islands in two rows beside the lane
    GameObject* island = GameObject::Create("Island");
    island->transform()->SetPosition({i % 2 ? 45.0f : -45.0f, 0, -60.0f + 12.0f * float(i / 2)});
    island->AddComponent<BoxCollider>(Vector3(14, 8, 10));
  }

  for (int i = 0; i < 12; ++i) {
    GameObject* boat = GameObject::Create("Enemy Boat");
    boat->transform()->SetPositionAndRotation({-15.0f + 10.0f * float(i % 4), 0.2f, -20.0f + 12.0f * float(i / 4)},
                                              QuaternionAngleAxis(180, kUp));
    boat->AddComponent<BoxCollider>(Vector3(2.2f, 0.8f, 5.0f));
    boat->AddComponent<Rigidbody>(RigidbodyDef{.mass = 400, .drag = 0.6f, .angularDrag = 0.5f,
                                               .constraints = RigidbodyConstraints::FreezeRotationY});
    boat->AddComponent<Buoyancy>();
    boat->AddComponent<Push>();
    GameObject* gunman = content::BuildHumanoid({.name = "Gunman"});
    gunman->transform()->SetParent(boat->transform(), false);
    gunman->transform()->SetLocalPosition({0, 0.4f, 0.5f});
    if (boneColliders) {
      for (auto* c : gunman->GetComponentsInChildren<Collider>(true)) c->SetEnabled(true);
      gunman->GetComponent<Collider>()->SetEnabled(false);
    }
    gunman->GetComponent<Animator>()->SetBool(content::kParamShoot, i % 2 == 0);
  }

  for (int i = 0; i < 30; ++i) {
    GameObject* bullet = GameObject::Create("Bullet");
    float side = i % 2 ? 1.0f : -1.0f;
    // A third at hull height, the rest at the gunmen's.
    Vector3 from{-28.0f * side, i % 3 == 0 ? 0.3f : 1.0f + 0.05f * float(i % 7), -24.0f + 1.7f * float(i)};
    bullet->transform()->SetPosition(from - Vector3(side * 1.5f * float(i % 20), 0, 0));  // spread along the path
    bullet->AddComponent<SphereCollider>(0.05f);
    auto* rb = bullet->AddComponent<Rigidbody>(RigidbodyDef{.mass = 0.02f, .useGravity = false});
    rb->SetVelocity(Vector3(side * 150.0f, 0, 0));
    auto* r = bullet->AddComponent<Recycle>();
    r->from = from;
    r->direction = Vector3(side, 0, 0);
  }
}

void RunLevel(benchmark::State& state, bool boneColliders) {
  Log::SetEchoToStderr(false);
  Harness h(EngineDef{.realStepSeconds = 0.02});  // exactly one physics step a frame
  PhysicsWorld::Current();
  auto* clock = h.engine().AddSystem(std::make_unique<StepClock>());
  BuildLevel(boneColliders);
  h.RunSeconds(3);  // boats settle on the water, bullets spread out
  for (auto _ : state) {
    h.engine().RunFrame();
    state.SetIterationTime(clock->seconds);
  }
  state.counters["bodies"] = boneColliders ? 12 + 12 * 11 + 30 : 12 + 30;
}

void BM_PhysicsStepLevel(benchmark::State& state) { RunLevel(state, false); }
void BM_PhysicsStepLevelBoneCollidersOn(benchmark::State& state) { RunLevel(state, true); }

}  // namespace

// As in play: the gunmen's bone colliders are off while animated (only their own
// capsule, part of the boat's body, takes hits).
BENCHMARK(BM_PhysicsStepLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Worst case: every kinematic bone body in the world, following the animation.
BENCHMARK(BM_PhysicsStepLevelBoneCollidersOn)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
