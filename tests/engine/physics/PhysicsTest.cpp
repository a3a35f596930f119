#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

// One physics step per frame keeps step counts and frame counts the same.
EngineDef OneStepPerFrame() { return EngineDef{.realStepSeconds = 0.02}; }

// Writes the frame number and the other object's name of every collision-stay call.
class ContactLog : public Component {
 public:
  // Holds copies, so an entry stays valid after the contact ends or the other object goes.
  struct Entry {
    long frame;
    std::string other;
    Vector3 normal;
  };
  std::vector<Entry> entries;
  // Matches by name, so objects in one scene need distinct names for the count to mean anything.
  int CountWith(const std::string& other) const {
    int n = 0;
    for (const auto& e : entries) n += e.other == other;
    return n;
  }

 protected:
  // With one physics step per frame, the frame number also identifies the step that made the call.
  void OnCollisionStay(const Collision& c) override {
    entries.push_back({Time::frameCount, c.gameObject->name(), c.normal});
  }
};

// The box is static until the caller adds a Rigidbody, which many tests do to get a moving or
// kinematic box from the same helper.
GameObject* StaticBox(const char* name, Vector3 position, Vector3 size, int layer = 0) {
  GameObject* o = GameObject::Create(name);
  o->transform()->SetPosition(position);
  o->SetLayer(layer);
  o->AddComponent<BoxCollider>(size);
  return o;
}

Rigidbody* Bullet(Vector3 position, Vector3 direction, float speed) {
  GameObject* o = GameObject::Create("Bullet");
  o->transform()->SetPositionAndRotation(position, QuaternionLookRotation(direction));
  o->AddComponent<SphereCollider>(0.05f);
  // The mass must match the 0.02 in the impulse below: at 150 m/s the impulse is 3 N·s, and 3 /
  // 0.02 gives the speed back. Gravity is off so that the path stays a straight line.
  auto* rb = o->AddComponent<Rigidbody>(RigidbodyDef{.mass = 0.02f, .useGravity = false});
  // Launched as the weapons do: an impulse along the bullet's own forward axis.
  rb->AddRelativeForce(kForward * (0.02f * speed), ForceMode::Impulse);
  return rb;
}

}  // namespace

// [SECTION] Continuous collision detection

struct TunnelCase {
  // Shown in failure messages, since the test's own name carries just the number.
  const char* what;
  int kind;  // 0 static wall, 1 kinematic wall, 2 gunman capsule on a dynamic boat
};

class BulletTunnel : public ::testing::TestWithParam<TunnelCase> {};

TEST_P(BulletTunnel, FastBulletStopsAtThinTarget) {
  Harness h(OneStepPerFrame());
  GameObject* target = nullptr;
  switch (GetParam().kind) {
    case 0:
      target = StaticBox("Target", {0, 0, 10}, {2, 2, 0.04f});
      break;
    case 1:
      target = StaticBox("Target", {0, 0, 10}, {2, 2, 0.04f});
      target->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
      break;
    case 2: {
      // The boat's top is at y = -1.25, below the bullet's line. The capsule, 1.5 m above the
      // boat's centre, lands at world (0, 0, 10), right on that line, and belongs to the boat's
      // body because the boat is its parent.
      GameObject* boat = StaticBox("Boat", {0, -1.5f, 10}, {2, 0.5f, 4});
      boat->AddComponent<Rigidbody>(RigidbodyDef{.mass = 200, .useGravity = false});
      target = GameObject::Create("Target");
      target->transform()->SetParent(boat->transform());
      target->transform()->SetLocalPosition({0, 1.5f, 0});
      target->AddComponent<CapsuleCollider>(0.2f, 1.8f);
      break;
    }
  }
  auto* log = target->AddComponent<ContactLog>();
  Rigidbody* bullet = Bullet({0, 0, 0}, kForward, 150);
  auto* bulletLog = bullet->gameObject()->AddComponent<ContactLog>();

  h.Step(10);  // 3 m per step: the target is 3-4 steps away
  // A bullet that went through would be far beyond the target after ten steps; one that stopped or
  // bounced stays on the near side.
  EXPECT_LT(bullet->position().z, target->transform()->position().z) << GetParam().what;
  EXPECT_GT(bulletLog->CountWith("Target"), 0) << GetParam().what;
  EXPECT_GT(log->CountWith("Bullet"), 0) << GetParam().what;
  // The very first contact already names what was hit (a bullet that is spent on its
  // first contact sees no other), never the boat whose compound the target belongs to.
  ASSERT_FALSE(bulletLog->entries.empty()) << GetParam().what;
  EXPECT_EQ(bulletLog->entries.front().other, "Target") << GetParam().what;
  EXPECT_EQ(bulletLog->CountWith("Boat"), 0) << GetParam().what;
}

// The suffix is the kind because test names may hold no spaces, which the descriptions have. Each
// kind must therefore appear only once.
INSTANTIATE_TEST_SUITE_P(Physics, BulletTunnel,
                         ::testing::Values(TunnelCase{"static 4 cm wall", 0}, TunnelCase{"kinematic 4 cm wall", 1},
                                           TunnelCase{"gunman on a boat", 2}),
                         [](const auto& info) { return std::to_string(info.param.kind); });

// [SECTION] Ray casts

