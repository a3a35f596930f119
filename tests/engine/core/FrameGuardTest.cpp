// Calls that change what the engine walks, made from every hook the engine calls. Run
// under AddressSanitizer: a call that frees or moves what a walk holds shows up as a
// heap-use-after-free or overflow here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

// Routine is the one value with no override in Caller behind it; a coroutine started from OnStart
// acts for it.
enum class Hook {
  Create, Enable, Start, PhysicsStep, CollisionStay, Update, Routine, AnimationEvent, AnimatorIK, LateUpdate,
  Disable, Destroy
};
struct HookCase {
  Hook hook;
  const char* name;
};
constexpr HookCase kHooks[] = {
    {Hook::Create, "OnCreate"},         {Hook::Enable, "OnEnable"},
    {Hook::Start, "OnStart"},           {Hook::PhysicsStep, "OnPhysicsStep"},
    {Hook::CollisionStay, "OnCollisionStay"}, {Hook::Update, "OnUpdate"},
    {Hook::Routine, "a routine"},       {Hook::AnimationEvent, "OnAnimationEvent"},
    {Hook::AnimatorIK, "OnAnimatorIK"}, {Hook::LateUpdate, "OnLateUpdate"},
    {Hook::Disable, "OnDisable"},       {Hook::Destroy, "OnDestroy"},
};

// A system the actions add; it counts the frames it took part in.
struct AddedSystem : EngineSystem {
  int frames = 0;
  void BeginFrame() override { ++frames; }
};

class Caller;

// What a case saw; it outlives the components of the scene.
struct Seen {
  // A plain function pointer, so an action cannot capture anything and reports back through the
  // Seen it is handed.
  void (*act)(Caller&, Seen&) = nullptr;
  Hook hook = Hook::Create;
  // Stays true when the scene is built again, so the Caller of a reloaded scene does not repeat
  // the action.
  bool acted = false;
  int sceneHandleBefore = 0;
  bool destroyingAfter = false;
  long framesDuringAct = 0;
  // Tests false once the object is destroyed, and points to the new box after a reload.
  Ref<GameObject> caller;
};

// Does the case's action, once, from the case's hook.
class Caller : public Component {
 public:
  explicit Caller(Seen* seen) : seen_(seen) {}

 protected:
  void OnCreate() override { On(Hook::Create); }
  void OnEnable() override { On(Hook::Enable); }
  void OnStart() override {
    On(Hook::Start);
    // Started whichever hook is under test; the coroutine does nothing unless that hook is
    // Routine.
    StartRoutine(AfterAFrame(seen_));
  }
  void OnPhysicsStep() override { On(Hook::PhysicsStep); }
  void OnCollisionStay(const Collision&) override { On(Hook::CollisionStay); }
  void OnUpdate() override { On(Hook::Update); }
  void OnAnimationEvent(std::string_view) override { On(Hook::AnimationEvent); }
  void OnAnimatorIK(int) override { On(Hook::AnimatorIK); }
  void OnLateUpdate() override { On(Hook::LateUpdate); }
  void OnDisable() override { On(Hook::Disable); }
  void OnDestroy() override { On(Hook::Destroy); }

 private:
  // Every override comes through here, and only the first call from the chosen hook acts. The flag
  // is set before the action runs, so a hook that fires during the action returns at the guard
  // instead of acting again.
  void On(Hook hook) {
    if (hook != seen_->hook || seen_->acted) return;
    seen_->acted = true;
    seen_->sceneHandleBefore = SceneManager::GetActiveScene().handle;
    seen_->act(*this, *seen_);
  }
  // The routine's own state, not the component's: the action may destroy its owner.
  static Routine AfterAFrame(Seen* seen) {
    co_await NextFrame();
    // The object may have gone during the wait, so the Ref is tested before the component is
    // fetched through it.
    if (seen->hook == Hook::Routine && !seen->acted && seen->caller) {
      seen->acted = true;
      seen->sceneHandleBefore = SceneManager::GetActiveScene().handle;
      seen->act(*seen->caller->GetComponent<Caller>(), *seen);
    }
  }
  Seen* seen_;
};

std::shared_ptr<const AnimatorController> MarkingController() {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState({"Idle", nullptr, 1.0f, {{0.0f, "Mark"}}});
  return controller;
}

// The scene: a box with a body resting on the ground (collision-stay every step), an
// animator with an event at the start of its state, and the caller.
void BuildScene(Seen* seen) {
  GameObject* ground = GameObject::Create("Ground");
  // The ground is 1 high and centred at -0.5, so its top is at y = 0. The box is 1 high and
  // centred at 0.5, so its underside is also at 0 and the two touch from the start, with no fall
  // to wait for.
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>(Vector3(20, 1, 20));
  GameObject* box = GameObject::Create("Caller");
  box->transform()->SetPosition({0, 0.5f, 0});
  box->AddComponent<BoxCollider>(Vector3(1, 1, 1));
  box->AddComponent<Rigidbody>();
  box->AddComponent<Animator>(MarkingController());
  box->AddComponent<Caller>(seen);
  seen->caller = box;
}

