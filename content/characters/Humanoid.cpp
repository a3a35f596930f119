#include "content/characters/Humanoid.h"

#include "content/characters/HumanoidSkin.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Meshes.h"

namespace content {

using engine::AnimationClip;
using engine::HumanBone;
using engine::Pose;
using engine::Quaternion;
using engine::Vector3;

namespace {

// [SECTION] Rig: where each bone sits in its parent (the root for the hips), metres.
struct BoneSpec {
  HumanBone bone;
  Vector3 local;
};
constexpr BoneSpec kBoneSpecs[] = {
    {HumanBone::Hips, {0, 0.98f, 0}},
    {HumanBone::Spine, {0, 0.12f, 0}},
    {HumanBone::Chest, {0, 0.18f, 0}},
    {HumanBone::Neck, {0, 0.24f, 0}},
    {HumanBone::Head, {0, 0.08f, 0}},
    {HumanBone::LeftUpperArm, {-0.21f, 0.2f, 0}},
    {HumanBone::LeftLowerArm, {0, -0.28f, 0}},
    {HumanBone::LeftHand, {0, -0.26f, 0}},
    {HumanBone::RightUpperArm, {0.21f, 0.2f, 0}},
    {HumanBone::RightLowerArm, {0, -0.28f, 0}},
    {HumanBone::RightHand, {0, -0.26f, 0}},
    {HumanBone::LeftUpperLeg, {-0.1f, -0.06f, 0}},
    {HumanBone::LeftLowerLeg, {0, -0.43f, 0}},
    {HumanBone::LeftFoot, {0, -0.41f, 0}},
    {HumanBone::RightUpperLeg, {0.1f, -0.06f, 0}},
    {HumanBone::RightLowerLeg, {0, -0.43f, 0}},
    {HumanBone::RightFoot, {0, -0.41f, 0}},
};

// [SECTION] Rag-doll: a body and collider on the main bones, jointed to the body of
// the part above (the hips have none). Sizes as in BodyPartSpec.
struct RagdollSpec {
  HumanBone bone;
  HumanBone jointedTo;  // Count: none
  engine::ColliderShape shape;
  Vector3 size;
  Vector3 center;
  float mass;  // kg
  engine::JointType joint;
  Vector3 axis;      // twist axis (cone-twist) or hinge axis, bone space
  float limitA;      // cone-twist: swing; hinge: low
  float limitB;      // cone-twist: twist; hinge: high
  Vector3 anchor;    // bone space
};
using engine::ColliderShape;
using engine::JointType;
constexpr Vector3 kDown{0, -1, 0};
constexpr Vector3 kUpAxis{0, 1, 0};
constexpr Vector3 kSide{1, 0, 0};
constexpr RagdollSpec kRagdoll[] = {
    {HumanBone::Hips, HumanBone::Count, ColliderShape::Box, {0.32f, 0.22f, 0.2f}, {0, 0.02f, 0}, 12,
     JointType::Point, kUpAxis, 0, 0, {0, 0, 0}},
    {HumanBone::Chest, HumanBone::Hips, ColliderShape::Box, {0.36f, 0.42f, 0.22f}, {0, 0.07f, 0}, 20,
     JointType::ConeTwist, kUpAxis, 30, 20, {0, -0.15f, 0}},
    {HumanBone::Head, HumanBone::Chest, ColliderShape::Sphere, {0.11f, 0, 0}, {0, 0.11f, 0}, 5,
     JointType::ConeTwist, kUpAxis, 35, 30, {0, 0, 0}},
    {HumanBone::LeftUpperArm, HumanBone::Chest, ColliderShape::Capsule, {0.05f, 0.28f, 0}, {0, -0.14f, 0}, 2.5f,
     JointType::ConeTwist, kDown, 80, 45, {0, 0, 0}},
    {HumanBone::LeftLowerArm, HumanBone::LeftUpperArm, ColliderShape::Capsule, {0.04f, 0.34f, 0}, {0, -0.17f, 0}, 2,
     JointType::Hinge, kSide, -140, 0, {0, 0, 0}},
    {HumanBone::RightUpperArm, HumanBone::Chest, ColliderShape::Capsule, {0.05f, 0.28f, 0}, {0, -0.14f, 0}, 2.5f,
     JointType::ConeTwist, kDown, 80, 45, {0, 0, 0}},
    {HumanBone::RightLowerArm, HumanBone::RightUpperArm, ColliderShape::Capsule, {0.04f, 0.34f, 0}, {0, -0.17f, 0}, 2,
     JointType::Hinge, kSide, -140, 0, {0, 0, 0}},
    {HumanBone::LeftUpperLeg, HumanBone::Hips, ColliderShape::Capsule, {0.065f, 0.43f, 0}, {0, -0.215f, 0}, 8,
     JointType::ConeTwist, kDown, 60, 20, {0, 0, 0}},
    {HumanBone::LeftLowerLeg, HumanBone::LeftUpperLeg, ColliderShape::Capsule, {0.055f, 0.47f, 0}, {0, -0.22f, 0}, 5,
     JointType::Hinge, kSide, 0, 140, {0, 0, 0}},
    {HumanBone::RightUpperLeg, HumanBone::Hips, ColliderShape::Capsule, {0.065f, 0.43f, 0}, {0, -0.215f, 0}, 8,
     JointType::ConeTwist, kDown, 60, 20, {0, 0, 0}},
    {HumanBone::RightLowerLeg, HumanBone::RightUpperLeg, ColliderShape::Capsule, {0.055f, 0.47f, 0}, {0, -0.22f, 0}, 5,
     JointType::Hinge, kSide, 0, 140, {0, 0, 0}},
};

// [SECTION] Poses (Euler degrees: x pitches a hanging limb forward when negative)
Pose Standing() { return Pose(); }

Pose Kneel() {
  Pose p;
  p.hipsOffset = {0, -0.3f, 0.05f};
  p.Set(HumanBone::Spine, {25, 0, 0})
      .Set(HumanBone::LeftUpperLeg, {-50, 0, 0})
      .Set(HumanBone::RightUpperLeg, {-50, 0, 0})
      .Set(HumanBone::LeftLowerLeg, {80, 0, 0})
      .Set(HumanBone::RightLowerLeg, {80, 0, 0})
      .Set(HumanBone::LeftUpperArm, {-20, 0, -10})
      .Set(HumanBone::RightUpperArm, {-20, 0, 10})
      .Set(HumanBone::Head, {20, 0, 0});
  return p;
}

Pose Lying() {
  Pose p;
  // Fallen on the back, head towards -z.
  p.hipsOffset = {0, -0.86f, -0.3f};
  p.Set(HumanBone::Hips, {-90, 0, 0})
      .Set(HumanBone::LeftUpperArm, {0, 0, -70})
      .Set(HumanBone::RightUpperArm, {0, 0, 70})
      .Set(HumanBone::LeftLowerArm, {-20, 0, 0})
      .Set(HumanBone::RightLowerArm, {-20, 0, 0})
      .Set(HumanBone::LeftUpperLeg, {-5, 0, -8})
      .Set(HumanBone::RightUpperLeg, {-5, 0, 8})
      .Set(HumanBone::Head, {-15, 25, 0});
  return p;
}

Pose ReloadPose(float magazineReach) {
  Pose p;
  p.Set(HumanBone::Chest, {8, 0, 0})
      .Set(HumanBone::Head, {20, 0, 0})
      .Set(HumanBone::RightUpperArm, {-35, 0, 10})
      .Set(HumanBone::RightLowerArm, {-80, 0, 0})
      .Set(HumanBone::LeftUpperArm, {-20 - 15 * magazineReach, 0, -30})
      .Set(HumanBone::LeftLowerArm, {-100 - 30 * magazineReach, 0, 0});
  return p;
}

std::shared_ptr<AnimationClip> Clip(std::string name, float length, bool loop, std::vector<AnimationClip::Key> keys) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  clip->keys = std::move(keys);
  return clip;
}

Quaternion ChainRotation(const Pose& pose, std::initializer_list<HumanBone> chain) {
  Quaternion q = engine::QuaternionIdentity();
  for (HumanBone b : chain) q = q * pose[b];
  return q;
}

}  // namespace

