#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "tests/engine/core/Recorder.h"

using engine::GameObject;
using engine::Harness;
using engine::Time;
using test::Calls;
using test::Recorder;

namespace {

// Works on its own copy, so the caller's list stays whole. At the default 60 frames a second some
// frames run no physics step, which would make exact sequences depend on timing. Only the
// unlabelled and the "child." entries are dropped; a Recorder with another label needs its own
// line here.
Calls WithoutPhysics(Calls calls) {
  std::erase(calls, std::string("OnPhysicsStep"));
  std::erase(calls, std::string("child.OnPhysicsStep"));
  return calls;
}

// Records OnUpdate only, to count frames without noise.
class UpdateCounter : public engine::Component {
 public:
  int updates = 0;
  int physicsSteps = 0;

 protected:
  void OnUpdate() override { ++updates; }
  void OnPhysicsStep() override { ++physicsSteps; }
};

// Components that each override only some of the per-frame hooks.
class OnlyPhysics : public Recorder {
  using Recorder::Recorder;
  // Calling Component's version directly skips Recorder's, so nothing is recorded for these two
  // hooks and only the physics entry is left in each frame.
  void OnUpdate() override { Component::OnUpdate(); }
  void OnLateUpdate() override { Component::OnLateUpdate(); }
};
// Derives from Component rather than Recorder, so the physics and late update hooks are left
// unoverridden here instead of overridden and silent.
class OnlyUpdate : public engine::Component {
 public:
  explicit OnlyUpdate(Calls* calls) : calls_(calls) {}
  void OnUpdate() override { calls_->push_back("update.OnUpdate"); }

 private:
  Calls* calls_;
};
class OnlyLateUpdate : public engine::Component {
 public:
  explicit OnlyLateUpdate(Calls* calls) : calls_(calls) {}
  void OnLateUpdate() override { calls_->push_back("late.OnLateUpdate"); }

 private:
  Calls* calls_;
};
class NoFrameHooks : public engine::Component {};

}  // namespace

TEST(Lifecycle, HooksRunInTheWrittenFrameOrder) {
  Calls calls;
  Harness h(engine::EngineDef{.realStepSeconds = 0.02});  // one physics step per frame
  GameObject* o = GameObject::Create("A");
  o->AddComponent<Recorder>(&calls);
  // Adding a component to an active object runs these two inside AddComponent, before a frame has
  // run; OnStart waits for the first step.
  EXPECT_EQ(calls, (Calls{"OnCreate", "OnEnable"}));
  calls.clear();

  h.Step();
  EXPECT_EQ(calls, (Calls{"OnStart", "OnPhysicsStep", "OnUpdate", "OnLateUpdate"}));
  calls.clear();

  // Destroy only schedules the removal. The object still gets one full frame of hooks in the next
  // step, and OnDisable and OnDestroy come after its late update.
  engine::Destroy(o);
  EXPECT_TRUE(calls.empty()) << "destruction waits for the end of the frame";
  h.Step();
  EXPECT_EQ(calls, (Calls{"OnPhysicsStep", "OnUpdate", "OnLateUpdate", "OnDisable", "OnDestroy"}));
  calls.clear();
  h.Step();
  EXPECT_TRUE(calls.empty());
}

TEST(Lifecycle, EachPerFrameHookReachesTheComponentsThatUseItInCreationOrder) {
  // The driver passes over components that do not override a hook; the others keep
  // their places, frame after frame.
  Calls calls;
  Harness h(engine::EngineDef{.realStepSeconds = 0.02});  // one physics step per frame
  GameObject* o = GameObject::Create("A");
  o->AddComponent<OnlyLateUpdate>(&calls);
  o->AddComponent<NoFrameHooks>();
  o->AddComponent<OnlyUpdate>(&calls);
  o->AddComponent<OnlyPhysics>(&calls, "physics");  // its OnUpdate and OnLateUpdate defer to the defaults
  GameObject::Create("B")->AddComponent<Recorder>(&calls, "all");
  h.Step();
  calls.clear();
  const Calls frame{"physics.OnPhysicsStep", "all.OnPhysicsStep", "update.OnUpdate",
                    "all.OnUpdate",          "late.OnLateUpdate", "all.OnLateUpdate"};
  for (int i = 0; i < 3; ++i) {
    h.Step();
    EXPECT_EQ(calls, frame) << "frame " << i;
    calls.clear();
  }
  // Passed-over components leave no gap: one added later comes after the others, one
  // destroyed leaves, and a hook it did not use still reaches the rest.
  GameObject* c = GameObject::Create("C");
  c->AddComponent<Recorder>(&calls, "later");
  c->AddComponent<NoFrameHooks>();
  engine::Destroy(o->GetComponent<OnlyUpdate>());
  h.Step(2);
  calls.clear();
  h.Step();
  EXPECT_EQ(calls, (Calls{"physics.OnPhysicsStep", "all.OnPhysicsStep", "later.OnPhysicsStep", "all.OnUpdate",
                          "later.OnUpdate", "late.OnLateUpdate", "all.OnLateUpdate", "later.OnLateUpdate"}));
}

