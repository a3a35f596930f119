#pragma once
// Procedural humanoid characters: a rig of bones named as the animator expects, a
// low-poly body part on each bone, the gunner's animation controller with its poses,
// and a rag-doll (bodies, colliders and joints on the main bones).
//
// A built character stands at its root's origin (feet at y = 0), facing +z, 1.8 m
// tall at scale 1, in its animated state: the root carries the Animator, its own
// CapsuleCollider (the one that takes hits) and the HumanoidSkin (head and body
// materials of the part renderers); the rag-doll bodies are kinematic and their
// colliders disabled. Switching to the rag-doll is the game's: bodies dynamic,
// bone colliders on, root collider off, animator off.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace content {

// The parameters and states of the gunner's controller.
inline constexpr const char* kParamIdle = "Idle";
inline constexpr const char* kParamCover = "Cover";
inline constexpr const char* kParamShoot = "Shoot";
inline constexpr const char* kParamReload = "Reload";
inline constexpr const char* kParamDeath = "Death";

// Shape of one low-poly body part, in its bone's local space.
enum class BodyPartShape { Box, Sphere, Capsule };
enum class BodyPartMaterial { Head = 0, Body = 1 };  // index into the character's materials

struct BodyPartSpec {
  engine::HumanBone bone;
  BodyPartShape shape;
  engine::Vector3 size;    // box: edges; sphere: x = radius; capsule: x = radius, y = height (along y)
  engine::Vector3 offset;  // centre in the bone's space
  BodyPartMaterial material;
};
// The body parts, one table for the meshes (renderers) and nothing else.
const std::vector<BodyPartSpec>& BodyParts();
// The name of a part's object: "<bone name>Mesh", a child of the bone, at the part's
// centre, carrying the part's MeshRenderer.
std::string BodyPartObjectName(engine::HumanBone bone);

struct HumanoidDef {
  std::string name = "Humanoid";
  float scale = 1.0f;  // 1: 1.8 m tall
  int layer = 0;       // of every object of the character
  // Null: GunnerController(). The player's gunner and the enemy gunmen share it.
  std::shared_ptr<const engine::AnimatorController> controller;
  bool ragdoll = true;
  // The skin's first materials (HumanoidSkin on the root); null: plain defaults.
  std::shared_ptr<engine::Material> headMaterial;
  std::shared_ptr<engine::Material> bodyMaterial;
};

// Builds the character (inside a template or scene build, or on its own).
engine::GameObject* BuildHumanoid(const HumanoidDef& def = {});

// Bool parameters "Idle", "Cover", "Shoot", "Reload", "Death"; states of the same
// names on layer 0. Shoot is reached from Idle or Cover (or a transition between them)
// within 0.6 s of "Shoot" rising, Reload within 0.6 s of "Reload" rising; "Death" wins
// from anywhere, and "Idle" with "Death" false returns from it.
std::shared_ptr<const engine::AnimatorController> GunnerController();

// The poses of the states (bind-relative), for tools and tests.
engine::Pose IdlePose();
engine::Pose CoverPose();
engine::Pose ShootPose();

// An empty child of the right hand where a weapon attaches: at the palm, its forward
// (+z) along the barrel of a rifle held in the shooting pose.
inline constexpr const char* kWeaponMountName = "WeaponMount";

}  // namespace content