Pose IdlePose() {
  Pose p = Standing();
  p.Set(HumanBone::RightUpperArm, {-25, 0, 10})
      .Set(HumanBone::RightLowerArm, {-60, 0, 0})
      .Set(HumanBone::LeftUpperArm, {-30, 0, -20})
      .Set(HumanBone::LeftLowerArm, {-70, 0, 0});
  return p;
}

Pose CoverPose() {
  // Crouched behind the gunwale: hips down, thighs forward, shins back, leaning in.
  Pose p;
  p.hipsOffset = {0, -0.42f, -0.1f};
  p.Set(HumanBone::Spine, {25, 0, 0})
      .Set(HumanBone::Head, {-15, 0, 0})
      .Set(HumanBone::LeftUpperLeg, {-85, 0, 0})
      .Set(HumanBone::RightUpperLeg, {-85, 0, 0})
      .Set(HumanBone::LeftLowerLeg, {110, 0, 0})
      .Set(HumanBone::RightLowerLeg, {110, 0, 0})
      .Set(HumanBone::LeftFoot, {-25, 0, 0})
      .Set(HumanBone::RightFoot, {-25, 0, 0})
      .Set(HumanBone::RightUpperArm, {-40, 0, 10})
      .Set(HumanBone::RightLowerArm, {-70, 0, 0})
      .Set(HumanBone::LeftUpperArm, {-45, 0, -25})
      .Set(HumanBone::LeftLowerArm, {-60, 0, 0});
  return p;
}