TEST(Lifecycle, DisableAndReEnable) {
  Calls calls;
  Harness h;
  GameObject* o = GameObject::Create("A");
  auto* r = o->AddComponent<Recorder>(&calls);
  h.Step();
  calls.clear();

  // One expected list covers both steps: the disabled step adds nothing after OnDisable, and the
  // enabled one adds the update pair.
  r->SetEnabled(false);
  h.Step();
  r->SetEnabled(true);
  h.Step();
  // No callbacks while disabled; OnEnable again, OnStart never twice.
  EXPECT_EQ(WithoutPhysics(calls), (Calls{"OnDisable", "OnEnable", "OnUpdate", "OnLateUpdate"}));
}

TEST(Lifecycle, InactiveParentHoldsBackCreationUntilActivated) {
  Calls calls;
  Harness h;
  GameObject* parent = GameObject::Create("Parent");
  // The order of setup matters. The child is active when created, so its component is added only
  // after it hangs under the inactive parent; added earlier, OnCreate would run at once.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Recorder>(&calls, "child");
  EXPECT_FALSE(child->activeInHierarchy());
  h.Step(2);
  EXPECT_TRUE(calls.empty()) << "components under an inactive parent get no callbacks";

  // The held-back OnCreate and OnEnable run inside SetActive itself, while OnStart still waits for
  // the next step.
  parent->SetActive(true);
  EXPECT_EQ(calls, (Calls{"child.OnCreate", "child.OnEnable"}));
  h.Step();
  EXPECT_EQ(WithoutPhysics(calls),
            (Calls{"child.OnCreate", "child.OnEnable", "child.OnStart", "child.OnUpdate", "child.OnLateUpdate"}));
  calls.clear();

  // The child's own active flag is not touched; it goes inactive through its parent, which is
  // enough for OnDisable and for Find to pass it over.
  parent->SetActive(false);
  EXPECT_EQ(calls, (Calls{"child.OnDisable"}));
  EXPECT_EQ(GameObject::Find("Child"), nullptr) << "Find sees active objects only";
}

TEST(Lifecycle, BuildScopeRunsHooksAfterTheBuilderSetFields) {
  Harness h;
  struct Configured : engine::Component {
    int speed = 0;
    // Starts at -1 to tell the failures apart: -1 means OnCreate did not run, 0 that it ran before
    // the builder set speed, 7 that it ran after.
    int seenAtCreate = -1;
    void OnCreate() override { seenAtCreate = speed; }
  };
  // Outside Instantiate, AddComponent on an active object runs OnCreate before it returns, too
  // early for the assignment that follows it. Instantiate holds the hooks back until the builder
  // is done.
  engine::Template tmpl{"Test/Configured", [] {
                          GameObject* o = GameObject::Create("Configured");
                          o->AddComponent<Configured>()->speed = 7;
                          return o;
                        }};
  GameObject* o = engine::Instantiate(tmpl, {1, 2, 3}, engine::QuaternionIdentity());
  EXPECT_EQ(o->GetComponent<Configured>()->seenAtCreate, 7);
  EXPECT_EQ(o->transform()->position(), engine::Vector3(1, 2, 3));
}

TEST(Lifecycle, RefReadsAbsentAfterEndOfFrameDestruction) {
  Harness h;
  GameObject* o = GameObject::Create("Doomed");
  auto* c = o->AddComponent<UpdateCounter>();
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(o->transform());
  engine::Ref<GameObject> ro = o;
  engine::Ref<UpdateCounter> rc = c;
  engine::Ref<GameObject> rchild = child;

  engine::Destroy(o);
  EXPECT_TRUE(ro) << "still there until the end of the frame";
  h.Step();
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rchild) << "children go with their parent";
  // Nothing else was created, so the count also shows that the child was removed and not merely
  // detached.
  EXPECT_EQ(h.engine().ObjectCount(), 0);
}