TEST(Raycast, HonoursTheLayerMaskAndReportsTheMaximumOnAMiss) {
  Harness h(OneStepPerFrame());
  StaticBox("Near", {0, 0, 5}, {1, 1, 1}, 8);
  GameObject* boat = StaticBox("Boat", {0, 0, 10}, {1, 1, 1}, 9);
  boat->AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  // SetParent without a second argument keeps the world position, so the cabin stays at z = 9 and
  // its front face at 8.5.
  GameObject* cabin = StaticBox("Cabin", {0, 0, 9}, {1, 1, 1}, 10);  // a compound child
  cabin->transform()->SetParent(boat->transform());

  struct Case {
    LayerMask mask;
    const char* object;  // null: a miss
    float distance;
  };
  // Distances are to the front faces, half a metre before each centre. With layer 9 alone the ray
  // passes the cabin and meets the boat at 9.5, so the mask applies to each collider, not to the
  // whole body.
  const Case cases[] = {
      {Physics::kAllLayers, "Near", 4.5f},
      {1u << 9 | 1u << 10, "Cabin", 8.5f},
      {1u << 9, "Boat", 9.5f},
      {1u << 11, nullptr, 100},
  };
  // The first pass shows that new colliders and parents count at once, without waiting for a step.
  for (int frame = 0; frame < 2; ++frame) {  // before the first step and after it
    for (const Case& c : cases) {
      RaycastHit hit;
      // The direction has length 2 on purpose: distances must still come out in world units, not
      // in multiples of the vector given.
      bool got = Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100, c.mask);
      ASSERT_EQ(got, c.object != nullptr) << c.mask;
      if (c.object) {
        EXPECT_EQ(hit.gameObject->name(), c.object);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
        // The cabin has no Rigidbody of its own and reports the boat's; the static box reports
        // none.
        EXPECT_EQ(hit.rigidbody != nullptr, std::string(c.object) != "Near");
      } else {
        // A miss still fills in the hit: the full range as the distance and the ray's end as the
        // point, so a caller can draw a shot that hit nothing.
        EXPECT_EQ(hit.distance, 100.0f);
        EXPECT_EQ(hit.point, Vector3(0, 0, 100));
        EXPECT_EQ(hit.gameObject, nullptr);
      }
    }
    h.Step();
  }
}

// Turned shapes of a compound body and a static: the hit's collider, distance and normal.
TEST(Raycast, MeetsTurnedBoxesSpheresAndCapsulesWhereTheyAre) {
  Harness h(OneStepPerFrame());
  GameObject* boat = StaticBox("Boat", {0, 0, 10}, {2, 1, 4});
  boat->transform()->SetEulerAngles({0, 90, 0});  // its length along world x
  boat->AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  GameObject* lookout = GameObject::Create("Lookout");
  lookout->SetLayer(5);
  lookout->transform()->SetParent(boat->transform(), false);
  lookout->transform()->SetLocalPosition({0, 0, 3});  // world (3, 0, 10)
  lookout->AddComponent<SphereCollider>(0.5f);
  GameObject* post = GameObject::Create("Post");
  post->transform()->SetPositionAndRotation({-5, 0, 10}, QuaternionFromEuler({0, 0, 90}));  // lying along x
  post->AddComponent<CapsuleCollider>(0.5f, 3.0f);

  struct Case {
    const char* what;
    Vector3 origin, direction;
    LayerMask mask;
    const char* object;  // null: a miss
    float distance;
    Vector3 normal;
  };
  const Case cases[] = {
      {"the hull's side", {0, 0, 0}, kForward, Physics::kAllLayers, "Boat", 9, {0, 0, -1}},
      {"the lookout", {3, 0, 0}, kForward, Physics::kAllLayers, "Lookout", 9.5f, {0, 0, -1}},
      {"the lookout, off centre", {3, 0.3f, 0}, kForward, Physics::kAllLayers, "Lookout", 9.6f, {0, 0.6f, -0.8f}},
      {"the lookout left out by the mask", {3, 0, 0}, kForward, ~(1u << 5), nullptr, 0, {}},
      {"out of the hull to the lookout", {0, 0, 10}, kRight, Physics::kAllLayers, "Lookout", 2.5f, {-1, 0, 0}},
      {"the post's side", {-5, 0, 0}, kForward, Physics::kAllLayers, "Post", 9.5f, {0, 0, -1}},
      {"the post's end", {-8, 0, 10}, kRight, Physics::kAllLayers, "Post", 1.5f, {-1, 0, 0}},
  };
  for (int frame = 0; frame < 2; ++frame) {
    for (const Case& c : cases) {
      RaycastHit hit;
      bool got = Physics::Raycast(c.origin, c.direction, hit, 50, c.mask);
      ASSERT_EQ(got, c.object != nullptr) << c.what;
      if (!c.object) continue;
      EXPECT_EQ(hit.gameObject->name(), c.object) << c.what;
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
      EXPECT_NEAR(glm::distance(hit.point, c.origin + c.direction * c.distance), 0.0f, 1e-4f) << c.what;
      EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.0f, 1e-5f) << c.what;
    }
    h.Step();
  }
}