// One call to try and its expected outcome: act runs inside the hook, check runs from the test
// after the later frames are done.
struct Action {
  const char* name;
  void (*act)(Caller&, Seen&);
  void (*check)(Harness&, const Seen&);
};

const Action kActions[] = {
    {"Engine::LoadSceneNow",
     [](Caller&, Seen&) { Engine::Current().LoadSceneNow(0); },
     [](Harness& h, const Seen& seen) {
       EXPECT_TRUE(h.log().Contains(LogLevel::Error, "Engine::LoadSceneNow cannot run inside"));
       EXPECT_TRUE(h.log().Contains(LogLevel::Error, "use SceneManager::LoadScene"));
       // A reload would change the handle even though the scene index is the same, so an equal
       // handle shows that nothing was loaded.
       EXPECT_EQ(SceneManager::GetActiveScene().handle, seen.sceneHandleBefore) << "refused: the scene stays";
     }},
    {"SceneManager::LoadScene",
     [](Caller&, Seen&) { SceneManager::LoadScene(0); },
     [](Harness& h, const Seen& seen) {
       EXPECT_FALSE(h.log().Contains(LogLevel::Error, ""));
       EXPECT_NE(SceneManager::GetActiveScene().handle, seen.sceneHandleBefore) << "loaded at the frame's end";
     }},
    {"DestroyImmediate",
     [](Caller& c, Seen& seen) {
       DestroyImmediate(c.gameObject());
       // Read straight after the call, while still inside the hook: the object can still be asked
       // and is already marked. That it is really gone is checked later, through the Ref.
       seen.destroyingAfter = c.gameObject()->IsDestroying();
     },
     [](Harness& h, const Seen& seen) {
       EXPECT_FALSE(h.log().Contains(LogLevel::Error, ""));
       EXPECT_TRUE(seen.destroyingAfter);
       EXPECT_FALSE(seen.caller);
     }},
    {"Engine::AddSystem",
     [](Caller&, Seen&) { Engine::Current().AddSystem(std::make_unique<AddedSystem>()); },
     [](Harness& h, const Seen&) {
       const AddedSystem* s = h.engine().GetSystem<AddedSystem>();
       ASSERT_NE(s, nullptr);
       // Only a lower bound, because the number of frames left depends on how early the hook
       // fires; the test steps three more even after the last ones.
       EXPECT_GE(s->frames, 1) << "joins the frames after it was added";
     }},
    {"Engine::RunFrame",
     [](Caller&, Seen& seen) {
       const long before = Time::frameCount;
       Engine::Current().RunFrame();
       // A nested frame would advance the counter, so a refused call leaves a difference of 0.
       seen.framesDuringAct = Time::frameCount - before;
     },
     [](Harness& h, const Seen& seen) {
       EXPECT_TRUE(h.log().Contains(LogLevel::Error, "Engine::RunFrame cannot run inside"));
       EXPECT_EQ(seen.framesDuringAct, 0);
     }},
};

}  // namespace

TEST(FrameGuard, ChangesFromEveryHookAreDeferredOrRefused) {
  // Five actions from twelve hooks make 60 cases, each with its own engine and scene.
  for (const Action& action : kActions) {
    for (const HookCase& hook : kHooks) {
      SCOPED_TRACE(std::string(action.name) + " from " + hook.name);
      // Declared before the harness so that it is destroyed after it: components hold a bare
      // pointer to it, and so does the scene builder, which runs again when the scene is reloaded.
      Seen seen{.act = action.act, .hook = hook.hook};
      Harness h(EngineDef{.realStepSeconds = 0.02});  // one physics step per frame
      SceneManager::Register("Guarded", [&seen] { BuildScene(&seen); });
      h.engine().LoadSceneNow(0);
      h.Step(5);
      // Nothing else in the scene disables or destroys the box, so these two hooks need a Destroy
      // from outside the frame and a step to carry it out.
      if (seen.caller && (hook.hook == Hook::Disable || hook.hook == Hook::Destroy)) {
        Destroy(seen.caller.Get());
        h.Step();
      }
      h.Step(3);
      // Stops before the check, whose expectations mean nothing if the action was never tried.
      ASSERT_TRUE(seen.acted) << "the hook never ran";
      action.check(h, seen);
    }
  }
}

TEST(FrameGuard, LoadSceneNowOutsideTheFrameStillLoadsAtOnce) {
  Harness h;
  int builds = 0;
  SceneManager::Register("Plain", [&builds] {
    ++builds;
    GameObject::Create("Thing");
  });
  h.engine().LoadSceneNow(0);
  h.Step();
  // Step has returned, so this call is outside the frame again. No step follows it, so a count of
  // 2 shows that the build ran within the call.
  h.engine().LoadSceneNow(0);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(h.engine().ObjectCount(), 1) << "the first scene's object went with it";
  EXPECT_FALSE(h.log().Contains(LogLevel::Error, ""));
}