TEST(Lifecycle, DelayedDestroyWaitsInGameTime) {
  Harness h;  // 60 frames per second of real time
  GameObject* o = GameObject::Create("Later");
  engine::Ref<GameObject> r = o;
  engine::Destroy(o, 0.5f);
  // The two runs bracket the delay: 0.45 s is short of 0.5 s, and 0.55 s in total is past it.
  h.RunSeconds(0.45);
  EXPECT_TRUE(r);
  h.RunSeconds(0.1);
  EXPECT_FALSE(r);

  Time::timeScale = 0.5f;  // game time runs at half speed: 0.5 s takes 1 s
  GameObject* p = GameObject::Create("Slow");
  engine::Ref<GameObject> rp = p;
  engine::Destroy(p, 0.5f);
  // At half speed 0.9 real seconds are 0.45 game seconds, still short of 0.5; the next 0.2 bring
  // the total to 0.55.
  h.RunSeconds(0.9);
  EXPECT_TRUE(rp);
  h.RunSeconds(0.2);
  EXPECT_FALSE(rp);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
  Harness h;
  GameObject* o = GameObject::Create("Host");
  auto* c = o->AddComponent<UpdateCounter>();
  engine::Destroy(c);
  h.Step();
  EXPECT_EQ(o->GetComponent<UpdateCounter>(), nullptr);
  EXPECT_TRUE(o->IsAlive());
}

TEST(Lifecycle, ObjectsCreatedDuringUpdateStartNextFrame) {
  Calls calls;
  Harness h;
  struct Spawner : engine::Component {
    Calls* calls;
    explicit Spawner(Calls* c) : calls(c) {}
    // Keeps the spawner to one object; without it the second step would add another OnCreate and
    // OnEnable to the list.
    bool spawned = false;
    void OnUpdate() override {
      if (spawned) return;
      spawned = true;
      GameObject::Create("Spawned")->AddComponent<Recorder>(calls);
    }
  };
  GameObject::Create("Spawner")->AddComponent<Spawner>(&calls);
  h.Step();
  // Created mid-walk: created and enabled at once, no update or late update before its start.
  EXPECT_EQ(calls, (Calls{"OnCreate", "OnEnable"}));
  calls.clear();
  h.Step();
  EXPECT_EQ(WithoutPhysics(calls), (Calls{"OnStart", "OnUpdate", "OnLateUpdate"}));
}

TEST(Lifecycle, FixedStepsFollowScaledTimeWithACap) {
  struct Case {
    double realStep;
    float timeScale;
    int frames;
    // Physics steps counted over the given frames, after one uncounted first frame.
    int expectedSteps;
  };
  // Steps are 0.02 game seconds long, so 60 frames of 1/60 s give 1 / 0.02 = 50, and 0.1 game
  // seconds give 5. The last row would need 0.3 / 0.02 = 15 steps in one frame and gets 8.
  const Case cases[] = {
      {0.02, 1.0f, 50, 50},   // one step a frame
      {1.0 / 60, 1.0f, 60, 50},  // 1 s of game time: 50 steps
      {1.0 / 60, 0.01f, 600, 5},  // 10 real seconds at 0.01: 0.1 game s
      {1.0 / 60, 0.0f, 60, 0},   // stopped
      {0.3, 1.0f, 1, 8},         // a long frame runs at most the cap
  };
  for (const Case& c : cases) {
    Harness h(engine::EngineDef{.realStepSeconds = c.realStep});
    Time::timeScale = c.timeScale;
    auto* counter = GameObject::Create("C")->AddComponent<UpdateCounter>();
    h.Step();  // OnStart frame: its steps count too, hence the reset
    counter->physicsSteps = 0;
    h.Step(c.frames);
    EXPECT_EQ(counter->physicsSteps, c.expectedSteps) << "realStep " << c.realStep << " scale " << c.timeScale;
  }
}

TEST(Lifecycle, FindByNameTagAndType) {
  Harness h;
  GameObject* a = GameObject::Create("Boat");
  a->SetTag("Enemy");
  GameObject* b = GameObject::Create("Boat");
  b->SetTag("Enemy");
  GameObject::Create("Other")->SetTag("Player");
  b->AddComponent<UpdateCounter>();
  // Both boats match by name; the one created first is returned.
  EXPECT_EQ(GameObject::Find("Boat"), a);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, b}));
  EXPECT_EQ(engine::FindObjectOfType<UpdateCounter>(), b->GetComponent<UpdateCounter>());
  b->SetActive(false);
  EXPECT_EQ(engine::FindObjectOfType<UpdateCounter>(), nullptr);
  // Passing true includes inactive objects, which the plain call leaves out.
  EXPECT_NE(engine::FindObjectOfType<UpdateCounter>(true), nullptr);
}