TEST(Raycast, FollowsCollidersThatAreDisabledOrMoved) {
  Harness h(OneStepPerFrame());
  GameObject* wall = StaticBox("Wall", {0, 0, 5}, {1, 1, 1});
  auto* col = wall->GetComponent<BoxCollider>();
  GameObject* lift = StaticBox("Lift", {0, 0, 20}, {1, 1, 1});
  lift->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_EQ(hit.gameObject, wall);

  col->SetEnabled(false);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_EQ(hit.gameObject, lift) << "a disabled collider is out of the world at once";

  // Unlike enabling or disabling, a move is picked up by the step. The front face is then at 30 -
  // 0.5 = 29.5.
  lift->transform()->SetPosition({0, 0, 30});
  h.Step();
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_NEAR(hit.distance, 29.5f, 1e-3f) << "a kinematic body follows its object";

  // A collider takes part only when it is enabled and its object is active, so enabling it here
  // must not bring it back.
  wall->SetActive(false);
  col->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_EQ(hit.gameObject, lift) << "an inactive object's collider stays out";
  wall->SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, kForward, hit));
  EXPECT_EQ(hit.gameObject, wall);

  // The wall's face is at 4.5, just beyond this range of 4.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, kForward, hit, 4.0f));
  EXPECT_EQ(hit.distance, 4.0f);
}

// [SECTION] Collision-stay callbacks

TEST(CollisionStay, EveryStepWhileTouchingOnBothObjectsAndNotAfter) {
  Harness h(OneStepPerFrame());
  GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* groundLog = ground->AddComponent<ContactLog>();
  // The bottom starts 0.1 m above the ground's top at y = 0. That fall takes about 0.14 s, so 40
  // steps leave ample time to settle.
  GameObject* box = StaticBox("Box", {0, 0.6f, 0}, {1, 1, 1});
  auto* rb = box->AddComponent<Rigidbody>();
  auto* boxLog = box->AddComponent<ContactLog>();

  h.Step(40);  // lands and comes to rest
  ASSERT_FALSE(boxLog->entries.empty());
  boxLog->entries.clear();
  groundLog->entries.clear();
  // The next step advances the counter before the callbacks run, so its contacts carry this
  // number.
  const long first = Time::frameCount + 1;
  h.Step(50);
  // Exactly one call per step: a box resting on several corners is still a single contact, and a
  // body at rest must not fall silent.
  ASSERT_EQ(boxLog->entries.size(), 50u);
  ASSERT_EQ(groundLog->entries.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(boxLog->entries[size_t(i)].frame, first + i);
    EXPECT_EQ(boxLog->entries[size_t(i)].other, "Ground");
    EXPECT_EQ(groundLog->entries[size_t(i)].other, "Box");
  }
  // Normals point from the other object to the receiver.
  EXPECT_GT(boxLog->entries.back().normal.y, 0.99f);
  EXPECT_LT(groundLog->entries.back().normal.y, -0.99f);

  // Gravity goes off and the velocity is cleared so that the box hangs at its new height and
  // cannot fall back into contact during the check.
  rb->SetUseGravity(false);
  box->transform()->SetPosition({0, 3, 0});
  rb->SetVelocity(Vector3(0));
  h.Step();  // the step that separates them may still report the old pair
  boxLog->entries.clear();
  groundLog->entries.clear();
  h.Step(20);
  EXPECT_TRUE(boxLog->entries.empty());
  EXPECT_TRUE(groundLog->entries.empty());
}

// Components that do not override the callback are found out at their first contact, with
// their whole class; pairs nobody on either side hears are left out, and a hearer added
// later, on either side, hears the pair from the next step on.
class Quiet : public Component {};

TEST(CollisionStay, OnlyPairsWithAHearerAreDeliveredAsHearersComeAndGo) {
  Harness h(OneStepPerFrame());
  GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* box = StaticBox("Box", {0, 0.6f, 0}, {1, 1, 1});
  box->AddComponent<Rigidbody>();
  box->AddComponent<Quiet>();
  EXPECT_TRUE(box->MayHearCollisions());  // not known yet
  h.Step(40);
  EXPECT_FALSE(box->MayHearCollisions());
  EXPECT_FALSE(ground->MayHearCollisions());
  EXPECT_FALSE(GameObject::Create("Other")->AddComponent<Quiet>()->gameObject()->MayHearCollisions());

  auto* boxLog = box->AddComponent<ContactLog>();
  EXPECT_TRUE(box->MayHearCollisions());
  h.Step(5);
  EXPECT_EQ(boxLog->CountWith("Ground"), 5);
  Destroy(boxLog);
  h.Step(2);
  EXPECT_FALSE(box->MayHearCollisions());

  auto* groundLog = ground->AddComponent<ContactLog>();
  h.Step(5);
  EXPECT_EQ(groundLog->CountWith("Box"), 5);
}

// The body has no collider itself; its child supplies the shape. The foot's contacts reach both
// logs, while the ground sees the name of the child that touched it, not of the body.
TEST(CollisionStay, CompoundChildReportsItselfAndReachesItsBody) {
  Harness h(OneStepPerFrame());
  GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* body = GameObject::Create("Body");
  body->transform()->SetPosition({0, 1.0f, 0});
  body->AddComponent<Rigidbody>();
  auto* bodyLog = body->AddComponent<ContactLog>();
  GameObject* foot = StaticBox("Foot", {0, 0.4f, 0}, {1, 0.2f, 1});
  foot->transform()->SetParent(body->transform());
  auto* footLog = foot->AddComponent<ContactLog>();

  h.Step(60);
  EXPECT_GT(footLog->CountWith("Ground"), 0);
  // Equal counts mean that each call to the foot is passed on to the body once, neither dropped
  // nor doubled.
  EXPECT_EQ(bodyLog->CountWith("Ground"), footLog->CountWith("Ground"));
  EXPECT_GT(groundLog->CountWith("Foot"), 0);
  EXPECT_EQ(groundLog->CountWith("Body"), 0);
}