Pose ShootPose() {
  // Standing, rifle at the shoulder: the right arm forward, the left one across under the barrel.
  Pose p;
  p.Set(HumanBone::RightUpperArm, {-70, 0, 15})
      .Set(HumanBone::RightLowerArm, {-40, 0, 0})
      .Set(HumanBone::LeftUpperArm, {-75, 0, -35})
      .Set(HumanBone::LeftLowerArm, {-30, 0, 0})
      .Set(HumanBone::Head, {5, 0, 0});
  return p;
}

const std::vector<BodyPartSpec>& BodyParts() {
  using M = BodyPartMaterial;
  using S = BodyPartShape;
  static const std::vector<BodyPartSpec> parts = {
      {HumanBone::Hips, S::Box, {0.32f, 0.2f, 0.2f}, {0, 0.02f, 0}, M::Body},
      {HumanBone::Spine, S::Box, {0.3f, 0.18f, 0.18f}, {0, 0.09f, 0}, M::Body},
      {HumanBone::Chest, S::Box, {0.38f, 0.3f, 0.22f}, {0, 0.12f, 0}, M::Body},
      {HumanBone::Neck, S::Capsule, {0.05f, 0.12f, 0}, {0, 0.04f, 0}, M::Body},
      {HumanBone::Head, S::Sphere, {0.11f, 0, 0}, {0, 0.11f, 0}, M::Head},
      {HumanBone::LeftUpperArm, S::Capsule, {0.05f, 0.3f, 0}, {0, -0.14f, 0}, M::Body},
      {HumanBone::RightUpperArm, S::Capsule, {0.05f, 0.3f, 0}, {0, -0.14f, 0}, M::Body},
      {HumanBone::LeftLowerArm, S::Capsule, {0.042f, 0.28f, 0}, {0, -0.13f, 0}, M::Body},
      {HumanBone::RightLowerArm, S::Capsule, {0.042f, 0.28f, 0}, {0, -0.13f, 0}, M::Body},
      {HumanBone::LeftHand, S::Box, {0.07f, 0.1f, 0.04f}, {0, -0.05f, 0}, M::Body},
      {HumanBone::RightHand, S::Box, {0.07f, 0.1f, 0.04f}, {0, -0.05f, 0}, M::Body},
      {HumanBone::LeftUpperLeg, S::Capsule, {0.07f, 0.45f, 0}, {0, -0.215f, 0}, M::Body},
      {HumanBone::RightUpperLeg, S::Capsule, {0.07f, 0.45f, 0}, {0, -0.215f, 0}, M::Body},
      {HumanBone::LeftLowerLeg, S::Capsule, {0.055f, 0.43f, 0}, {0, -0.2f, 0}, M::Body},
      {HumanBone::RightLowerLeg, S::Capsule, {0.055f, 0.43f, 0}, {0, -0.2f, 0}, M::Body},
      {HumanBone::LeftFoot, S::Box, {0.1f, 0.08f, 0.24f}, {0, -0.04f, 0.06f}, M::Body},
      {HumanBone::RightFoot, S::Box, {0.1f, 0.08f, 0.24f}, {0, -0.04f, 0.06f}, M::Body},
  };
  return parts;
}

std::string BodyPartObjectName(HumanBone bone) { return std::string(engine::HumanBoneName(bone)) + "Mesh"; }

// The shooting pose is what a shot cycle needs at its end (0.75 s after "Shoot" rises),
// so the controller keeps it that long whatever the button does meanwhile:
// - A press may be shorter than a transition already under way (at most 0.3 s; no
//   transition is interrupted): "Shoot" counts as raised for kShootLatch seconds after it
//   was last true, so the pose is still taken once that transition ends, by 0.3 + 0.25 s.
// - The pose is left only once "Shoot" has been down kShootHold seconds, and "Shoot" stays
//   the current state through the 0.3 s way out: it is held until at least 0.9 s after
//   "Shoot" was last true. A cycle starts no later than that, so it ends in the pose.
constexpr float kShootLatch = 0.35f;
constexpr float kShootHold = 0.6f;

