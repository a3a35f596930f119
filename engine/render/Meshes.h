#pragma once
// Procedural low-poly meshes, flat shaded, with outward-facing triangles. Sizes in
// metres; meshes are centred on their origin unless said otherwise. Multi-part meshes
// list their sub-meshes (give the renderer one material per sub-mesh).
#include <cstdint>
#include <memory>

#include "engine/render/Mesh.h"

namespace engine {

struct BoatHullDef {
  float length = 6.0f;  // bow at +z
  float beam = 2.4f;    // widest width
  float depth = 1.1f;   // keel to deck; the deck is at y = 0, the keel below
  float sheer = 0.35f;  // how much the deck rises towards the bow
};

struct IslandDef {
  float radius = 12.0f;  // at the waterline
  float height = 4.0f;   // of the hill above the water
  int sides = 14;
  std::uint32_t seed = 1;  // shape of the shore and the hill
};

struct PalmDef {
  float height = 6.0f;
  float lean = 0.8f;  // metres the crown leans along +x
  int fronds = 7;
  std::uint32_t seed = 1;
};

struct Meshes {
  static std::shared_ptr<Mesh> Box(Vector3 size = {1, 1, 1});
  static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 12, int rings = 8);
  // Along y, centred.
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 12);
  // Base at y = 0, apex at y = height.
  static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 12);
  // Along y, centred; height includes the caps.
  static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 12);
  // Flat in xz, facing up, centred.
  static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int cellsX = 10, int cellsZ = 10);
  // Sub-meshes: 0 hull, 1 deck, 2 stripe along the gunwale.
  static std::shared_ptr<Mesh> BoatHull(const BoatHullDef& def = {});
  // Base at the waterline (y = 0) reaching below it. Sub-meshes: 0 sand, 1 grass, 2 rock.
  static std::shared_ptr<Mesh> Island(const IslandDef& def = {});
  // Foot at the origin. Sub-meshes: 0 trunk, 1 fronds.
  static std::shared_ptr<Mesh> Palm(const PalmDef& def = {});
};

}  // namespace engine