// Two compound bodies meet child by child: a table on feet stands on a compound slab
// and every foot reports the slab, the slab each foot; a compound of few children and
// one of many (a different way through the pairs) alike.
TEST(CollisionStay, CompoundBodiesMeetChildByChild) {
  for (int feet : {2, 6}) {
    SCOPED_TRACE(std::to_string(feet) + " feet");
    Harness h(OneStepPerFrame());
    GameObject* ground = GameObject::Create("Ground Body");
    ground->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    GameObject* slab = StaticBox("Slab", {0, -0.5f, 0}, {20, 1, 20});
    slab->transform()->SetParent(ground->transform());
    auto* slabLog = slab->AddComponent<ContactLog>();
    GameObject* table = GameObject::Create("Table");
    table->transform()->SetPosition({0, 1.2f, 0});
    table->AddComponent<Rigidbody>(RigidbodyDef{.mass = 10});
    std::vector<ContactLog*> footLogs;
    for (int i = 0; i < feet; ++i) {
      // Two bars, or posts in rows of two.
      float x = -1.0f + 2.0f * float(i % 2), z = feet == 2 ? 0.0f : -1.0f + float(i / 2);
      Vector3 size = feet == 2 ? Vector3(0.2f, 0.4f, 2) : Vector3(0.2f, 0.4f, 0.2f);
      GameObject* foot = StaticBox(("Foot " + std::to_string(i)).c_str(), {x, 1.0f, z}, size);
      foot->transform()->SetParent(table->transform());
      footLogs.push_back(foot->AddComponent<ContactLog>());
    }
    h.Step(80);
    EXPECT_NEAR(table->transform()->position().y, 0.4f, 0.05f) << "it stands on its feet";
    for (int i = 0; i < feet; ++i) {
      EXPECT_GT(footLogs[size_t(i)]->CountWith("Slab"), 0) << i;
      EXPECT_GT(slabLog->CountWith("Foot " + std::to_string(i)), 0) << i;
    }
    EXPECT_EQ(slabLog->CountWith("Table"), 0);
  }
}

TEST(CollisionStay, IgnoredLayersPassThroughEachOther) {
  Harness h(OneStepPerFrame());
  StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, 4);
  GameObject* box = StaticBox("Box", {0, 1, 0}, {1, 1, 1}, 5);
  box->AddComponent<Rigidbody>();
  Physics::IgnoreLayerCollision(4, 5);
  // Set as (4, 5) and read as (5, 4): the order of the layers does not matter.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(5, 4));
  h.Step(60);
  // 1.2 s of free fall is about 7 m, so a box that is not held ends far below -2.
  EXPECT_LT(box->transform()->position().y, -2.0f);

  // Both switches are made with the boxes already in the scene, so the setting must reach existing
  // colliders too. The box then rests at half its edge, 0.5.
  Physics::IgnoreLayerCollision(4, 5, false);
  box->transform()->SetPosition({0, 1, 0});
  box->GetComponent<Rigidbody>()->SetVelocity(Vector3(0));
  h.Step(60);
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.05f);
}

// A rag-doll's bones wait out of the world (kinematic, colliders off); the layer they
// collide by is the one their objects have when they come in, and a body in the world
// follows a change of its layer.
TEST(CollisionStay, BodiesCollideByTheLayerTheyHaveNow) {
  Harness h(OneStepPerFrame());
  StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, 4);
  Physics::IgnoreLayerCollision(4, 5);
  GameObject* bone = StaticBox("Bone", {0, 1, 0}, {1, 1, 1});
  auto* rb = bone->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  bone->GetComponent<BoxCollider>()->SetEnabled(false);
  GameObject* box = StaticBox("Box", {5, 1, 0}, {1, 1, 1});
  box->AddComponent<Rigidbody>();
  h.Step(5);
  bone->SetLayer(5);
  box->SetLayer(5);
  h.Step();
  rb->SetIsKinematic(false);
  bone->GetComponent<BoxCollider>()->SetEnabled(true);
  h.Step(60);
  EXPECT_LT(bone->transform()->position().y, -2.0f);
  EXPECT_LT(box->transform()->position().y, -2.0f);
}