std::shared_ptr<const engine::AnimatorController> GunnerController() {
  static const std::shared_ptr<const engine::AnimatorController> controller = [] {
    using engine::AnimatorConditionMode;
    using engine::AnimatorController;
    const engine::AnimatorCondition shoot{kParamShoot, AnimatorConditionMode::If, kShootLatch};
    const engine::AnimatorCondition shootDown{kParamShoot, AnimatorConditionMode::IfNot, kShootHold};
    const engine::AnimatorCondition cover{kParamCover}, noCover{kParamCover, AnimatorConditionMode::IfNot};
    const engine::AnimatorCondition reload{kParamReload}, noReload{kParamReload, AnimatorConditionMode::IfNot};
    const engine::AnimatorCondition death{kParamDeath}, alive{kParamDeath, AnimatorConditionMode::IfNot};
    const engine::AnimatorCondition idle{kParamIdle};
    auto c = std::make_shared<AnimatorController>();
    Pose idle0 = IdlePose(), idle1 = IdlePose();
    idle1.Set(HumanBone::Chest, {3, 0, 0});
    c->AddBool(kParamIdle).AddBool(kParamCover).AddBool(kParamShoot).AddBool(kParamReload).AddBool(kParamDeath);
    c->AddState({"Idle", Clip("Idle", 3.0f, true, {{0, idle0}, {1.5f, idle1}})})
        .AddState({"Cover", AnimationClip::Still("Cover", CoverPose())})
        .AddState({"Shoot", AnimationClip::Still("Shoot", ShootPose())})
        .AddState({"Reload", Clip("Reload", 1.2f, true, {{0, ReloadPose(0)}, {0.6f, ReloadPose(1)}})})
        .AddState({"Death", Clip("Death", 1.2f, false, {{0, ShootPose()}, {0.4f, Kneel()}, {1.2f, Lying()}})});
    // Worst case to "Shoot": a 0.3 s transition under way, then 0.25 s.
    c->AddTransition({.from = std::string(AnimatorController::kAnyState), .to = "Death", .conditions = {death}, .duration = 0.2f})
        .AddTransition({.from = "Death", .to = "Idle", .conditions = {alive, idle}, .duration = 0.25f})
        .AddTransition({.from = "Idle", .to = "Reload", .conditions = {reload}, .duration = 0.2f})
        .AddTransition({.from = "Idle", .to = "Shoot", .conditions = {shoot}, .duration = 0.25f})
        .AddTransition({.from = "Idle", .to = "Cover", .conditions = {cover}, .duration = 0.3f})
        .AddTransition({.from = "Cover", .to = "Reload", .conditions = {reload}, .duration = 0.25f})
        .AddTransition({.from = "Cover", .to = "Shoot", .conditions = {shoot}, .duration = 0.25f})
        .AddTransition({.from = "Shoot", .to = "Reload", .conditions = {reload}, .duration = 0.2f})
        .AddTransition({.from = "Shoot", .to = "Cover", .conditions = {shootDown, cover}, .duration = 0.3f})
        .AddTransition({.from = "Shoot", .to = "Idle", .conditions = {shootDown, noCover}, .duration = 0.3f})
        .AddTransition({.from = "Reload", .to = "Shoot", .conditions = {noReload, shoot}, .duration = 0.2f})
        .AddTransition({.from = "Reload", .to = "Cover", .conditions = {noReload, cover}, .duration = 0.3f})
        .AddTransition({.from = "Reload", .to = "Idle", .conditions = {noReload, noCover}, .duration = 0.3f});
    return c;
  }();
  return controller;
}

// One mesh per body part for every humanoid (the part table is fixed): crews of the same
// skin draw each part in one instanced draw, and a new humanoid uploads nothing.
static const std::vector<std::shared_ptr<engine::Mesh>>& PartMeshes() {
  static const std::vector<std::shared_ptr<engine::Mesh>> meshes = [] {
    std::vector<std::shared_ptr<engine::Mesh>> out;
    for (const BodyPartSpec& part : BodyParts()) {
      switch (part.shape) {
        case BodyPartShape::Box: out.push_back(engine::Meshes::Box(part.size)); break;
        case BodyPartShape::Sphere: out.push_back(engine::Meshes::Sphere(part.size.x, 8, 6)); break;
        case BodyPartShape::Capsule: out.push_back(engine::Meshes::Capsule(part.size.x, part.size.y, 8)); break;
      }
    }
    return out;
  }();
  return meshes;
}