// Tags are found through an index kept by SetTag and destruction; what it returns must be
// what a walk over the engine's objects in creation order gives.
TEST(Lifecycle, FindByTagFollowsRetaggingActivationAndDestruction) {
  Harness h;
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  GameObject* c = GameObject::Create("C");
  c->SetTag("Target");  // tagged out of creation order
  a->SetTag("Target");
  b->SetTag("Target");
  using List = std::vector<GameObject*>;
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Target"), (List{a, b, c})) << "creation order, not tagging order";
  EXPECT_EQ(GameObject::FindWithTag("Target"), a);

  // Leaves b with the tag of an object that was never tagged, while a keeps "Target" but is
  // inactive, so only c still matches.
  b->SetTag("Untagged");
  a->SetActive(false);
  std::vector<GameObject*> out{c, c, c};  // stale contents are replaced
  GameObject::FindGameObjectsWithTag("Target", out);
  EXPECT_EQ(out, (List{c}));
  EXPECT_EQ(GameObject::FindWithTag("Untagged"), b) << "untagged objects are found by a walk";
  a->SetActive(true);
  b->SetTag("Target");
  Destroy(c);
  h.Step();
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Target"), (List{a, b})) << "destroyed at the end of the frame";
  GameObject* d = GameObject::Create("D");
  d->SetTag("Target");
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Target"), (List{a, b, d}));
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Nobody").empty());
}

// An object of an engine that is no longer current is not found by tag.
TEST(Lifecycle, FindByTagSeesOnlyTheCurrentEngine) {
  // Held by pointer so that it can be destroyed before the second harness, against the usual order
  // of locals. Creating the second makes its engine the current one.
  auto first = std::make_unique<Harness>();
  GameObject::Create("Old")->SetTag("Target");
  Harness second;
  EXPECT_EQ(GameObject::FindWithTag("Target"), nullptr);
  GameObject* mine = GameObject::Create("New");
  mine->SetTag("Target");
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{mine}));
  first.reset();  // the older engine goes first, as it came first
  EXPECT_EQ(GameObject::FindWithTag("Target"), mine);
}

// Names are found through an index kept by construction, SetName and destruction; what it
// returns must be what a walk over the current engine's objects in creation order gives.
TEST(Lifecycle, FindByNameFollowsRenamingActivationDestructionAndTheCurrentEngine) {
  auto first = std::make_unique<Harness>();
  GameObject::Create("Boat");
  Harness second;
  EXPECT_EQ(GameObject::Find("Boat"), nullptr) << "another engine's object";
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("Boat");
  GameObject* c = GameObject::Create("C");
  c->SetName("Boat");  // renamed to the name of an older object
  EXPECT_EQ(GameObject::Find("Boat"), b);
  a->SetName("Boat");  // renamed to it by an object older than both
  EXPECT_EQ(GameObject::Find("Boat"), a) << "creation order, not naming order";
  EXPECT_EQ(GameObject::Find("A"), nullptr) << "the old name is left";
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("Boat"), b);
  b->SetName("Ship");
  EXPECT_EQ(GameObject::Find("Boat"), c);
  EXPECT_EQ(GameObject::Find("Ship"), b);
  Destroy(c);
  second.Step();
  EXPECT_EQ(GameObject::Find("Boat"), nullptr) << "destroyed at the end of the frame";
  a->SetActive(true);
  EXPECT_EQ(GameObject::Find("Boat"), a);
  first.reset();
  EXPECT_EQ(GameObject::Find("Boat"), a) << "the older engine's object went with it";
  EXPECT_EQ(GameObject::Find("Nobody"), nullptr);
}

// Components of a final class are found by their exact type in the engine's list of
// components; the result must be what the walk by object gives.
struct FinalMarker final : engine::Component {};