// A compound body's colliders meet others by their own layers: a boat's mast on a layer
// that ignores the ground's hangs through it while the hull rests on it, a shot on a layer
// that hits masts still hits it, and the mast brought to the ground's layer meets it again.
// The ground is a single static box or a compound body of its own.
TEST(CollisionStay, CompoundChildrenCollideByTheirOwnLayers) {
  for (bool compoundGround : {false, true}) {
    SCOPED_TRACE(compoundGround ? "compound ground" : "static ground");
    Harness h(OneStepPerFrame());
    constexpr int kGround = 5, kMast = 6, kShot = 7;
    Physics::IgnoreLayerCollision(kMast, kGround);
    if (compoundGround) {
      GameObject* ground = GameObject::Create("Ground Body");
      ground->SetLayer(kGround);
      ground->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
      GameObject* slab = StaticBox("Ground", {0, -2, 0}, {20, 4, 20}, kGround);
      slab->transform()->SetParent(ground->transform());
    } else {
      StaticBox("Ground", {0, -2, 0}, {20, 4, 20}, kGround);
    }
    GameObject* boat = GameObject::Create("Boat");
    boat->SetLayer(kGround);
    boat->transform()->SetPosition({0, 0.6f, 0});
    boat->AddComponent<Rigidbody>(RigidbodyDef{.mass = 10});
    GameObject* hull = StaticBox("Hull", {0, 0.6f, 0}, {2, 1, 2}, kGround);
    hull->transform()->SetParent(boat->transform());
    auto* hullLog = hull->AddComponent<ContactLog>();
    GameObject* mast = GameObject::Create("Mast");
    mast->SetLayer(kMast);
    mast->transform()->SetParent(boat->transform());
    mast->transform()->SetLocalPosition({0, -1.5f, 0});
    mast->AddComponent<CapsuleCollider>(0.2f, 1.6f);
    auto* mastLog = mast->AddComponent<ContactLog>();

    h.Step(60);
    EXPECT_NEAR(boat->transform()->position().y, 0.5f, 0.05f) << "the hull rests on the ground";
    EXPECT_GT(hullLog->CountWith("Ground"), 0);
    EXPECT_EQ(mastLog->CountWith("Ground"), 0);

    Physics::IgnoreLayerCollision(kShot, kGround);
    Rigidbody* shot = Bullet({-3, -1.5f, 0}, kRight, 60);
    shot->gameObject()->SetLayer(kShot);
    auto* shotLog = shot->gameObject()->AddComponent<ContactLog>();
    h.Step(10);
    EXPECT_GT(shotLog->CountWith("Mast"), 0) << "the shot hits the mast";
    EXPECT_GT(mastLog->CountWith("Bullet"), 0);
    EXPECT_LT(shot->position().x, 0.0f);
    Destroy(shot->gameObject());

    mast->SetLayer(kGround);  // the mast meets the ground again and is pushed up out of it
    h.Step(60);
    EXPECT_GT(mastLog->CountWith("Ground"), 0);
    EXPECT_GT(boat->transform()->position().y, 1.0f);
  }
}

// [SECTION] Bodies, forces and constraints

