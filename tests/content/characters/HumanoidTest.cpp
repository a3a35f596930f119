/*
 * Builds gunner characters in a headless engine, drives their animator through its boolean
 * parameters and measures the result. The first tests cover how fast states are reached, how the
 * poses look and how skins are swapped; the last two cover the rag-doll bodies, first led by the
 * animation and then falling freely. Game time moves only when the harness steps, so a changed
 * parameter shows in states and bone positions only after stepping. World positions can be read as
 * the gunner's own, because he is built at the origin facing +z.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "content/characters/Humanoid.h"
#include "content/characters/HumanoidSkin.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// What the gunners' setRigidbodyState / setColliderState do with a character.
void SetRagdoll(GameObject* character, bool simulated) {
  for (auto* rb : character->GetComponentsInChildren<Rigidbody>(true)) rb->SetIsKinematic(!simulated);
  for (auto* c : character->GetComponentsInChildren<Collider>(true)) c->SetEnabled(simulated);
  // Has to follow the loop above, which may reach the character's own collider as well. That
  // collider and the ones on the bones are meant to be on at opposite times.
  character->GetComponent<Collider>()->SetEnabled(!simulated);
  // A running animator would keep posing the bones against the physics.
  character->GetComponent<Animator>()->SetEnabled(!simulated);
}

// Seconds of game time until the predicate holds (or a large number).
double SecondsUntil(Harness& h, const std::function<bool()>& done) {
  // The predicate is tested before the first step, so a condition that already holds gives 0. The
  // wait is given up after 5 s, and a result that large fails every limit the tests set; a caller
  // that ignores the result does not notice the timeout.
  const double start = Time::time;
  while (!done() && Time::time - start < 5.0) h.Step();
  return Time::time - start;
}

// World position. The bone is dereferenced unchecked, so it must exist in the skeleton.
Vector3 BonePosition(Animator* a, HumanBone b) { return a->GetBoneTransform(b)->position(); }

}  // namespace

TEST(Gunner, ReachesShootAndReloadWellWithinTheGameCycles) {
  struct Case {
    const char* from;
    std::function<void(Harness&, Animator*)> setUp;
  };
  // Also waits for the blend to end, so a case starts from the state at rest and not from a
  // transition into it.
  auto settle = [](Harness& h, Animator* a, const char* state) {
    SecondsUntil(h, [&] { return a->IsInState(0, state) && !a->IsInTransition(0); });
  };
  // The starting points from which the gunner may be told to shoot. Two are at rest; the other two
  // stop after a single step, so that Shoot is raised just after another change has begun and a
  // transition that cannot be interrupted would show as a delay.
  const Case cases[] = {
      {"idle", [](Harness&, Animator* a) { a->SetBool("Idle", true); }},
      {"cover",
       [&](Harness& h, Animator* a) {
         a->SetBool("Cover", true);
         settle(h, a, "Cover");
       }},
      {"idle going into cover",
       [](Harness& h, Animator* a) {
         a->SetBool("Cover", true);
         h.Step();
       }},
      {"shoot lowered for a moment",
       [&](Harness& h, Animator* a) {
         a->SetBool("Cover", true);
         a->SetBool("Shoot", true);
         settle(h, a, "Shoot");
         // Lowered for one step only, then raised again by the shared code below.
         a->SetBool("Shoot", false);
         h.Step();
       }},
  };
  for (const Case& c : cases) {
    Harness h;
    GameObject* gunner = content::BuildHumanoid({.name = "Gunner"});
    auto* anim = gunner->GetComponent<Animator>();
    // One step first, so the set-up acts on an animator that has already run.
    h.Step();
    c.setUp(h, anim);
    anim->SetBool("Shoot", true);
    double toShoot = SecondsUntil(h, [&] { return anim->IsInState(0, "Shoot"); });
    EXPECT_LE(toShoot, 0.6) << c.from;

    // The magazine runs empty: "Shoot" falls as "Reload" rises.
    anim->SetBool("Shoot", false);
    anim->SetBool("Reload", true);
    double toReload = SecondsUntil(h, [&] { return anim->IsInState(0, "Reload"); });
    EXPECT_LE(toReload, 0.6) << c.from;
    // Reload has to last as long as its parameter is set, not just for one pass of its clip.
    h.RunSeconds(1);
    EXPECT_TRUE(anim->IsInState(0, "Reload")) << "stays while reloading";
    anim->SetBool("Reload", false);
    // Either state is right: the first case set only Idle, the others set Cover.
    EXPECT_LT(SecondsUntil(h, [&] { return anim->IsInState(0, "Cover") || anim->IsInState(0, "Idle"); }), 0.5);
  }
}

TEST(Gunner, DeathFromAnyStateAndBackToIdleOnRestart) {
  Harness h;
  GameObject* gunner = content::BuildHumanoid({.name = "Gunner"});
  auto* anim = gunner->GetComponent<Animator>();
  anim->SetBool("Idle", true);
  anim->SetBool("Shoot", true);
  SecondsUntil(h, [&] { return anim->IsInState(0, "Shoot"); });
  // Idle and Shoot are still true at this point, so Death has to win over both.
  anim->SetBool("Death", true);
  EXPECT_LT(SecondsUntil(h, [&] { return anim->IsInState(0, "Death"); }), 0.3);
  // Long enough for the fall to finish, and for a death state that wrongly leads on to another to
  // show itself.
  h.RunSeconds(2);
  EXPECT_TRUE(anim->IsInState(0, "Death"));
  EXPECT_LT(BonePosition(anim, HumanBone::Head).y, 0.5f) << "the death animation ends lying";

  anim->SetBool("Death", false);  // what a restart sets
  // Idle has been true since the start, so clearing Death and Shoot is enough to bring the gunner
  // back to it.
  anim->SetBool("Shoot", false);
  EXPECT_LT(SecondsUntil(h, [&] { return anim->IsInState(0, "Idle"); }), 0.5);
}

TEST(Gunner, PosesFitTheirStates) {
  Harness h;
  GameObject* gunner = content::BuildHumanoid({.name = "Gunner"});
  auto* anim = gunner->GetComponent<Animator>();
  h.RunSeconds(0.5);
  // The reference for the crouch below: with the head at about 1.6 m, cover must bring it under
  // about 1.3 m.
  const float standingHead = BonePosition(anim, HumanBone::Head).y;
  EXPECT_NEAR(standingHead, 1.6f, 0.05f);

  anim->SetBool("Cover", true);
  h.RunSeconds(1);
  ASSERT_TRUE(anim->IsInState(0, "Cover"));
  EXPECT_LT(BonePosition(anim, HumanBone::Head).y, standingHead - 0.3f) << "crouched";
  EXPECT_GT(BonePosition(anim, HumanBone::LeftFoot).y, 0.0f) << "feet above the deck";
  EXPECT_LT(BonePosition(anim, HumanBone::LeftFoot).y, 0.2f) << "and on it";

  // Cover stays set, so this also shows that Shoot takes precedence over it.
  anim->SetBool("Shoot", true);
  h.RunSeconds(1);
  ASSERT_TRUE(anim->IsInState(0, "Shoot"));
  Vector3 hand = BonePosition(anim, HumanBone::RightHand);
  EXPECT_GT(hand.z, 0.25f) << "rifle raised in front";
  EXPECT_GT(hand.y, 1.1f);
  Transform* mount = gunner->transform()->Find(content::kWeaponMountName);
  ASSERT_NE(mount, nullptr);
  // A dot product above 0.99 allows the weapon to be about 8 degrees off.
  EXPECT_GT(glm::dot(mount->forward(), kForward), 0.99f) << "the weapon points where the gunner faces";
}

TEST(Gunner, BodyPartsRideTheBonesAndTheSkinSwapsTheBodyMaterial) {
  Harness h;
  auto head = Material::Create(Rgb(230, 190, 150));
  auto yellow = Material::Create(Rgb(240, 200, 40));
  GameObject* gunner =
      content::BuildHumanoid({.name = "Gunner", .layer = 9, .headMaterial = head, .bodyMaterial = yellow});
  auto* anim = gunner->GetComponent<Animator>();
  for (const HumanBoneInfo& info : kHumanBones) EXPECT_NE(anim->GetBoneTransform(info.bone), nullptr) << info.name;
  auto* skin = gunner->GetComponent<content::HumanoidSkin>();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->partCount(), int(content::BodyParts().size()));

  // Finds a part as a direct child of its bone, by the name derived from that bone. Layer 9 is the
  // one passed to BuildHumanoid and has to reach each part, not just the root.
  auto partRenderer = [&](const content::BodyPartSpec& part) {
    Transform* o = anim->GetBoneTransform(part.bone)->Find(content::BodyPartObjectName(part.bone));
    EXPECT_NE(o, nullptr) << content::BodyPartObjectName(part.bone);
    EXPECT_EQ(o->parent(), anim->GetBoneTransform(part.bone));
    EXPECT_EQ(o->gameObject()->layer(), 9);
    return o->gameObject()->GetComponent<MeshRenderer>();
  };
  auto expectSkin = [&](const std::shared_ptr<Material>& body) {
    for (const content::BodyPartSpec& part : content::BodyParts()) {
      MeshRenderer* r = partRenderer(part);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->mesh(), nullptr);
      ASSERT_EQ(r->materials().size(), 1u);
      // Compares pointers, so a part must share the given material itself; an equal copy would
      // fail.
      EXPECT_EQ(r->material(), part.material == content::BodyPartMaterial::Head ? head : body);
    }
  };
  expectSkin(yellow);
  auto red = Material::Create(Rgb(200, 30, 30));
  // The order is head first, then body.
  skin->SetMaterials({head, red});
  EXPECT_EQ(skin->materials(), (std::vector<std::shared_ptr<Material>>{head, red}));
  expectSkin(red);

  // A part's mesh sits on its bone: the head's box is around the head bone's top.
  const auto& parts = content::BodyParts();
  auto headPart = std::find_if(parts.begin(), parts.end(), [](const auto& p) { return p.bone == HumanBone::Head; });
  ASSERT_NE(headPart, parts.end());
  Bounds b = partRenderer(*headPart)->bounds();
  // The head bone is at the base of the head, and 0.11 is half the box's height of 0.22.
  EXPECT_NEAR(b.center.y, BonePosition(anim, HumanBone::Head).y + 0.11f, 0.01f);
  EXPECT_NEAR(b.size().y, 0.22f, 0.02f);
  // Ten joints for eleven bodies: each body but one hangs from another, which makes the rag-doll a
  // single connected tree.
  EXPECT_EQ(gunner->GetComponentsInChildren<Rigidbody>().size(), 11u);
  EXPECT_EQ(gunner->GetComponentsInChildren<Joint>().size(), 10u);
}

// [SECTION] Rag-doll

TEST(Ragdoll, KinematicBodiesFollowTheAnimation) {
  Harness h(EngineDef{.realStepSeconds = 0.02});
  GameObject* gunner = content::BuildHumanoid({.name = "Gunner"});
  auto* anim = gunner->GetComponent<Animator>();
  // Bone colliders on while still animated, so a ray can find the head.
  for (auto* c : gunner->GetComponentsInChildren<Collider>(true)) c->SetEnabled(true);
  // The character's own collider would otherwise stop the ray before it reached the head.
  gunner->GetComponent<Collider>()->SetEnabled(false);
  anim->SetBool("Cover", true);
  h.RunSeconds(1);
  Vector3 head = BonePosition(anim, HumanBone::Head) + Vector3(0, 0.11f, 0);
  // Standing, the middle of the head is at about 1.6 + 0.11 = 1.71 m. Being under 1.4 m proves
  // that he has crouched, so a hit at this height means the collider moved along with the bone.
  ASSERT_LT(head.y, 1.4f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(head + Vector3(0, 0, -3), kForward, hit));
  EXPECT_EQ(hit.gameObject->name(), "Head");
  // The ray starts 3 m behind the head and meets the back of its box, half a depth (0.11) short of
  // the centre.
  EXPECT_NEAR(hit.point.z, head.z - 0.11f, 0.02f);
  for (auto* rb : gunner->GetComponentsInChildren<Rigidbody>()) EXPECT_TRUE(rb->isKinematic());
}

TEST(Ragdoll, FallsWhenSimulatedAndStaysJointed) {
  Harness h(EngineDef{.realStepSeconds = 0.02});
  GameObject* ground = GameObject::Create("Deck");
  // The box is 1 m thick, so its centre at -0.5 puts the deck's surface at y = 0.
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>(Vector3(10, 1, 10));
  GameObject* gunner = content::BuildHumanoid({.name = "Gunner"});
  auto* anim = gunner->GetComponent<Animator>();
  anim->SetBool("Shoot", true);
  h.RunSeconds(0.5);
  const float hipsStanding = BonePosition(anim, HumanBone::Hips).y;

  // Must come before the push, since a kinematic body does not react to an impulse.
  SetRagdoll(gunner, true);
  anim->GetBoneTransform(HumanBone::Chest)->gameObject()->GetComponent<Rigidbody>()->AddForce({0, 0, -60}, ForceMode::Impulse);
  auto joints = gunner->GetComponentsInChildren<Joint>();
  // The largest gap over the whole fall, so a joint that parts for a moment and closes again is
  // still caught.
  float worstGap = 0;
  for (int i = 0; i < 200; ++i) {
    h.Step();
    for (Joint* j : joints) {
      ASSERT_TRUE(j->IsActive());
      // Both bodies' idea of the same anchor point; a joint that holds perfectly gives 0.
      worstGap = std::max(worstGap, Distance(j->WorldAnchor(), j->ConnectedWorldAnchor()));
    }
  }
  EXPECT_LT(worstGap, 0.05f) << "the joints hold the parts together";
  EXPECT_LT(BonePosition(anim, HumanBone::Hips).y, hipsStanding - 0.5f) << "it fell";
  for (auto* rb : gunner->GetComponentsInChildren<Rigidbody>()) {
    // A body's centre cannot be below the surface at y = 0 unless it sank in or fell through; 0.1
    // m is tolerance.
    EXPECT_GT(rb->position().y, -0.1f) << rb->name() << " stays on the deck";
    EXPECT_LT(glm::length(rb->velocity()), 0.5f) << rb->name() << " comes to rest";
  }
  // With the animator off the bones take their places from the physics, so the upper arm and thigh
  // must still have their built lengths of 0.28 and 0.43 m.
  EXPECT_NEAR(Distance(BonePosition(anim, HumanBone::RightUpperArm), BonePosition(anim, HumanBone::RightLowerArm)),
              0.28f, 0.03f);
  EXPECT_NEAR(Distance(BonePosition(anim, HumanBone::LeftUpperLeg), BonePosition(anim, HumanBone::LeftLowerLeg)),
              0.43f, 0.03f);
}