TEST(Lifecycle, FindObjectsOfAFinalClassInObjectOrderFollowingActivationAndDestruction) {
  Harness h;
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  auto* onB = b->AddComponent<FinalMarker>();  // added before the older object's
  auto* first = a->AddComponent<FinalMarker>();
  a->AddComponent<UpdateCounter>();
  auto* second = a->AddComponent<FinalMarker>();
  using List = std::vector<FinalMarker*>;
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(), (List{first, second, onB})) << "by object, then as added";
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(), first) << "the older object's first, not the first added";
  EXPECT_EQ(a->GetComponent<FinalMarker>(), first);
  EXPECT_EQ(a->GetComponents<FinalMarker>(), (List{first, second}));
  EXPECT_NE(a->GetComponent<UpdateCounter>(), nullptr) << "other classes are still found by a cast";
  b->SetActive(false);
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(), (List{first, second}));
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(true), (List{first, second, onB}));
  a->SetActive(false);
  b->SetActive(true);
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(), onB);
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(true), first);
  a->SetActive(true);
  Destroy(first);
  h.Step();
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(true), (List{second, onB}));
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(), second) << "a destroyed first gives way to the next";
  EXPECT_EQ(a->GetComponent<FinalMarker>(), second);
  Destroy(a);
  h.Step();
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(true), (List{onB}));
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(), onB);
  Destroy(onB);
  h.Step();
  EXPECT_EQ(engine::FindObjectOfType<FinalMarker>(true), nullptr);
}

// Releasing the destroyed takes them out of the engine's lists by their place; those
// lists must end up as a walk of what is left would make them: the first and the last,
// neighbours, components alone and whole objects, some destroyed in a later frame.
TEST(Lifecycle, ReleaseOfScatteredDestructionsLeavesTheRestInOrder) {
  Harness h;
  struct Unit {
    GameObject* object;
    FinalMarker* marker;
    UpdateCounter* counter;
  };
  std::vector<Unit> units;
  for (int i = 0; i < 40; ++i) {
    std::string name = "U";  // appended: GCC 12 warns falsely of an overlap in "U" + number
    name += std::to_string(i);
    GameObject* o = GameObject::Create(name);
    auto* counter = o->AddComponent<UpdateCounter>();
    o->AddComponent<NoFrameHooks>();  // leaves the hook lists: it is absent from what they release
    units.push_back({o, o->AddComponent<FinalMarker>(), counter});
  }
  h.Step();
  const int objectsBefore = h.engine().ObjectCount();
  const std::uint64_t freedBefore = engine::Object::FreedCount();
  // Markers of 0, 5 and 6 alone; objects 1, 2 (neighbours), 20 and 39 (the last) whole,
  // then in the next frame the counter of 7 and object 38.
  for (int i : {0, 5, 6}) engine::Destroy(units[size_t(i)].marker);
  for (int i : {39, 1, 20, 2}) engine::Destroy(units[size_t(i)].object);
  h.Step();
  engine::Destroy(units[7].counter);
  engine::Destroy(units[38].object);
  h.Step();
  std::vector<FinalMarker*> markers;
  std::vector<int> counts;
  for (int i = 0; i < 40; ++i) {
    if (i == 1 || i == 2 || i == 20 || i == 38 || i == 39) continue;
    if (i != 0 && i != 5 && i != 6) markers.push_back(units[size_t(i)].marker);
  }
  EXPECT_EQ(engine::FindObjectsOfType<FinalMarker>(true), markers);
  EXPECT_EQ(h.engine().ObjectCount(), objectsBefore - 5);
  // Five objects with their three components each, three markers and a counter were freed.
  EXPECT_EQ(engine::Object::FreedCount() - freedBefore, 5u * 4u + 4u);
  // The counters left keep counting, each once a frame.
  std::vector<int> before;
  for (int i : {0, 3, 5, 6, 8, 21, 37}) before.push_back(units[size_t(i)].counter->updates);
  h.Step();
  int k = 0;
  for (int i : {0, 3, 5, 6, 8, 21, 37}) EXPECT_EQ(units[size_t(i)].counter->updates, before[size_t(k++)] + 1) << i;
  EXPECT_EQ(units[7].object->GetComponent<UpdateCounter>(), nullptr);
}

TEST(Lifecycle, SystemAddedWhileSystemsRunJoinsAtTheNextHook) {
  struct Late : engine::EngineSystem {
    int frames = 0;
    void BeginFrame() override { ++frames; }
  };
  struct Adder : engine::EngineSystem {
    // Many additions force the system list to grow while it is being walked.
    void BeginFrame() override {
      // The new systems are owned by the engine, and each frame adds 64 more.
      for (int i = 0; i < 64; ++i) engine::Engine::Current().AddSystem(std::make_unique<Late>());
    }
  };
  Harness h;
  h.engine().AddSystem(std::make_unique<Adder>());
  h.Step();
  // It does not matter which of the 64 is returned, as they were added in the same walk. The
  // pointer stays good while the next step grows the list, because each system is its own heap
  // object.
  Late* late = h.engine().GetSystem<Late>();
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->frames, 0) << "added during the walk: not run in it";
  h.Step();
  EXPECT_EQ(late->frames, 1);
}