TEST(Rigidbody, FrozenAxesStayFrozenUnderForces) {
  // The two vectors repeat the constraint flags as numbers so that the loops can check axis by
  // axis; they must be kept in step with the flags.
  struct Case {
    RigidbodyConstraints constraints;
    Vector3 frozenPosition;  // 1 where the coordinate must not change
    Vector3 frozenRotation;  // 1 where the angular velocity must stay 0
  };
  using C = RigidbodyConstraints;
  const Case cases[] = {
      {C::FreezePositionX | C::FreezeRotationY, {1, 0, 0}, {0, 1, 0}},
      {C::FreezePositionY | C::FreezeRotationX | C::FreezeRotationZ, {0, 1, 0}, {1, 0, 1}},
      {C::FreezeAll, {1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so no body or speed carries over from the one before.
    Harness h(OneStepPerFrame());
    GameObject* o = StaticBox("Body", {1, 2, 3}, {1, 0.5f, 2});
    auto* rb = o->AddComponent<Rigidbody>(RigidbodyDef{.mass = 2, .constraints = c.constraints});
    Vector3 start = o->transform()->position();
    for (int i = 0; i < 50; ++i) {
      rb->AddForce({30, 30, 30});
      rb->AddTorque({5, 5, 5});
      // The offset gives a turning impulse of (-1.5, -1.5, 1.5), so this call alone pushes on all
      // three rotation axes.
      rb->AddForceAtPosition({0, 3, 3}, rb->position() + Vector3(0.5f, 0.2f, 0.7f), ForceMode::Impulse);
      h.Step();
      Vector3 p = o->transform()->position();
      Vector3 w = rb->angularVelocity();
      for (int a = 0; a < 3; ++a) {
        if (c.frozenPosition[a] == 1) {
          // Compared exactly, because a frozen axis may not drift even by rounding.
          EXPECT_EQ(p[a], start[a]) << "axis " << a << " step " << i;
        }
        if (c.frozenRotation[a] == 1) {
          EXPECT_EQ(w[a], 0.0f) << "axis " << a << " step " << i;
        }
      }
    }
    Vector3 moved = glm::abs(o->transform()->position() - start);
    Vector3 turn = glm::abs(rb->angularVelocity());
    // The free axes must really move, or a body that was stuck altogether would pass the checks
    // above.
    for (int a = 0; a < 3; ++a) {
      if (c.frozenPosition[a] == 0) {
        EXPECT_GT(moved[a], 1.0f) << "free axis " << a;
      }
      if (c.frozenRotation[a] == 0) {
        EXPECT_GT(turn[a], 0.1f) << "free turn " << a;
      }
    }
  }
}

// Drag takes drag × dt of the velocity off each step (of the turn, the angular drag), and
// the body moves by the slowed velocity, with and without continuous detection.
TEST(Rigidbody, DragSlowsTheBodyEachStepAndItMovesByWhatIsLeft) {
  for (CollisionDetectionMode mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
    Harness h(OneStepPerFrame());
    GameObject* o = GameObject::Create("Puck");
    o->AddComponent<SphereCollider>(0.2f);
    auto* rb = o->AddComponent<Rigidbody>(
        RigidbodyDef{.drag = 0.5f, .angularDrag = 1, .useGravity = false, .collisionDetection = mode});
    rb->SetVelocity({10, 0, 0});
    rb->SetAngularVelocity({0, 4, 0});
    float speed = 10, turn = 4, x = 0;
    for (int i = 0; i < 50; ++i) {
      h.Step();
      speed /= 1 + 0.5f * 0.02f;
      turn /= 1 + 1 * 0.02f;
      x += speed * 0.02f;
    }
    const char* what = mode == CollisionDetectionMode::Discrete ? "discrete" : "continuous";
    EXPECT_NEAR(rb->velocity().x, speed, 1e-3f) << what;
    EXPECT_NEAR(rb->angularVelocity().y, turn, 1e-3f) << what;
    EXPECT_NEAR(o->transform()->position().x, x, 1e-3f) << what;
  }
}

TEST(Rigidbody, ImpulseOffCentreSpinsAndCentralImpulseDoesNot) {
  Harness h(OneStepPerFrame());
  auto make = [](const char* name, float x) {
    // The two boxes are 10 m apart so that they never touch.
    GameObject* o = StaticBox(name, {x, 0, 0}, {1, 1, 1});
    return o->AddComponent<Rigidbody>(RigidbodyDef{.mass = 2, .angularDrag = 0, .useGravity = false});
  };
  Rigidbody* spun = make("Spun", 0);
  Rigidbody* pushed = make("Pushed", 10);
  spun->AddForceAtPosition({0, 0, 4}, spun->position() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
  pushed->AddForce({0, 0, 4}, ForceMode::Impulse);
  h.Step();
  // 4 N·s on 2 kg gives 2 m/s for both: where the impulse is applied affects the spin, not the
  // speed of the centre.
  for (Rigidbody* rb : {spun, pushed}) EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-4f);
  // r × J = (0.5, 0, 0) × (0, 0, 4) = (0, -2, 0); box inertia m(1+1)/12 = 1/3: ω = -6 about y.
  EXPECT_NEAR(spun->angularVelocity().y, -6.0f, 1e-3f);
  EXPECT_NEAR(glm::length(pushed->angularVelocity()), 0.0f, 1e-6f);
  Quaternion before = spun->rotation();
  h.Step(10);
  // Ten steps at 6 rad/s turn 1.2 rad, and the cosine of half that is about 0.83. A body with spin
  // but no change of pose would stay at 1.
  EXPECT_LT(std::abs(glm::dot(before, spun->rotation())), 0.9f) << "the spinning body turns";
}

// Ownership and shapes follow the hierarchy and the scale at the next step, even when
// nothing moves: a collider put under a body joins it, one taken out turns static again,
// and a body's scaled object gets a scaled collider.
TEST(Rigidbody, CollidersFollowReparentingAndScaleAtTheNextStep) {
  Harness h(OneStepPerFrame());
  GameObject* plate = StaticBox("Plate", {0, 0, 0}, {1, 1, 1});
  GameObject* carrier = GameObject::Create("Carrier");
  carrier->transform()->SetPosition({5, 0, 0});
  auto* rb = carrier->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  GameObject* ball = StaticBox("Ball", {0, 0, 20}, {1, 1, 1});
  auto* ballBody = ball->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  h.Step();
  // The return value is ignored because a miss leaves the pointers in the hit null, which the
  // checks read directly. The range of 10 keeps rays near z = -5 from reaching the ball at z = 20.
  auto hitAt = [](Vector3 from) {
    RaycastHit hit;
    Physics::Raycast(from, {0, 0, 1}, hit, 10);
    return hit;
  };
  EXPECT_EQ(hitAt({0, 0, -5}).rigidbody, nullptr);

  // Keeping the world pose makes the plate's local position (-5, 0, 0). Nothing moves, so the
  // change of parent alone has to trigger the new ownership.
  plate->transform()->SetParent(carrier->transform(), true);  // stays where it is
  h.Step();
  EXPECT_EQ(hitAt({0, 0, -5}).rigidbody, rb) << "under the body without moving";
  // The carrier goes from x = 5 to 15 and takes the plate from 0 to 10, where the next rays look
  // for it.
  carrier->transform()->SetPosition({15, 0, 0});
  h.Step();
  EXPECT_EQ(hitAt({0, 0, -5}).collider, nullptr);
  EXPECT_EQ(hitAt({10, 0, -5}).rigidbody, rb) << "and carried by it";

  plate->transform()->SetParent(nullptr, true);
  h.Step();
  RaycastHit free = hitAt({10, 0, -5});
  EXPECT_EQ(free.gameObject, plate);
  EXPECT_EQ(free.rigidbody, nullptr) << "static again";

  EXPECT_NEAR(hitAt({0, 0, 15}).distance, 4.5f, 0.05f);
  // The half size grows from 0.5 to 1.5, so the front face moves from 19.5 to 18.5 and the ray
  // from 15 measures 3.5.
  ball->transform()->SetLocalScale({3, 3, 3});
  h.Step();
  RaycastHit scaled = hitAt({0, 0, 15});
  EXPECT_EQ(scaled.rigidbody, ballBody);
  EXPECT_NEAR(scaled.distance, 3.5f, 0.05f) << "the body's own collider grew with its object";
}

TEST(Rigidbody, KinematicSwitchAtRunTime) {
  Harness h(OneStepPerFrame());
  GameObject* o = StaticBox("Body", {0, 10, 0}, {1, 1, 1});
  auto* rb = o->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  h.Step(20);
  EXPECT_EQ(o->transform()->position(), Vector3(0, 10, 0)) << "kinematic bodies ignore gravity";
  rb->AddForce({0, 1000, 0});
  h.Step();
  EXPECT_EQ(o->transform()->position(), Vector3(0, 10, 0)) << "and forces";

  rb->SetIsKinematic(false);
  h.Step(25);  // 0.5 s of free fall: 1.2 m
  // 0.26 is 0.02² · 25 · 26, the sum over 25 steps when the velocity is updated before the
  // position; exact free fall would use 0.5² = 0.25.
  EXPECT_NEAR(o->transform()->position().y, 10 - 0.5f * 9.81f * 0.26f, 0.1f);
  EXPECT_LT(rb->velocity().y, -4.0f);

  rb->SetIsKinematic(true);
  Vector3 held = o->transform()->position();
  h.Step(10);
  // The body was falling at almost 5 m/s, so speed kept after the switch would carry it about a
  // metre in these steps.
  EXPECT_EQ(o->transform()->position(), held);
}

TEST(Rigidbody, DynamicBodyTeleportsWithItsObjectAndKeepsForcesForOneStep) {
  Harness h(OneStepPerFrame());
  GameObject* o = StaticBox("Body", {0, 0, 0}, {1, 1, 1});
  auto* rb = o->AddComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  h.Step();
  o->transform()->SetPosition({5, 0, 0});
  h.Step();
  // The step must adopt the new position, not write the old one back over it.
  EXPECT_EQ(o->transform()->position(), Vector3(5, 0, 0));

  // A gradual turn by game code (0.05° a frame, as an interpolation towards a heading
  // gives) reaches the body and is not undone by the next write.
  for (int i = 0; i < 200; ++i) {
    o->transform()->Rotate({0, 0.05f, 0});
    h.Step();
  }
  // 200 turns of 0.05 degrees add up to 10. If the body's own pose overwrote them, the angle would
  // stay near 0.
  EXPECT_NEAR(o->transform()->eulerAngles().y, 10.0f, 0.05f);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f);

  rb->AddForce({0, 0, 50});  // 50 N on 1 kg for one 0.02 s step: 1 m/s
  h.Step();
  EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
  h.Step(5);
  // A force that was not cleared would add 1 m/s in each of the five steps and give 6.
  EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f) << "a continuous force lasts one step";
}