engine::GameObject* BuildHumanoid(const HumanoidDef& def) {
  engine::Engine& engine = engine::Engine::Current();
  // Hooks wait for the whole rig, so the animator binds every bone and joints take
  // their frames from the finished bind pose.
  engine.BeginBuild();
  engine::GameObject* root = engine::GameObject::Create(def.name);
  root->SetLayer(def.layer);
  root->transform()->SetLocalScale(Vector3(def.scale));

  std::array<engine::GameObject*, engine::kHumanBoneCount> bones{};
  for (const BoneSpec& boneDef : kBoneSpecs) {
    engine::GameObject* bone = engine::GameObject::Create(std::string(engine::HumanBoneName(boneDef.bone)));
    bone->SetLayer(def.layer);
    HumanBone parent = engine::HumanBoneParent(boneDef.bone);
    engine::Transform* parentT = parent == HumanBone::Count ? root->transform() : bones[size_t(parent)]->transform();
    bone->transform()->SetParent(parentT, false);
    bone->transform()->SetLocalPosition(boneDef.local);
    bones[size_t(boneDef.bone)] = bone;
  }
  auto* skin = root->AddComponent<HumanoidSkin>();
  skin->SetMaterials({def.headMaterial ? def.headMaterial : engine::Material::Create(engine::Rgb(226, 184, 148)),
                      def.bodyMaterial ? def.bodyMaterial : engine::Material::Create(engine::Rgb(90, 110, 140))});
  size_t index = 0;
  for (const BodyPartSpec& part : BodyParts()) {
    engine::GameObject* o = engine::GameObject::Create(BodyPartObjectName(part.bone));
    o->SetLayer(def.layer);
    o->transform()->SetParent(bones[size_t(part.bone)]->transform(), false);
    o->transform()->SetLocalPosition(part.offset);
    skin->AddPart(o->AddComponent<engine::MeshRenderer>(PartMeshes()[index++],
                                                        std::vector<std::shared_ptr<engine::Material>>{}),
                  part.material);
  }
  {
    engine::GameObject* mount = engine::GameObject::Create(kWeaponMountName);
    mount->SetLayer(def.layer);
    mount->transform()->SetParent(bones[size_t(HumanBone::RightHand)]->transform(), false);
    mount->transform()->SetLocalPosition({0, -0.07f, 0});
    // Forward along the character's forward while the shooting pose is held.
    Pose shoot = ShootPose();
    Quaternion hand = ChainRotation(shoot, {HumanBone::Hips, HumanBone::Spine, HumanBone::Chest,
                                            HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand});
    mount->transform()->SetLocalRotation(glm::inverse(hand));
  }

  root->AddComponent<engine::CapsuleCollider>(0.25f, 1.8f, 1, Vector3(0, 0.9f, 0));
  root->AddComponent<engine::Animator>(def.controller ? def.controller : GunnerController());

  if (def.ragdoll) {
    for (const RagdollSpec& r : kRagdoll) {
      engine::GameObject* bone = bones[size_t(r.bone)];
      bone->AddComponent<engine::Rigidbody>(
          engine::RigidbodyDef{.mass = r.mass, .drag = 0.1f, .angularDrag = 0.5f, .isKinematic = true});
      engine::Collider* collider = nullptr;
      switch (r.shape) {
        case ColliderShape::Box: collider = bone->AddComponent<engine::BoxCollider>(r.size, r.center); break;
        case ColliderShape::Sphere: collider = bone->AddComponent<engine::SphereCollider>(r.size.x, r.center); break;
        case ColliderShape::Capsule:
          collider = bone->AddComponent<engine::CapsuleCollider>(r.size.x, r.size.y, 1, r.center);
          break;
      }
      collider->SetEnabled(false);  // animated: only the root's collider takes hits
      if (r.jointedTo == HumanBone::Count) continue;
      auto* parentBody = bones[size_t(r.jointedTo)]->GetComponent<engine::Rigidbody>();
      engine::JointDef joint{.type = r.joint, .connectedBody = parentBody, .anchor = r.anchor, .axis = r.axis};
      if (r.joint == JointType::Hinge) {
        joint.lowAngleDegrees = r.limitA;
        joint.highAngleDegrees = r.limitB;
      } else {
        joint.swingAxis = Vector3(0, 0, 1);
        joint.swingLimitDegrees = r.limitA;
        joint.twistLimitDegrees = r.limitB;
      }
      bone->AddComponent<engine::Joint>(joint);
    }
  }
  engine.EndBuild();
  return root;
}

}  // namespace content