TEST(Joint, PendulumSwingsAndStaysOnItsAnchor) {
  Harness h(OneStepPerFrame());
  GameObject* bob = StaticBox("Bob", {1, 5, 0}, {0.2f, 0.2f, 0.2f});
  bob->AddComponent<Rigidbody>();
  // Hinged to the world at (0, 5, 0), about z: swings in the xy plane.
  auto* joint = bob->AddComponent<Joint>(JointDef{.type = JointType::Hinge,
                                                  .anchor = {-1, 0, 0},
                                                  .axis = {0, 0, 1},
                                                  .lowAngleDegrees = -170,
                                                  .highAngleDegrees = 170});
  float lowest = 5;
  for (int i = 0; i < 100; ++i) {
    h.Step();
    lowest = std::min(lowest, bob->transform()->position().y);
    // The anchor lies 1 m from the bob's centre, so this distance is the pendulum's length and
    // must hold all along the swing.
    EXPECT_NEAR(glm::length(bob->transform()->position() - Vector3(0, 5, 0)), 1.0f, 0.02f) << i;
    EXPECT_NEAR(bob->transform()->position().z, 0.0f, 1e-3f);
    // One point is fixed to the bob and the other to the world; the gap between them is the
    // joint's own error.
    EXPECT_LT(glm::length(joint->WorldAnchor() - joint->ConnectedWorldAnchor()), 0.02f);
  }
  // Straight down would be y = 4; 100 steps are 2 s, enough for the bob to pass the bottom.
  EXPECT_LT(lowest, 4.1f) << "it swung down";
  EXPECT_TRUE(joint->IsActive());
}

// A rag-doll's joint waits while both its bodies are kinematic, comes in when one turns
// dynamic, and leaves when its connected body goes, whatever other bodies (bullets) come
// and go meanwhile; a joint whose connected body is enabled after it comes in with it.
TEST(Joint, FollowsItsBodiesWhileOtherBodiesComeAndGo) {
  Harness h(OneStepPerFrame());
  GameObject* chest = StaticBox("Chest", {0, 5, 0}, {0.4f, 0.4f, 0.4f});
  auto* chestBody = chest->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  GameObject* arm = StaticBox("Arm", {0, 4, 0}, {0.1f, 0.6f, 0.1f});
  auto* armBody = arm->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  auto* joint = arm->AddComponent<Joint>(
      JointDef{.type = JointType::Point, .connectedBody = chestBody, .anchor = {0, 0.5f, 0}});
  auto shots = [&h](int steps) {
    for (int i = 0; i < steps; ++i) {
      Rigidbody* shot = Bullet({5, 0, float(i)}, kForward, 50);
      h.Step();
      Destroy(shot->gameObject());
    }
  };
  shots(3);
  EXPECT_FALSE(joint->IsActive()) << "both bodies kinematic";

  armBody->SetIsKinematic(false);
  arm->transform()->SetPosition({0.6f, 4.5f, 0});  // swings from the side
  shots(30);
  EXPECT_TRUE(joint->IsActive());
  EXPECT_LT(glm::length(joint->WorldAnchor() - joint->ConnectedWorldAnchor()), 0.05f) << "the arm hangs on";

  const float hung = arm->transform()->position().y;
  Destroy(chestBody);
  shots(60);
  EXPECT_FALSE(joint->IsActive()) << "its connected body is gone";
  // 1.2 s of free fall is 7 m, from a swing's upward start no less than 3.
  EXPECT_LT(arm->transform()->position().y, hung - 3) << "the arm falls";

  // A joint first, its connected body enabled later.
  GameObject* post = StaticBox("Post", {10, 5, 0}, {0.2f, 0.2f, 0.2f});
  auto* postBody = post->AddComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  postBody->SetEnabled(false);
  GameObject* lamp = StaticBox("Lamp", {10, 4, 0}, {0.2f, 0.2f, 0.2f});
  lamp->AddComponent<Rigidbody>();
  auto* hook = lamp->AddComponent<Joint>(JointDef{.type = JointType::Point, .connectedBody = postBody, .anchor = {0, 1, 0}});
  shots(2);
  EXPECT_FALSE(hook->IsActive());
  postBody->SetEnabled(true);
  lamp->transform()->SetPosition({10, 4, 0});
  lamp->GetComponent<Rigidbody>()->SetVelocity(Vector3(0));
  shots(30);
  EXPECT_TRUE(hook->IsActive());
  EXPECT_NEAR(lamp->transform()->position().y, 4.0f, 0.05f) << "the lamp hangs from the post";
}

TEST(Joint, HingeLimitsBoundTheOwnBodysTurn) {
  // A bar hinged at its left end, level at rest; falling turns it negatively about +z.
  struct Case {
    float low, high;
    float restingAngle;  // degrees about +z once it has settled
  };
  // The first limit catches the bar at -45. The second lies beyond straight down, so gravity
  // settles it at -90. The third allows no downward turn and holds it level. With the sign of the
  // limits reversed, the bars would rest at -90, 0 and -90.
  const Case cases[] = {{-45, 90, -45}, {-120, 0, -90}, {0, 90, 0}};
  for (const Case& c : cases) {
    Harness h(OneStepPerFrame());
    GameObject* bar = StaticBox("Bar", {1, 5, 0}, {2, 0.1f, 0.1f});
    // The damping ends the swinging within the 10 s of the run, so the final angle is a resting
    // one.
    bar->AddComponent<Rigidbody>(RigidbodyDef{.angularDrag = 2});
    bar->AddComponent<Joint>(JointDef{.type = JointType::Hinge,
                                      .anchor = {-1, 0, 0},
                                      .axis = {0, 0, 1},
                                      .lowAngleDegrees = c.low,
                                      .highAngleDegrees = c.high});
    h.Step(500);
    // The bar's long axis in world space; atan2 of its y and x gives the signed angle about +z,
    // negative when the free end hangs down.
    Vector3 along = bar->transform()->right();
    float angle = glm::degrees(std::atan2(along.y, along.x));
    EXPECT_NEAR(angle, c.restingAngle, 4.0f) << c.low << ".." << c.high;
  }
}

// Four links of 1 kg hanging from the world by cone-twist joints hold a 10 kg
// weight that is pushed to swing sideways and twist: the joints hold the chain together
// without blowing up.
TEST(Joint, LightChainHoldsAHeavyWeight) {
  Harness h(OneStepPerFrame());
  const Vector3 hook{0, 10, 0};
  Rigidbody* above = nullptr;
  std::vector<Joint*> joints;
  for (int i = 0; i < 5; ++i) {
    const bool weight = i == 4;
    GameObject* part = StaticBox(weight ? "Weight" : "Link", hook - Vector3(0, 0.3f * float(i) + 0.15f, 0),
                                 weight ? Vector3(0.3f) : Vector3(0.05f, 0.3f, 0.05f));
    auto* body = part->AddComponent<Rigidbody>(RigidbodyDef{.mass = weight ? 10.0f : 1.0f});
    joints.push_back(part->AddComponent<Joint>(JointDef{.type = JointType::ConeTwist,
                                                        .connectedBody = above,
                                                        .anchor = {0, 0.15f, 0},
                                                        .axis = {0, -1, 0},
                                                        .swingLimitDegrees = 45,
                                                        .twistLimitDegrees = 20}));
    above = body;
  }
  Rigidbody* weight = above;
  weight->SetVelocity({3, 0, 1});
  weight->SetAngularVelocity({0, 6, 0});
  float worstGap = 0, fastest = 0;
  for (int i = 0; i < 300; ++i) {
    h.Step();
    for (Joint* j : joints) worstGap = std::max(worstGap, glm::length(j->WorldAnchor() - j->ConnectedWorldAnchor()));
    fastest = std::max(fastest, glm::length(weight->velocity()));
  }
  EXPECT_LT(worstGap, 0.05f) << "the chain holds together";
  EXPECT_LT(fastest, 3.5f) << "no blow-up: the swing only trades height for speed";
  EXPECT_NEAR(glm::length(weight->position() - hook), 1.35f, 0.1f) << "the weight still hangs from the hook";
}
